#pragma once
// The object model of the ActionScript 1/2 machine: objects with ordered
// properties and attributes, virtual properties (getter and setter), watchers,
// prototype chains and functions.
#include "flash/avm1/value.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

namespace orv::flash {
class DisplayObject;
}

namespace orv::flash::avm1 {

class Interpreter;
struct Scope;
using ScopePtr = std::shared_ptr<Scope>;

struct Property {
    Value value; // for a virtual property, what it holds while its getter or setter runs
    ObjectPtr getter, setter; // a virtual property when getter is set
    uint16_t attrs = 0;
    bool busy = false; // its getter or setter is running
    bool isVirtual() const { return bool(getter); }
};

// Properties in the order they were made (for..in walks them newest
// first), found by key: the name itself, or folded to lower case where
// names ignore case.
class PropertyMap {
public:
    struct Entry {
        QString key, name;
        Property prop;
        bool live = true;
    };
    Property *find(const QString &key);
    const Property *find(const QString &key) const;
    // Adds a property at the end; the key must be new.
    Property &add(const QString &key, const QString &name, Property p);
    bool remove(const QString &key);
    void clear();
    int size() const { return int(index_.size()); }
    // Entries oldest first; dead ones are skipped by the callers.
    const std::vector<Entry> &entries() const { return entries_; }
    std::vector<Entry> &entries() { return entries_; }

private:
    std::vector<Entry> entries_;
    QHash<QString, int> index_;
    int dead_ = 0;
    void compact();
};

// What a function does when called: native code, or bytecode from a movie.
struct Args {
    std::vector<Value> v;
    bool construct = false; // called by new
    ObjectPtr callee;
    size_t size() const { return v.size(); }
    const Value &operator[](size_t i) const
    {
        static const Value undefined;
        return i < v.size() ? v[i] : undefined;
    }
};
using Native = std::function<Value(Interpreter &, const Value &self, Args &args)>;

struct ScriptFunction {
    std::shared_ptr<const void> owner; // keeps the movie's bytes alive
    QByteArrayView code;
    QString name;
    QStringList params;
    std::vector<uint8_t> paramRegisters;
    bool isFunction2 = false;
    uint8_t registerCount = 4;
    uint16_t flags = 0;
    ScopePtr scope; // where it was defined
    std::shared_ptr<const QStringList> constants;
    int version = 6;
    ObjectPtr baseClip; // the clip whose timeline defined it
};

// Kinds of native objects the runtime classes tell apart.
enum class Kind : uint8_t {
    Plain, Function, Array, String, Number, Boolean, Date, Error, Arguments, Super,
    Clip, Button, TextField, Host,
};

// Extra state of a native object (a sound, a picture, an XML node...).
struct HostData {
    virtual ~HostData() = default;
    // The script objects it holds, for the garbage collector.
    virtual void visit(const std::function<void(const ObjectPtr &)> &) const {}
};

struct Watcher {
    Value callback, userData;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Kind kind = Kind::Plain;
    ObjectPtr proto;       // __proto__
    PropertyMap props;
    Value primitive;       // boxed value, or a date's time
    double length = 0;     // arrays
    DisplayObject *display = nullptr; // the stage object it stands for
    Native native;         // functions
    std::shared_ptr<ScriptFunction> script;
    ObjectPtr construct;   // a constructor's own construction, where it differs from its call
    std::shared_ptr<HostData> host;
    std::unique_ptr<QHash<QString, Watcher>> watchers;
    std::vector<ObjectPtr> interfaces; // implementsOp
    // Super objects: the object `this` stands for, and how many prototypes
    // up from it the running method was found (counted when used, so a
    // prototype changed meanwhile is followed).
    Value superThis;
    int superDepth = 0;
    // __proto__ is a property like the others (watched, flagged, deleted),
    // kept apart for speed.
    bool protoDeleted = false;
    Value protoPrimitive; // a __proto__ set to something not an object
    uint16_t protoAttrs = 1; // DontEnum
    bool hasProtoProperty() const { return !protoDeleted && (proto || !primitiveProtoUnset()); }
    bool primitiveProtoUnset() const { return protoPrimitive.type == Value::Undefined; }

    bool isFunction() const { return bool(native) || bool(script); }
    template <class T>
    T *hostAs() const
    {
        return dynamic_cast<T *>(host.get());
    }
};

// The scope chain: the global object, the timeline of a clip, function
// activations and with-objects, innermost last.
struct Scope {
    enum Kind : uint8_t { Global, Target, Local, With };
    Kind kind;
    ObjectPtr object;
    ScopePtr parent;
    Scope(Kind k, ObjectPtr o, ScopePtr p) : kind(k), object(std::move(o)), parent(std::move(p)) {}
};

} // namespace orv::flash::avm1
