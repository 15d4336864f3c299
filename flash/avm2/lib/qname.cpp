// Namespace and QName.
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

// Values without a prefix are cached per namespace pointer, so repeated calls return the same
// object. Values with a prefix are built anew each time.
Value Vm::namespaceValue(Ns ns, const QString &prefix)
{
    const bool cached = prefix.isEmpty();
    if (cached) {
        auto it = namespaceObjects_.find(quintptr(ns));
        if (it != namespaceObjects_.end())
            return it->second;
    }
    Ref<Object> o = allocate(namespaceClass);
    auto *n = static_cast<NamespaceObject *>(o.get());
    n->ns = ns;
    n->prefix = prefix;
    // A prefix counts as present when one is given, or when the namespace has an empty URI, whose
    // prefix is then the empty string.
    n->hasPrefix = !prefix.isEmpty() || (ns && ns->uri.isEmpty());
    const Value v(o);
    if (cached)
        namespaceObjects_[quintptr(ns)] = v;
    return v;
}

namespace {

// The first character must be a letter or underscore; the rest may be letters, digits, "_", "-" or
// ".". So "a1-b" passes, while "1a", "a:b" and "" fail.
bool isXmlName(const QString &s)
{
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == QLatin1Char('_')))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

Value makeNamespace(Vm &vm, Args a)
{
    Ref<Object> o = vm.allocate(vm.namespaceClass);
    auto *n = static_cast<NamespaceObject *>(o.get());
    // With no arguments the result is the public namespace, whose prefix reads as the empty
    // string.
    if (a.size() == 0) {
        n->ns = vm.publicNs();
        n->hasPrefix = true;
    } else if (a.size() == 1) {
        const Value &v = a[0];
        // One argument copies another Namespace outright, takes the URI of a QName, or converts
        // any other value to a URI string.
        if (auto *other = v.as<NamespaceObject>()) {
            n->ns = other->ns;
            n->prefix = other->prefix;
            n->hasPrefix = other->hasPrefix;
        } else if (auto *q = v.as<QNameObject>()) {
            n->ns = vm.intern(Namespace::Public, q->uri);
            // Only an empty URI gets a prefix, and that prefix is empty.
            n->hasPrefix = q->uri.isEmpty();
        } else {
            const QString uri = vm.toString(v);
            n->ns = vm.intern(Namespace::Public, uri);
            n->hasPrefix = uri.isEmpty();
        }
    } else {
        QString uri;
        if (auto *q = a[1].as<QNameObject>())
            uri = q->uri;
        else if (auto *other = a[1].as<NamespaceObject>())
            uri = other->uri();
        else
            uri = vm.toString(a[1]);
        n->ns = vm.intern(Namespace::Public, uri);
        // No namespace takes only the empty prefix; a prefix that is not an
        // XML name is left undefined.
        const QString prefix = a[0].isUndefined() ? QStringLiteral("undefined") : vm.toString(a[0]);
        // Example: Namespace("p", "") throws TypeError 1098 with "p". An undefined prefix turns
        // into "undefined", so it throws too.
        if (uri.isEmpty()) {
            if (!prefix.isEmpty())
                vm.throwError(QStringLiteral("TypeError"), 1098, {prefix});
            n->hasPrefix = true;
        } else if (!a[0].isNullish() && (prefix.isEmpty() || isXmlName(prefix))) {
            n->prefix = prefix;
            n->hasPrefix = true;
        }
    }
    return Value(o);
}

