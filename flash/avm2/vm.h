#pragma once
// The ActionScript 3 machine: definitions, property access, conversions,
// errors and calls; the bytecode loop lives in interp.cpp.
#include "flash/avm2/abc.h"
#include "flash/avm2/object.h"

#include <QElapsedTimer>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>

namespace orv::flash::avm2 {

class ArrayObject;
class Host;

// A value thrown by a script (or an error of the machine), on its way to
// a handler.
struct ScriptError {
    Value value;
};
// The script is stopped (it ran too long): no handler sees it.
struct Halt {};

// A method of the bytecode with the scope it was made in.
class AbcMethod : public MethodDef {
public:
    AbcMethod(std::shared_ptr<AbcFile> f, uint32_t i, Ref<Scope> s) : abc(std::move(f)), index(i), scope(std::move(s)) {}
    std::shared_ptr<AbcFile> abc;
    uint32_t index;
    Ref<Scope> scope;
    Object *global = nullptr; // the script's global object (for findproperty)
    bool isClassInit = false;
    Value invoke(Vm &vm, const Value &self, Args args) override;
    int length() const override;
};

enum Hint { NoHint, HintNumber, HintString };

class Vm {
public:
    explicit Vm(Host *host = nullptr);
    ~Vm();
    Vm(const Vm &) = delete;
    Vm &operator=(const Vm &) = delete;

    Host *host() const { return host_; }

    // ---------------------------------------------------------- names
    Ns intern(Namespace::Kind kind, const QString &uri);
    Ns privateNamespace(const QString &uri);
    Ns publicNs() const { return publicNs_; }
    Ns as3Ns() const { return as3Ns_; }
    Value namespaceValue(Ns ns, const QString &prefix = QString());
    const NsList &publicSet() const { return publicSet_; }

    // ---------------------------------------------------- definitions
    // A global definition made by the runtime ("flash.display::Sprite").
    void defineGlobal(const QString &qualified, const Value &v);
    // The class of that name, made when first asked for; null if none.
    Class *classByName(const QString &qualified);
    // A definition found for a name: the object holding it (a script's
    // global, or the runtime's), or null.
    Object *findDefinition(const Name &n);
    Value definitionValue(const QString &qualified);
    Object *builtinGlobal() const { return builtins_.get(); }
    void registerClass(Class *c);
    const std::vector<Ref<Class>> &classes() const { return classes_; }
    Traits *newTraits(Class *cls, const QString &display, Traits *base = nullptr);

    // The core classes, there from the start.
    Class *objectClass = nullptr, *functionClass = nullptr, *classClass = nullptr, *arrayClass = nullptr,
          *stringClass = nullptr, *numberClass = nullptr, *intClass = nullptr, *uintClass = nullptr,
          *booleanClass = nullptr, *namespaceClass = nullptr, *qnameClass = nullptr, *errorClass = nullptr,
          *vectorClass = nullptr, *xmlClass = nullptr, *xmlListClass = nullptr, *dateClass = nullptr,
          *regexpClass = nullptr, *voidClass = nullptr;
    Traits *activationTraits(AbcFile &abc, AbcBody &body);

    // ------------------------------------------------------- making
    Ref<Object> newObject();
    Ref<ArrayObject> newArray(std::vector<Value> items = {});
    Ref<FunctionObject> newFunction(Ref<MethodDef> m);
    Value nativeFunction(const QString &name, NativeFn fn, int length = 0);
    Ref<Object> allocate(Class *cls);
    Value constructClass(Class *cls, Args args);
    Class *vectorType(Class *of);

    // ------------------------------------------------ property access
    Value getProperty(const Value &obj, const Name &n);
    void setProperty(const Value &obj, const Name &n, const Value &v, bool init = false);
    bool hasProperty(const Value &obj, const Name &n);
    bool deleteProperty(const Value &obj, const Name &n);
    Value callProperty(const Value &obj, const Name &n, Args args, bool lex = false);
    Value constructProperty(const Value &obj, const Name &n, Args args);
    Value getSuper(Class *owner, const Value &self, const Name &n);
    void setSuper(Class *owner, const Value &self, const Name &n, const Value &v);
    Value callSuper(Class *owner, const Value &self, const Name &n, Args args);
    // Shorthands with public names.
    Value get(const Value &obj, const QString &name) { return getProperty(obj, Name::publicName(name)); }
    void set(const Value &obj, const QString &name, const Value &v) { setProperty(obj, Name::publicName(name), v); }
    Value callMethod(const Value &obj, const QString &name, Args args = {}) { return callProperty(obj, Name::publicName(name), args); }
    Value call(const Value &fn, const Value &self, Args args);
    Value construct(const Value &cls, Args args);
    // The traits binding a name resolves to on a value's class, if any.
    const Binding *findBinding(const Value &obj, const Name &n);
    Value readBinding(const Value &obj, Object *holder, const Binding &b, const Name &n);
    Value methodClosure(const Value &self, const Ref<MethodDef> &m);
    // The prototype chain's value for a public name, from o's prototype on.
    bool protoLookup(Object *start, const QString &name, Value &out);

