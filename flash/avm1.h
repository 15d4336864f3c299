#pragma once
// A small AVM1 (ActionScript 1/2) interpreter: the everyday scripts of
// timeline movies, under an instruction budget.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace orv::flash {

class DisplayObject;
class Clip;
class Player;

namespace as {

struct Object;
using ObjectPtr = std::shared_ptr<Object>;

struct Value {
    enum Type : uint8_t { Undefined, Null, Bool, Number, String, Obj };
    Type type = Undefined;
    bool b = false;
    double n = 0;
    QString s;
    ObjectPtr o;

    Value() = default;
    Value(bool v) : type(Bool), b(v) {}
    Value(double v) : type(Number), n(v) {}
    Value(int v) : type(Number), n(v) {}
    Value(const QString &v) : type(String), s(v) {}
    Value(const char *v) : type(String), s(QString::fromUtf8(v)) {}
    Value(ObjectPtr v) : type(v ? Obj : Null), o(std::move(v)) {}
    static Value null()
    {
        Value v;
        v.type = Null;
        return v;
    }
    bool isUndefined() const { return type == Undefined; }
};

// ToInt32 as the language defines it: wrapped to 32 bits, 0 for NaN.
int32_t toInt32(double d);

class Interpreter;
using Native = std::function<Value(Interpreter &, const Value &self, std::vector<Value> &args)>;

struct Script; // a function defined by DefineFunction(2)

// What a host class keeps for one instance beyond its properties (the
// pixels of a picture...).
struct HostData {
    virtual ~HostData() = default;
};

struct Object : std::enable_shared_from_this<Object> {
    QHash<QString, Value> props;
    QStringList order; // enumeration order
    ObjectPtr proto;
    DisplayObject *clip = nullptr; // set for movie clip objects
    Native native;
    std::shared_ptr<Script> script;
    bool isArray = false;
    QString className; // "Object", "Array", "MovieClip", "Function"...
    std::shared_ptr<HostData> host;

    bool isFunction() const { return bool(native) || bool(script); }
};

struct Script {
    std::shared_ptr<const void> owner; // keeps the movie bytes alive
    QByteArray code;                   // copy of the body
    QStringList params;
    std::vector<uint8_t> paramRegisters;
    bool isFunction2 = false;
    uint8_t registerCount = 4;
    uint16_t flags = 0;
    std::vector<ObjectPtr> scope; // captured scope chain
    QStringList constants;        // constant pool in force at definition
    int version = 6;
};

class Interpreter {
public:
    explicit Interpreter(Player &player);
    ~Interpreter();
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // Runs a block of actions on a clip's timeline.
    void runActions(Clip *target, QByteArrayView code);
    Value call(const Value &fn, const Value &self, std::vector<Value> args);
    // Calls obj[name](args) when it exists.
    Value callMethod(const ObjectPtr &obj, const QString &name, std::vector<Value> args);

    // Conversions as the language defines them.
    double toNumber(const Value &v) const;
    QString toString(const Value &v) const;
    bool toBool(const Value &v) const;
    static QString numberToString(double d);

    Value get(const ObjectPtr &o, const QString &name);
    void set(const ObjectPtr &o, const QString &name, const Value &v);
    ObjectPtr newObject(const QString &cls = QStringLiteral("Object"));
    ObjectPtr newArray(const std::vector<Value> &items = {});
    ObjectPtr global() const { return global_; }
    QString key(const QString &name) const;
    int version() const;

    // Addresses asked for by getURL; the host decides what to do with them.
    QStringList urls;
    int64_t budget = 0; // instructions left in this tick

    Player &player() { return player_; }
    // Calls `event` on the objects added with Key.addListener or
    // Mouse.addListener (`object` names which).
    void notifyListeners(const QString &object, const QString &event, std::vector<Value> args = {});
    // What a text field shows: set by a script, from its variable, or as
    // defined.
    QString fieldText(DisplayObject *d);

private:
    friend struct Frame;
    Value execute(QByteArrayView code, Clip *target, const Value &self, std::vector<ObjectPtr> scope,
                  std::vector<Value> *registers, ObjectPtr activation, QList<QString> constants, int depth);
    void setupGlobals();
    // A function object running native code, and a property set as built in.
    Value nativeFunction(Native f);
    void define(const ObjectPtr &o, const char *name, Value v);
    static Value argAt(std::vector<Value> &a, size_t i) { return i < a.size() ? a[i] : Value(); }
    static Clip *clipOfValue(const Value &self);
    void setupClipMethods();
public:
    // Text field properties (text, htmlText, textColor...); false: not one.
    bool getTextField(DisplayObject *d, const QString &name, Value *out);
    bool setTextField(DisplayObject *d, const QString &name, const Value &v);

private:
    Player &player_;
    ObjectPtr global_;
    ObjectPtr objectProto_, arrayProto_, clipProto_, stringProto_, functionProto_, numberProto_;
    int callDepth_ = 0;
    int runDepth_ = 0;
    ObjectPtr makeObject();
    std::vector<std::weak_ptr<Object>> objects_;
    size_t objectsPrunedAt_ = 1024;
};

} // namespace as
} // namespace orv::flash
