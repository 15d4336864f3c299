#pragma once
// The ActionScript 1/2 machine: runs the action bytecode of timeline movies
// as the reference player does, with its object model, its runtime classes
// and its limits (recursion depth, instruction budget).
#include "flash/avm1/object.h"

#include <QByteArrayView>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace orv::flash {
class DisplayObject;
class Clip;
class Player;
} // namespace orv::flash

namespace orv::flash::avm1 {

struct Activation;

// A value thrown by a script (the throw action, or an error a runtime class
// raises as the reference does).
struct Thrown {
    Value value;
};
// The running script stops: out of time, or too deep.
struct Abort {};

class Interpreter {
public:
    explicit Interpreter(Player &player);
    ~Interpreter();
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // ------------------------------------------------------- host entries
    // Runs one block of actions on a clip's timeline.
    void runActions(Clip *target, QByteArrayView code);
    // Calls a function from the host (events, timers); what it throws ends
    // it alone.
    Value call(const Value &fn, const Value &self, std::vector<Value> args);
    // obj[name](args) when it is a function.
    Value callMethod(const ObjectPtr &obj, const QString &name, std::vector<Value> args);
    // Calls `event` on the listeners of a broadcaster global ("Key", "Mouse").
    void notifyListeners(const QString &object, const QString &event, std::vector<Value> args = {});
    // Timers of setInterval and setTimeout, run by the host once a frame.
    struct Timer {
        Value callee, self;
        QString method;
        std::vector<Value> args;
        double every = 0, due = 0;
        bool once = false;
    };
    int addTimer(Timer t);
    void clearTimer(int id);
    void runTimers(double nowMs);
    // Objects kept by the host while they are out of the scripts' reach.
    void addRoot(const ObjectPtr &o);
    void removeRoot(const ObjectPtr &o);
    // Frees objects that only hold each other; run between frames.
    void collectGarbage();
    // Script objects alive now (for tests and measurement).
    size_t liveObjects() const;

    // -------------------------------------------------------- conversions
    enum class Hint { None, Number, String };
    Value toPrimitive(const Value &v, Hint hint = Hint::None);
    double toNumber(const Value &v);
    QString toString(const Value &v);
    bool toBool(const Value &v) const;
    int32_t toInt(const Value &v) { return toInt32(toNumber(v)); }
    // Numbers from strings as the machine reads them.
    double stringToNumber(const QString &s) const;
    ObjectPtr toObject(const Value &v); // boxes primitives; null for undefined and null
    QString typeOf(const Value &v) const;

    // --------------------------------------------------------- properties
    // obj[name], through prototypes, getters, stage objects and __resolve.
    Value get(const ObjectPtr &o, const QString &name);
    // Looks name up from `start` along the prototypes, getters called on
    // `receiver`; `depth` is how many prototypes up it was found. No
    // __resolve.
    Value lookupIn(const ObjectPtr &start, const QString &name, const Value &receiver, bool *found,
                   int *depth = nullptr);
    // v[name] for any value: primitives read their class's prototype.
    Value getOf(const Value &v, const QString &name);
    // obj[name] = v, through setters and watchers.
    void set(const ObjectPtr &o, const QString &name, const Value &v);
    // A property as built in, no setter or watcher involved.
    void define(const ObjectPtr &o, const QString &name, const Value &v, uint16_t attrs = 0);
    void defineMethod(const ObjectPtr &o, const QString &name, Native f, uint16_t attrs = Attr::DontEnum);
    void defineGetter(const ObjectPtr &o, const QString &name, Native getter, Native setter = nullptr,
                      uint16_t attrs = Attr::DontEnum);
    bool has(const ObjectPtr &o, const QString &name);
    bool hasOwn(const ObjectPtr &o, const QString &name);
    bool remove(const ObjectPtr &o, const QString &name);
    // Names for..in visits, newest first, then those of the prototypes.
    QStringList enumerate(const ObjectPtr &o);
    // The property record itself, for attribute changes.
    Property *ownProperty(const ObjectPtr &o, const QString &name);
    // Whether the machine's version sees a property with these attributes.
    bool visible(uint16_t attrs) const;

    // ---------------------------------------------------------- creation
    ObjectPtr newObject(const ObjectPtr &proto);
    ObjectPtr newObject(); // of Object.prototype
    ObjectPtr newArray(const std::vector<Value> &items = {});
    ObjectPtr newFunction(Native f, const ObjectPtr &prototype = nullptr);
    // A constructor with its prototype object.
    ObjectPtr newClass(Native ctor, const ObjectPtr &prototype);
    // new ctor(args)
    Value construct(const Value &ctor, std::vector<Value> args);
    // Called by a native constructor: new gives undefined instead of the object.
    void refuseConstruction() { constructionRefused_ = true; }
    // A class's constructor run on an object made by the player (a clip
    // of a registered class); what it throws ends it alone.
    void callConstructorOn(const ObjectPtr &ctor, const ObjectPtr &obj);
    // Calls a function with `this`, as a method found `depth` prototypes
    // up from it (what super starts from).
    Value callFunction(const Value &fn, const Value &self, std::vector<Value> args, int depth = 0,
                       bool construct = false);
    // The object a super object stands for, walked up to its level.
    ObjectPtr superBase(const Object &super);
    // Throws a value into the running script.
    [[noreturn]] void throwValue(const Value &v);

    // Array helpers (any object with a length).
    double lengthOf(const ObjectPtr &o);
    std::vector<Value> arrayItems(const ObjectPtr &o, size_t limit = 1 << 24);
    void setLength(const ObjectPtr &o, double length);