    // --------------------------------------------------- conversions
    double toNumber(const Value &v);
    QString toString(const Value &v);
    Value toPrimitive(const Value &v, Hint hint = NoHint);
    int32_t toInt32(const Value &v);
    uint32_t toUint32(const Value &v);
    // How trace and string concatenation write a value.
    QString toDisplayString(const Value &v) { return toString(v); }
    bool strictEquals(const Value &a, const Value &b);
    bool looseEquals(const Value &a, const Value &b);
    // a < b: 1 true, 0 false, -1 undefined.
    int lessThan(const Value &a, const Value &b);
    Value add(const Value &a, const Value &b);
    QString typeOf(const Value &v);
    Class *classOf(const Value &v);
    bool isType(const Value &v, Class *cls);
    bool instanceOf(const Value &v, const Value &cls);
    // Conversion to a declared type, the reference's TypeError if it cannot be.
    Value coerce(const Value &v, Class *cls);
    Value coerce(const Value &v, TypeRef &t);
    Class *resolveType(TypeRef &t);
    Class *resolveTypeName(const AbcFile &abc, uint32_t multiname);
    // How error messages write a value ("Object@1234", "\"abc\"").
    QString describeForError(const Value &v);
    Value toObject(const Value &v); // null and undefined throw

    // -------------------------------------------------------- errors
    QString errorMessage(int id, const QStringList &args = {});
    Value makeError(const QString &cls, int id, const QStringList &args = {});
    [[noreturn]] void throwError(const QString &cls, int id, const QStringList &args = {});
    [[noreturn]] void throwValue(const Value &v) { throw ScriptError{v}; }
    // null and undefined where an object is needed: TypeError 1009/1010.
    [[noreturn]] void throwNullAccess(const Value &v, const Name *n = nullptr);

    // ------------------------------------------------------- running
    // Reads a block and runs its last script (others run when first used).
    bool loadAbc(QByteArrayView data, QString *error, bool run = true);
    // Runs the last script of every block read and not run yet.
    void runLoadedScripts();
    void ensureScript(AbcFile &abc, size_t index);
    Value interpret(AbcMethod &m, const Value &self, Args args);
    Class *newClass(const std::shared_ptr<AbcFile> &abc, uint32_t index, Class *base, const Ref<Scope> &scope);
    void aliasInterfaces(Class *c);
    void settleInterfaces();
    void applyTraits(const std::shared_ptr<AbcFile> &abc, const std::vector<AbcTrait> &traits, Traits *into, Object *holder,
                     const Ref<Scope> &scope, Class *owner, bool instance);
    Ref<MethodDef> abcMethod(const std::shared_ptr<AbcFile> &abc, uint32_t method, const Ref<Scope> &scope, Class *owner,
                             const QString &name);
    // Told of each class the bytecode makes (to link library symbols).
    std::function<void(Class *)> classCreated;
    void trace(const QString &line);
    // An uncaught error: written as the reference's log writes it.
    void reportUncaught(const Value &error);

    // Limits: nested calls and time.
    struct CallGuard {
        Vm &vm;
        explicit CallGuard(Vm &v);
        ~CallGuard() { --vm.depth_; }
    };
    int depth() const { return depth_; }
    void checkTime();
    void resetClock() { clock_.restart(); }
    int64_t timeLimitMs = 15000;
    uint64_t instructions = 0;
    std::vector<std::shared_ptr<AbcFile>> &abcs() { return abcs_; }
    const std::vector<std::shared_ptr<AbcFile>> &abcs() const { return abcs_; }
    // Script-visible state shared by runtime classes (XML settings...).
    std::map<QString, Value> state;
    Ref<Object> root; // anything the host wants kept alive
    Value defaultXmlNamespace;
    QString swfUrl = QStringLiteral("file:///movie.swf");
    int swfVersion = 10;
    double startMs() const { return double(clock0_.elapsed()); }

private:
    friend struct Bootstrap;
    Host *host_;
    QHash<QString, Namespace *> namespaces_;
    std::vector<std::unique_ptr<Namespace>> privates_;
    Ns publicNs_ = nullptr, as3Ns_ = nullptr;
    NsList publicSet_;
    std::vector<std::unique_ptr<Traits>> traits_;
    std::vector<Ref<Class>> classes_;
    Ref<Object> builtins_;                     // the runtime's definitions, by qualified name
    QHash<QString, std::pair<Object *, int>> scriptDefs_; // qualified name -> script global, script index
    std::vector<std::shared_ptr<AbcFile>> abcs_;
    QHash<Class *, Class *> vectorTypes_;
    QHash<QString, QString> shortNames_;
    struct PendingInterface {
        Ref<Class> cls;
        std::shared_ptr<AbcFile> abc;
        uint32_t name;
    };
    std::vector<PendingInterface> pendingInterfaces_; // named before they were defined
public:
    // Classes the bytecode made, by namespace and name (private ones too).
    QHash<QPair<quintptr, QString>, Class *> classesByName;
private: // local name -> qualified, for runtime classes
    int depth_ = 0;
    char *stackBase_ = nullptr;
    QElapsedTimer clock_, clock0_;
    std::map<quintptr, Value> namespaceObjects_;
    void bootstrap();
};

// Arguments by position, as natives read them.
inline const Value &Args::operator[](int i) const
{
    static const Value undefined;
    return i < n ? v[i] : undefined;
}

} // namespace orv::flash::avm2