Value makeQName(Vm &vm, Args a)
{
    Ref<Object> o = vm.allocate(vm.qnameClass);
    auto *q = static_cast<QNameObject *>(o.get());
    // With one argument it is the name; with two arguments they are (namespace, name).
    Value nameArg = a.size() >= 2 ? a[1] : a[0];
    // A lone QName argument is copied whole, namespace included.
    if (a.size() == 1)
        if (auto *other = a[0].as<QNameObject>()) {
            q->local = other->local;
            q->anyLocal = other->anyLocal;
            q->uri = other->uri;
            q->anyUri = other->anyUri;
            q->prefix = other->prefix;
            q->hasPrefix = other->hasPrefix;
            return Value(o);
        }
    // A QName given as the name contributes only its local part.
    if (auto *other = nameArg.as<QNameObject>()) {
        q->local = other->local;
        q->anyLocal = other->anyLocal;
    } else {
        // An undefined name gives an empty local name, and "*" marks any local name.
        q->local = nameArg.isUndefined() ? QString() : vm.toString(nameArg);
        q->anyLocal = q->local == QLatin1String("*");
    }
    if (a.size() >= 2) {
        const Value &nsv = a[0];
        // A null namespace means any URI; an undefined one leaves the URI empty.
        if (nsv.isNull()) {
            q->anyUri = true;
        } else if (auto *n = nsv.as<NamespaceObject>()) {
            q->uri = n->uri();
            q->prefix = n->prefix;
            q->hasPrefix = n->hasPrefix;
        } else if (auto *other = nsv.as<QNameObject>()) {
            q->uri = other->uri;
            q->anyUri = other->anyUri;
        } else if (!nsv.isUndefined()) {
            q->uri = vm.toString(nsv);
        }
    } else if (q->anyLocal) {
        q->anyUri = true;
    } else if (auto *d = vm.defaultXmlNamespace.as<NamespaceObject>()) {
        q->uri = d->uri();
    }
    return Value(o);
}

// Example: URI "ns" and local "a" give "ns::a"; any URI gives "*::a"; an empty URI gives "a".
QString qnameText(const QNameObject *q)
{
    if (q->anyUri)
        return QStringLiteral("*::") + q->local;
    if (q->uri.isEmpty())
        return q->local;
    return q->uri + QLatin1String("::") + q->local;
}

void installNamespace(Vm &vm)
{
    ClassBuilder ns(vm, QStringLiteral("Namespace"));
    ns.instances<NamespaceObject>().final().sealed();
    ns.call([](Vm &vm, Class *, Args a) {
        // Calling with a Namespace returns that same object, while `new` always builds a fresh
        // one.
        if (a.size() == 1 && a[0].as<NamespaceObject>())
            return a[0];
        return makeNamespace(vm, a);
    });
    vm.namespaceClass = ns.cls();
    ns.cls()->constructFn = [](Vm &vm, Class *, Args a) { return makeNamespace(vm, a); };
    ns.getter(QStringLiteral("prefix"), [](Vm &vm, const Value &self, Args) {
        auto *n = thisAs<NamespaceObject>(vm, self, "Namespace");
        return n->hasPrefix ? Value(n->prefix) : Value();
    });
    ns.getter(QStringLiteral("uri"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<NamespaceObject>(vm, self, "Namespace")->uri()); });
    ns.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        auto *n = self.as<NamespaceObject>();
        if (!n)
            incompatible(vm, "Namespace.prototype.toString");
        return Value(n->uri());
    });
    ns.proto(QStringLiteral("valueOf"), [](Vm &vm, const Value &self, Args) {
        auto *n = self.as<NamespaceObject>();
        if (!n)
            incompatible(vm, "Namespace.prototype.valueOf");
        return Value(n->uri());
    });
    ns.constant(QStringLiteral("length"), Value(2));
    ns.done();
}

void installQName(Vm &vm)
{
    ClassBuilder qn(vm, QStringLiteral("QName"));
    qn.instances<QNameObject>().final().sealed();
    vm.qnameClass = qn.cls();
    qn.call([](Vm &vm, Class *, Args a) {
        if (a.size() == 1 && a[0].as<QNameObject>())
            return a[0];
        return makeQName(vm, a);
    });
    qn.cls()->constructFn = [](Vm &vm, Class *, Args a) { return makeQName(vm, a); };
    qn.getter(QStringLiteral("localName"), [](Vm &vm, const Value &self, Args) { return Value(thisAs<QNameObject>(vm, self, "QName")->local); });
    qn.getter(QStringLiteral("uri"), [](Vm &vm, const Value &self, Args) {
        auto *q = thisAs<QNameObject>(vm, self, "QName");
        // Any URI reads as null rather than as a string.
        return q->anyUri ? Value::null() : Value(q->uri);
    });
    qn.proto(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        auto *q = self.as<QNameObject>();
        if (!q)
            incompatible(vm, "QName.prototype.toString");
        return Value(qnameText(q));
    });
    // This returns the QName itself, whereas Namespace's valueOf returns the URI string.
    qn.proto(QStringLiteral("valueOf"), [](Vm &, const Value &self, Args) { return self; });
    qn.constant(QStringLiteral("length"), Value(2));
    qn.done();
}

} // namespace

AVM2_REGISTER("Namespace", installNamespace);
AVM2_REGISTER("QName", installQName);

} // namespace orv::flash::avm2