    // ------------------------------------------------ native numbering
    // The player numbers its native functions (category, index), as
    // ASnative reaches them. Registers o's methods of these names, comma
    // separated, from `first` on; empty names count.
    void numberNatives(const ObjectPtr &o, int category, const QString &names, int first = 0);
    // ASnative(category, index): the function, or what the category does
    // for an index it does not know.
    ObjectPtr native(int category, int index);
    void setNativeFallback(int category, Native f) { nativeFallbacks_.insert(category, std::move(f)); }

    // ----------------------------------------------------------- classes
    ObjectPtr global() const { return global_; }
    // Prototypes by class name ("Object", "Array"...), set as classes install.
    ObjectPtr proto(const QString &className) const { return protos_.value(className); }
    void setProto(const QString &className, const ObjectPtr &p) { protos_.insert(className, p); }
    ObjectPtr objectProto() const { return objectProto_; }
    ObjectPtr functionProto() const { return functionProto_; }

    // -------------------------------------------------------------- names
    int version() const { return version_; }
    bool caseSensitive() const { return version_ >= 7; }
    QString key(const QString &name) const { return version_ >= 7 ? name : foldCase(name); }
    // Names compared without case, as the player's older letter tables
    // pair them (letters added to Unicode after 3.2 stay as they are).
    static QString foldCase(const QString &name);
    bool sameName(const QString &a, const QString &b) const
    {
        return a.compare(b, caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    }

    // ---------------------------------------------------------- the stage
    Player &player() { return player_; }
    ObjectPtr objectFor(DisplayObject *d);
    static DisplayObject *displayOf(const Value &v);
    static Clip *clipOf(const Value &v);
    // The clip whose actions run now (the root when none).
    Clip *currentClip();
    // A clip named by a target path ("/a/b", "_root.a", "../b", "a:b").
    DisplayObject *resolveTarget(const QString &path, DisplayObject *from);
    // The object a path names from `start`: segments split by "/", ":"
    // and "." (not after a "/"), ".." for the parent; null when a step
    // is not an object.
    ObjectPtr resolvePath(const ObjectPtr &start, QStringView path, const Value &thisValue = Value());
    // Text field properties (text, htmlText, textColor...); false: not one.
    bool getTextField(DisplayObject *d, const QString &name, Value *out);
    bool setTextField(DisplayObject *d, const QString &name, const Value &v);
    // What a text field shows: set by a script, from its variable, or as
    // defined.
    QString fieldText(DisplayObject *d);
    // A stage object's own properties (_x, _name...): index or -1.
    static int displayPropertyIndex(const QString &name);

    // Addresses asked for by getURL; the host decides what to do with them.
    QStringList urls;
    int64_t budget = 0; // instructions left in this tick
    int maxRecursion = 256;

    // The activation running now, if any (for natives that act on the
    // current timeline).
    Activation *current() const { return current_; }
    // Script bytecode, run as a function body or a block.
    Value runFunction(const ObjectPtr &fn, const Value &self, Args &args, int depth);
    std::vector<Value> &globalRegisters() { return globalRegisters_; }

private:
    friend struct Activation;
    bool getStage(Object *o, const QString &name, Value *out);
    bool setStage(Object *o, const QString &name, const Value &v);
    void callWatcher(const ObjectPtr &o, const QString &name, Value &v);
    void installClasses();
    // Lets go of everything an object holds (it is unreachable).
    static void release(Object &o);

    Player &player_;
    int version_ = 6;
    ObjectPtr global_, objectProto_, functionProto_;
    QHash<QString, ObjectPtr> protos_;
    QHash<quint32, ObjectPtr> natives_;
    QHash<int, Native> nativeFallbacks_;
    std::vector<Value> globalRegisters_;
    Activation *current_ = nullptr;
    int callDepth_ = 0;
    int accessorDepth_ = 0; // getters and setters running inside each other
    // Runs a property's getter or setter unless it is running already (or
    // too many are): then the property is its plain value. False: not run.
    bool runAccessor(const ObjectPtr &holder, const QString &key, bool setter, const Value &self, const Value &arg, Value *result);
    std::vector<std::weak_ptr<Object>> objects_;
    size_t objectsPrunedAt_ = 4096;
    QHash<Object *, std::pair<ObjectPtr, int>> roots_;
    std::map<int, Timer> timers_;
    int nextTimer_ = 1;
    double clock_ = 0;
    ObjectPtr track(ObjectPtr o);
    bool constructionRefused_ = false;
};

// Variables written as an address's query ("a=1&b=two") set on o, as
// loadVariables and LoadVars read them.
void decodeVariables(Interpreter &in, const ObjectPtr &o, const QString &text);

// Shared objects written to their files, as when the player closes.
void flushSharedObjects(Interpreter &in);

// A global class for what the player has no device or service for: its
// constructor and methods run and change nothing; methods answer undefined
// unless listed in `answers`. Returns the prototype.
ObjectPtr defineInertClass(Interpreter &in, const QString &name, const QStringList &methods,
                           const QHash<QString, Value> &answers = {});

// Classes add themselves to a new machine through these: each runtime class
// file defines ORV_AVM1_INSTALL(Name, order) { ... }, with `in` the machine.
// Lower orders run first (Object and Function before the rest).
#define ORV_AVM1_INSTALL(name, order) void orvAvm1Install_##name(::orv::flash::avm1::Interpreter &in)

} // namespace orv::flash::avm1
