// The XML class: property access on a node and its methods.
#include "flash/avm2/lib/xml.h"

namespace orv::flash::avm2 {

namespace {

Ref<XMLListObject> listOf(Vm &vm, std::vector<Ref<XMLObject>> items)
{
    // No target is set here, unlike the lists built in getDynamic.
    Ref<XMLListObject> l = newXmlList(vm);
    l->items = std::move(items);
    return l;
}

XMLObject *thisXml(Vm &vm, const Value &self, const char *method)
{
    // An XML method accepts an XML node, or an XMLList of exactly one item, which stands for that
    // item. Other lists fail with 1086 naming the method, and any other receiver is passed to
    // incompatible.
    if (auto *x = self.as<XMLObject>())
        return x;
    if (auto *l = self.as<XMLListObject>(); l && l->items.size() == 1)
        return l->items[0].get();
    if (self.as<XMLListObject>())
        vm.throwError(QStringLiteral("TypeError"), 1086, {QString::fromLatin1(method)});
    incompatible(vm, (QStringLiteral("XML.prototype.") + QLatin1String(method)).toLatin1().constData());
}

bool isIndex(const Name &n, uint32_t *i)
{
    // A numeric name counts as an index only when it is not an attribute name, so "@0" is looked
    // up by name.
    return !n.attr && n.index(i);
}

// A QName supplies its local name, plus either any namespace or the public namespace of its URI.
// Any other value is turned into a string: undefined means "*", and a leading '@' marks an
// attribute. String names match any namespace, so "@id" is attribute id in any namespace.
Name nameFromValue(Vm &vm, const Value &v)
{
    Name n;
    if (auto *q = v.as<QNameObject>()) {
        n.local = q->local;
        n.anyLocal = q->anyLocal;
        if (q->anyUri)
            n.anyNs = true;
        else
            n.ns = vm.intern(Namespace::Public, q->uri);
        return n;
    }
    QString s = v.isUndefined() ? QStringLiteral("*") : vm.toString(v);
    if (s.startsWith(QLatin1Char('@'))) {
        n.attr = true;
        s = s.mid(1);
    }
    n.local = s;
    n.anyLocal = s == QLatin1String("*");
    n.anyNs = true;
    return n;
}

void collectDescendants(const XMLObject *x, const Name &n, std::vector<Ref<XMLObject>> &out, int depth = 0)
{
    // Subtrees deeper than 2000 levels are silently left out. Attribute names collect matching
    // attributes at every level, while "*" collects every non-attribute child, including text and
    // comments. Each node is listed before its own descendants.
    if (depth > 2000)
        return;
    if (n.attr)
        for (const auto &a : x->attributes)
            if (matches(a.get(), n))
                out.push_back(a);
    for (const auto &c : x->children) {
        if (!n.attr && (matches(c.get(), n) || (n.anyLocal && c->kind != XMLObject::Attribute)))
            out.push_back(c);
        collectDescendants(c.get(), n, out, depth + 1);
    }
}

void adopt(XMLObject *parent, const Ref<XMLObject> &child)
{
    // Only the back pointer is set here; the caller puts the node into the children vector.
    child->parent = parent;
}

// Nodes to insert as children: copies when they have a parent already.
std::vector<Ref<XMLObject>> insertable(Vm &vm, XMLObject *into, const Value &v)
{
    std::vector<Ref<XMLObject>> out;
    for (const auto &n : nodesFrom(vm, v)) {
        // Inserting a node into itself or into one of its descendants would create a cycle, so
        // finding the node while walking up from into fails with 1118.
        for (XMLObject *p = into; p; p = p->parent)
            if (p == n.get())
                vm.throwError(QStringLiteral("TypeError"), 1118);
        Ref<XMLObject> k = n;
        // An attribute is inserted as a new text node carrying its value. A node still attached to
        // another parent is moved, not copied: it is removed from that parent's children.
        if (n->kind == XMLObject::Attribute) {
            k = newXml(vm, XMLObject::Text);
            k->text = n->text;
        } else if (n->parent && n->parent != into) {
            // Moving a node takes it from where it was.
            auto &sib = n->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
        }
        adopt(into, k);
        out.push_back(k);
    }
    return out;
}

} // namespace

// ------------------------------------------------------- node properties

bool XMLObject::getDynamic(Vm &vm, const Name &given, Value &out)
{
    const Name n = withDefaultNamespace(vm, given);
    uint32_t i;
    // Index 0 is the node itself and any other index is undefined, so x[0] is x.
    if (isIndex(n, &i)) {
        out = i == 0 ? Value(this) : Value();
        return true;
    }
    std::vector<Ref<XMLObject>> found;
    // "*" on elements takes every non-attribute child. The list records this node and the
    // looked-up name as its target, for XMLList to use.
    for (const auto &c : n.attr ? attributes : children)
        if (matches(c.get(), n) || (n.anyLocal && !n.attr && c->kind != Attribute))
            found.push_back(c);
    Ref<XMLListObject> l = listOf(vm, std::move(found));
    l->target = Ref<XMLObject>(this);
    l->targetLocal = n.local;
    // Only an explicit namespace is recorded. Names that match any namespace record an empty URI.
    l->targetUri = n.ns ? n.ns->uri : QString();
    l->targetAttr = n.attr;
    out = Value(l);
    return true;
}

bool XMLObject::hasDynamic(Vm &vm, const Name &given)
{
    const Name n = withDefaultNamespace(vm, given);
    uint32_t i;
    if (isIndex(n, &i))
        return i == 0;
    (void)vm;
    for (const auto &c : n.attr ? attributes : children)
        if (matches(c.get(), n))
            return true;
    return false;
}

bool XMLObject::setDynamic(Vm &vm, const Name &given, const Value &v)
{
    const Name n = withDefaultNamespace(vm, given);
    uint32_t i;
    if (isIndex(n, &i))
        vm.throwError(QStringLiteral("TypeError"), 1087);
    if (kind != Element)
        return true;
    if (n.attr) {
        // An XMLList value is joined from its items' string values with spaces; for example, items
        // "a" and "b" give "a b". The first matching attribute is updated; otherwise a new
        // attribute is appended with the name's local part and its explicit URI, and no prefix.
        QString value;
        if (auto *l = v.as<XMLListObject>()) {
            QStringList parts;
            for (const auto &x : l->items)
                parts << toStringOf(vm, x.get());
            value = parts.join(QLatin1Char(' '));
        } else {
            value = vm.toString(v);
        }
        for (auto &a : attributes)
            if (matches(a.get(), n)) {
                a->text = value;
                return true;
            }
        Ref<XMLObject> a = newXml(vm, Attribute);
        a->local = n.local;
        a->uri = n.ns ? n.ns->uri : QString();
        a->text = value;
        a->parent = this;
        attributes.push_back(a);
        return true;
    }
    // The first child of that name is replaced, the others go.
    qsizetype first = -1;
    // The walk goes backwards. Each time an earlier match is found, the match remembered before it
    // (always at a higher index) is erased, so k stays valid. With matches at 1, 3 and 5, index 5
    // is erased, then 3, and first ends at 1.
    for (qsizetype k = qsizetype(children.size()) - 1; k >= 0; --k)
        if (matches(children[size_t(k)].get(), n) || (n.anyLocal && children[size_t(k)]->kind != Attribute)) {
            if (first >= 0)
                children.erase(children.begin() + first);
            first = k;
        }
    std::vector<Ref<XMLObject>> replacement;
    if (v.as<XMLObject>() || v.as<XMLListObject>()) {
        for (const auto &x : nodesFrom(vm, v))
            replacement.push_back(x->parent ? deepCopy(vm, x.get(), this) : x);
    } else {
        // Any other value becomes a new element holding one text node with the value's string. The
        // element reuses the replaced child's name, or takes the assigned name when nothing
        // matched: x.b = 5 with no b appends <b>5</b>.
        Ref<XMLObject> e = newXml(vm, Element);
        if (first >= 0) {
            const auto &old = children[size_t(first)];
            e->local = old->local;
            e->uri = old->uri;
            e->prefix = old->prefix;
        } else {
            e->local = n.local;
            e->uri = n.ns ? n.ns->uri : QString();
        }
        Ref<XMLObject> t = newXml(vm, Text);
        t->text = vm.toString(v);
        t->parent = e.get();
        e->children.push_back(t);
        replacement.push_back(e);
    }
    for (auto &r : replacement)
        r->parent = this;
    // With no match, the new nodes are appended. Otherwise the one surviving match is replaced, in
    // place, by all of them.
    if (first < 0) {
        children.insert(children.end(), replacement.begin(), replacement.end());
    } else {
        children.erase(children.begin() + first);
        children.insert(children.begin() + first, replacement.begin(), replacement.end());
    }
    return true;
}

bool XMLObject::deleteDynamic(Vm &vm, const Name &given)
{
    const Name n = withDefaultNamespace(vm, given);
    auto &list = n.attr ? attributes : children;
    // Removed nodes are detached, so their parent() reads undefined. "*" among children removes
    // every child. Deletion is always reported as done.
    std::erase_if(list, [&](const Ref<XMLObject> &c) {
        const bool hit = matches(c.get(), n) || (n.anyLocal && !n.attr);
        if (hit)
            c->parent = nullptr;
        return hit;
    });
    return true;
}

bool XMLObject::callDynamic(Vm &vm, const Name &n, Args a, Value &out)
{
    Value fn;
    // A callable found on the prototype chain wins. Otherwise a node with simple content forwards
    // the call to its string value, so <a>abc</a>.toUpperCase() runs on "abc". Complex content
    // returns false and leaves the call unresolved.
    if (!n.attr && vm.protoLookup(proto.get(), n.local, fn) && fn.isObject() && fn.asObject()->isCallable()) {
        out = vm.call(fn, Value(this), a);
        return true;
    }
    // Methods of text on simple content.
    if (simpleContent()) {
        out = vm.callProperty(Value(toStringOf(vm, this)), n, a);
        return true;
    }
    return false;
}

bool XMLObject::indexGet(Vm &, uint32_t i, Value &out)
{
    // This matches getDynamic: index 0 is this node, and every other index is undefined.
    out = i == 0 ? Value(this) : Value();
    return true;
}

Value XMLObject::descendants(Vm &vm, const Name &given)
{
    const Name n = withDefaultNamespace(vm, given);
    std::vector<Ref<XMLObject>> out;
    collectDescendants(this, n, out);
    return Value(listOf(vm, std::move(out)));
}

int XMLObject::nextIndex(Vm &, int index)
{
    // Enumeration sees the node as a one-item list. Index 0 leads to 1, which names 0 and yields
    // this node, and 1 leads to 0, which ends the loop.
    return index < 1 ? 1 : 0;
}

Value XMLObject::nextName(Vm &, int index)
{
    return index == 1 ? Value(0) : Value();
}

Value XMLObject::nextValue(Vm &, int index)
{
    return index == 1 ? Value(this) : Value();
}

// ---------------------------------------------------------------- class

namespace {

Value makeXml(Vm &vm, Args a, bool copy)
{
    // Calling XML(v) returns an XML argument unchanged, while new XML(v) returns a detached deep
    // copy. A one-item list is treated the same way, and any other list fails with 1088. null,
    // undefined or a missing argument gives an empty text node. Anything else is parsed as a
    // string, and an empty parse also gives an empty text node.
    const Value v = a.size() ? a[0] : Value();
    if (auto *x = v.as<XMLObject>())
        return copy ? Value(deepCopy(vm, x, nullptr)) : v;
    if (auto *l = v.as<XMLListObject>()) {
        if (l->items.size() == 1)
            return copy ? Value(deepCopy(vm, l->items[0].get(), nullptr)) : Value(l->items[0]);
        vm.throwError(QStringLiteral("TypeError"), 1088);
    }
    if (v.isNullish()) {
        Ref<XMLObject> t = newXml(vm, XMLObject::Text);
        return Value(t);
    }
    const std::vector<Ref<XMLObject>> nodes = parseXml(vm, vm.toString(v), false);
    if (nodes.empty())
        return Value(newXml(vm, XMLObject::Text));
    nodes[0]->parent = nullptr;
    return Value(nodes[0]);
}

QString nodeKind(const XMLObject *x)
{
    switch (x->kind) {
    case XMLObject::Element: return QStringLiteral("element");
    case XMLObject::Text: return QStringLiteral("text");
    case XMLObject::Attribute: return QStringLiteral("attribute");
    case XMLObject::Comment: return QStringLiteral("comment");
    case XMLObject::Instruction: return QStringLiteral("processing-instruction");
    }
    return QString();
}

Value qnameOf(Vm &vm, const XMLObject *x)
{
    // Text and comment nodes have no name. For other nodes the QName gets the public namespace of
    // the node's URI and its local name, without the prefix.
    if (x->kind == XMLObject::Text || x->kind == XMLObject::Comment)
        return Value::null();
    Value args[2] = {vm.namespaceValue(vm.intern(Namespace::Public, x->uri)), Value(x->local)};
    return vm.constructClass(vm.qnameClass, Args(args, 2));
}

bool deepEquals(const XMLObject *a, const XMLObject *b)
{
    // Nodes are compared by kind, local name, URI, text and counts. Attributes may appear in any
    // order, children must be in the same order, and prefixes and declarations are ignored: <p:a
    // xmlns:p="u"/> equals <q:a xmlns:q="u"/>.
    if (a->kind != b->kind || a->local != b->local || a->uri != b->uri || a->text != b->text)
        return false;
    if (a->attributes.size() != b->attributes.size() || a->children.size() != b->children.size())
        return false;
    for (const auto &x : a->attributes) {
        bool found = false;
        for (const auto &y : b->attributes)
            found = found || (x->local == y->local && x->uri == y->uri && x->text == y->text);
        if (!found)
            return false;
    }
    for (size_t i = 0; i < a->children.size(); ++i)
        if (!deepEquals(a->children[i].get(), b->children[i].get()))
            return false;
    return true;
}

void installXml(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("XML"));
    b.instances<XMLObject>().final();
    vm.xmlClass = b.cls();
    // A plain call returns XML values without copying, while construction always copies.
    b.call([](Vm &vm, Class *, Args a) { return makeXml(vm, a, false); });
    b.cls()->constructFn = [](Vm &vm, Class *, Args a) { return makeXml(vm, a, true); };
    b.constant(QStringLiteral("length"), Value(1));
    for (const char *s : {"ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting"}) {
        const QString key = QStringLiteral("xml.") + QLatin1String(s);
        // name points at a string literal, which has static storage, so the getter lambda can
        // capture the pointer. Each setter stores the argument converted to a boolean under the
        // same key xmlSetting reads.
        const char *name = s;
        b.staticGetter(QLatin1String(s), [name](Vm &vm, const Value &, Args) { return Value(xmlSetting(vm, name)); });
        b.staticSetter(QLatin1String(s), [key](Vm &vm, const Value &, Args a) {
            vm.state[key] = Value(toBoolean(a[0]));
            return Value();
        });
    }
    b.staticGetter(QStringLiteral("prettyIndent"), [](Vm &vm, const Value &, Args) { return Value(xmlIndent(vm)); });
    b.staticSetter(QStringLiteral("prettyIndent"), [](Vm &vm, const Value &, Args a) {
        // The indent is stored unclamped as an int32; xmlString clamps it when writing.
        vm.state[QStringLiteral("xml.prettyIndent")] = Value(vm.toInt32(a[0]));
        return Value();
    });
    // The defaults (all flags true, indent 2) are the same values xmlSetting and xmlIndent report
    // for unset keys.
    auto settings = [](Vm &vm, bool defaults) {
        Ref<Object> o = vm.newObject();
        for (const char *s : {"ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting"})
            o->dynamicProps().set(QLatin1String(s), Value(defaults ? true : xmlSetting(vm, s)));
        o->dynamicProps().set(QStringLiteral("prettyIndent"), Value(defaults ? 2 : xmlIndent(vm)));
        return Value(o);
    };
    b.staticMethod(QStringLiteral("settings"), [settings](Vm &vm, const Value &, Args) { return settings(vm, false); });
    b.staticMethod(QStringLiteral("defaultSettings"), [settings](Vm &vm, const Value &, Args) { return settings(vm, true); });
    // null or undefined resets everything to the defaults. An object changes only the flags whose
    // values are booleans, and the indent only if it is numeric: setSettings({prettyPrinting:
    // false, ignoreComments: "no"}) changes prettyPrinting alone. Any other argument changes
    // nothing.
    b.staticMethod(QStringLiteral("setSettings"), [](Vm &vm, const Value &, Args a) {
        for (const char *s : {"ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting"}) {
            const Value v = a[0].isObject() ? vm.get(a[0], QLatin1String(s)) : Value();
            if (a[0].isNullish())
                vm.state[QStringLiteral("xml.") + QLatin1String(s)] = Value(true);
            else if (v.isBool())
                vm.state[QStringLiteral("xml.") + QLatin1String(s)] = v;
        }
        const Value indent = a[0].isObject() ? vm.get(a[0], QStringLiteral("prettyIndent")) : Value();
        if (a[0].isNullish())
            vm.state[QStringLiteral("xml.prettyIndent")] = Value(2);
        else if (indent.isNumeric())
            vm.state[QStringLiteral("xml.prettyIndent")] = indent;
        return Value();
    });
    b.staticMethod(QStringLiteral("$escapeElement"), [](Vm &vm, const Value &, Args a) {
        // An XML node is written as markup, following prettyPrinting; any other value is escaped
        // as text.
        if (auto *x = a[0].as<XMLObject>())
            return Value(xmlString(vm, x, xmlSetting(vm, "prettyPrinting")));
        return Value(escapeText(vm.toString(a[0]), false));
    });
    b.staticMethod(QStringLiteral("$escapeAttribute"), [](Vm &vm, const Value &, Args a) { return Value(escapeText(vm.toString(a[0]), true)); });

    auto method = [&](const char *name, NativeFn f, int len = 0) { b.proto(QLatin1String(name), std::move(f), len); };
    method("toString", [](Vm &vm, const Value &self, Args) {
        // The prototype check comes before thisXml, which would otherwise reject the prototype.
        if (Object *o = self.asObject(); o && o == vm.xmlClass->prototype.get())
            return Value(QString());
        return Value(toStringOf(vm, thisXml(vm, self, "toString")));
    });
    method("toXMLString", [](Vm &vm, const Value &self, Args) {
        return Value(xmlString(vm, thisXml(vm, self, "toXMLString"), xmlSetting(vm, "prettyPrinting")));
    });
    method("valueOf", [](Vm &, const Value &self, Args) { return self; });
    method("toJSON", [](Vm &, const Value &, Args) { return Value(QStringLiteral("XML")); }, 1);
    method("nodeKind", [](Vm &vm, const Value &self, Args) { return Value(nodeKind(thisXml(vm, self, "nodeKind"))); });
    method("localName", [](Vm &vm, const Value &self, Args) {
        XMLObject *x = thisXml(vm, self, "localName");
        // Instructions report their target as their local name.
        return x->kind == XMLObject::Text || x->kind == XMLObject::Comment ? Value::null() : Value(x->local);
    });
    method("name", [](Vm &vm, const Value &self, Args) { return qnameOf(vm, thisXml(vm, self, "name")); });
    method("namespace", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "namespace");
        // With a prefix, the node and then its ancestors are searched, nearest declaration first,
        // and undefined is returned when none matches. Without a prefix, the node's own URI and
        // prefix are returned, or null for text, comment and instruction nodes.
        if (a.size() && !a[0].isUndefined()) {
            const QString prefix = vm.toString(a[0]);
            for (XMLObject *p = x; p; p = p->parent)
                for (const auto &[pre, uri] : p->namespaces)
                    if (pre == prefix)
                        return vm.namespaceValue(vm.intern(Namespace::Public, uri), prefix);
            return Value();
        }
        if (x->kind == XMLObject::Text || x->kind == XMLObject::Comment || x->kind == XMLObject::Instruction)
            return Value::null();
        return vm.namespaceValue(vm.intern(Namespace::Public, x->uri), x->prefix);
    }, 1);
    method("length", [](Vm &, const Value &, Args) { return Value(1); });
    // The list shares the node's children rather than copying them.
    method("children", [](Vm &vm, const Value &self, Args) { return Value(listOf(vm, thisXml(vm, self, "children")->children)); });
    method("child", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "child");
        // A number picks one child by position, with any fraction truncated, so 1.7 selects child
        // 1. An out-of-range number gives an empty list, and any other value is a named property
        // get.
        if (a[0].isNumeric()) {
            const double i = a[0].asNumber();
            return Value(listOf(vm, i >= 0 && i < double(x->children.size()) ? std::vector<Ref<XMLObject>>{x->children[size_t(i)]}
                                                                            : std::vector<Ref<XMLObject>>()));
        }
        return vm.getProperty(Value(x), nameFromValue(vm, a[0]));
    }, 1);
    method("elements", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "elements");
        // Only element children are taken, and "*" or undefined takes all of them.
        const Name n = nameFromValue(vm, a[0]);
        std::vector<Ref<XMLObject>> out;
        for (const auto &c : x->children)
            if (c->kind == XMLObject::Element && (n.anyLocal || matches(c.get(), n)))
                out.push_back(c);
        return Value(listOf(vm, std::move(out)));
    }, 1);
    method("attributes", [](Vm &vm, const Value &self, Args) { return Value(listOf(vm, thisXml(vm, self, "attributes")->attributes)); });
    method("attribute", [](Vm &vm, const Value &self, Args a) {
        Name n = nameFromValue(vm, a[0]);
        // The name is forced to an attribute, so "id" and "@id" select the same attribute.
        n.attr = true;
        return vm.getProperty(Value(thisXml(vm, self, "attribute")), n);
    }, 1);
    auto kindList = [](XMLObject::Kind k) {
        // Children of one kind are returned in document order.
        return [k](Vm &vm, const Value &self, Args) {
            std::vector<Ref<XMLObject>> out;
            for (const auto &c : thisXml(vm, self, "text")->children)
                if (c->kind == k)
                    out.push_back(c);
            return Value(listOf(vm, std::move(out)));
        };
    };
    method("text", kindList(XMLObject::Text));
    method("comments", kindList(XMLObject::Comment));
    method("processingInstructions", [](Vm &vm, const Value &self, Args a) {
        // A missing, undefined or "*" argument matches every instruction; otherwise the target
        // must be equal.
        const QString want = a.size() && !a[0].isUndefined() ? vm.toString(a[0]) : QStringLiteral("*");
        std::vector<Ref<XMLObject>> out;
        for (const auto &c : thisXml(vm, self, "processingInstructions")->children)
            if (c->kind == XMLObject::Instruction && (want == QLatin1String("*") || c->local == want))
                out.push_back(c);
        return Value(listOf(vm, std::move(out)));
    }, 1);
    method("parent", [](Vm &vm, const Value &self, Args) {
        XMLObject *p = thisXml(vm, self, "parent")->parent;
        return p ? Value(p) : Value();
    });
    method("copy", [](Vm &vm, const Value &self, Args) { return Value(deepCopy(vm, thisXml(vm, self, "copy"), nullptr)); });
    method("hasSimpleContent", [](Vm &vm, const Value &self, Args) { return Value(thisXml(vm, self, "hasSimpleContent")->simpleContent()); });
    method("hasComplexContent", [](Vm &vm, const Value &self, Args) {
        XMLObject *x = thisXml(vm, self, "hasComplexContent");
        // Only elements can have complex content.
        return Value(x->kind == XMLObject::Element && !x->simpleContent());
    });
    method("childIndex", [](Vm &vm, const Value &self, Args) {
        XMLObject *x = thisXml(vm, self, "childIndex");
        // An unattached node or an attribute gives -1; otherwise the node's position among its
        // parent's children.
        if (!x->parent || x->kind == XMLObject::Attribute)
            return Value(-1);
        for (size_t i = 0; i < x->parent->children.size(); ++i)
            if (x->parent->children[i].get() == x)
                return Value(int32_t(i));
        return Value(-1);
    });
    method("contains", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "contains");
        auto *o = a[0].as<XMLObject>();
        // True for the same node or for a deep-equal node; any non-XML argument gives false.
        return Value(o && (o == x || deepEquals(o, x)));
    }, 1);
    method("descendants", [](Vm &vm, const Value &self, Args a) {
        // With no argument, every descendant except attributes is returned.
        return thisXml(vm, self, "descendants")->descendants(vm, nameFromValue(vm, a.size() ? a[0] : Value(QStringLiteral("*"))));
    }, 1);
    auto insert = [](Vm &vm, XMLObject *x, size_t at, const Value &v) {
        // Inserting into anything but an element does nothing. Positions past the end append.
        if (x->kind != XMLObject::Element)
            return;
        std::vector<Ref<XMLObject>> nodes = insertable(vm, x, v);
        at = std::min(at, x->children.size());
        x->children.insert(x->children.begin() + qsizetype(at), nodes.begin(), nodes.end());
    };
    method("appendChild", [insert](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "appendChild");
        insert(vm, x, x->children.size(), a[0]);
        return Value(x);
    }, 1);
    method("prependChild", [insert](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "prependChild");
        insert(vm, x, 0, a[0]);
        return Value(x);
    }, 1);
    auto insertBy = [insert](bool after) {
        return [insert, after](Vm &vm, const Value &self, Args a) {
            XMLObject *x = thisXml(vm, self, after ? "insertChildAfter" : "insertChildBefore");
            // A null reference puts insertChildAfter's nodes first and insertChildBefore's last. A
            // one-item list stands for its node. A reference that is not a child returns undefined
            // and inserts nothing.
            if (a[0].isNull()) {
                insert(vm, x, after ? 0 : x->children.size(), a[1]);
                return Value(x);
            }
            auto *ref = a[0].as<XMLObject>();
            if (auto *l = a[0].as<XMLListObject>(); l && l->items.size() == 1)
                ref = l->items[0].get();
            for (size_t i = 0; ref && i < x->children.size(); ++i)
                if (x->children[i].get() == ref) {
                    insert(vm, x, after ? i + 1 : i, a[1]);
                    return Value(x);
                }
            return Value();
        };
    };
    method("insertChildAfter", insertBy(true), 2);
    method("insertChildBefore", insertBy(false), 2);
    method("setChildren", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "setChildren");
        // The old children are detached before the new ones are checked and adopted.
        for (auto &c : x->children)
            c->parent = nullptr;
        x->children = insertable(vm, x, a[0]);
        return Value(x);
    }, 1);
    method("replace", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "replace");
        // A number replaces the child at that position with the new nodes, and an out-of-range
        // number is ignored. Any other first argument is used as a name for an ordinary property
        // set.
        if (a[0].isNumeric()) {
            const double i = a[0].asNumber();
            if (i >= 0 && i < double(x->children.size())) {
                std::vector<Ref<XMLObject>> nodes = insertable(vm, x, a[1]);
                x->children.erase(x->children.begin() + qsizetype(i));
                x->children.insert(x->children.begin() + qsizetype(i), nodes.begin(), nodes.end());
            }
            return Value(x);
        }
        vm.setProperty(Value(x), nameFromValue(vm, a[0]), a[1]);
        return Value(x);
    }, 2);
    method("setName", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "setName");
        // A QName sets the local name and URI and keeps the prefix; any other value sets only the
        // local name.
        if (auto *q = a[0].as<QNameObject>()) {
            x->local = q->local;
            x->uri = q->uri;
        } else {
            x->local = vm.toString(a[0]);
        }
        return Value();
    }, 1);
    method("setLocalName", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "setLocalName");
        x->local = a[0].as<QNameObject>() ? a[0].as<QNameObject>()->local : vm.toString(a[0]);
        return Value();
    }, 1);
    method("setNamespace", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "setNamespace");
        // A Namespace sets both URI and prefix; any other value sets only the URI, from its
        // string.
        if (auto *n = a[0].as<NamespaceObject>()) {
            x->uri = n->uri();
            x->prefix = n->prefix;
        } else {
            x->uri = vm.toString(a[0]);
        }
        return Value();
    }, 1);
    method("addNamespace", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "addNamespace");
        // Only Namespace objects are added, appended with no duplicate check.
        if (auto *n = a[0].as<NamespaceObject>())
            x->namespaces.emplace_back(n->prefix, n->uri());
        return Value(x);
    }, 1);
    method("removeNamespace", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "removeNamespace");
        // Every declaration with that URI is removed, whatever its prefix.
        if (auto *n = a[0].as<NamespaceObject>())
            std::erase_if(x->namespaces, [&](const auto &p) { return p.second == n->uri(); });
        return Value(x);
    }, 1);
    auto declared = [](bool inScope) {
        return [inScope](Vm &vm, const Value &self, Args) {
            XMLObject *x = thisXml(vm, self, inScope ? "inScopeNamespaces" : "namespaceDeclarations");
            std::vector<Value> out;
            QStringList seen;
            // inScopeNamespaces walks up through the ancestors, and the nearest declaration of
            // each prefix wins. The public namespace is added when no default is declared.
            // namespaceDeclarations looks at this node alone.
            for (XMLObject *p = x; p; p = inScope ? p->parent : nullptr)
                for (const auto &[prefix, uri] : p->namespaces)
                    if (!seen.contains(prefix)) {
                        seen << prefix;
                        out.push_back(vm.namespaceValue(vm.intern(Namespace::Public, uri), prefix));
                    }
            if (inScope && !seen.contains(QString()))
                out.push_back(vm.namespaceValue(vm.publicNs()));
            return Value(vm.newArray(std::move(out)));
        };
    };
    method("inScopeNamespaces", declared(true));
    method("namespaceDeclarations", declared(false));
    method("normalize", [](Vm &vm, const Value &self, Args) {
        XMLObject *x = thisXml(vm, self, "normalize");
        std::vector<Ref<XMLObject>> merged;
        for (auto &c : x->children) {
            // Adjacent text children are merged into the first of them, changing that node. Only
            // direct children are merged. Empty text that follows text is absorbed, so "a", "",
            // "b" become one node "ab".
            if (c->kind == XMLObject::Text && !merged.empty() && merged.back()->kind == XMLObject::Text) {
                merged.back()->text += c->text;
                continue;
            }
            if (c->kind == XMLObject::Text && c->text.isEmpty())
                continue;
            merged.push_back(c);
        }
        x->children = merged;
        return Value(x);
    });
    method("hasOwnProperty", [](Vm &vm, const Value &self, Args a) {
        XMLObject *x = thisXml(vm, self, "hasOwnProperty");
        return Value(x->hasDynamic(vm, nameFromValue(vm, a[0])));
    }, 1);
    // Only "0" is enumerable on a single node.
    method("propertyIsEnumerable", [](Vm &vm, const Value &self, Args a) { return Value(vm.toString(a[0]) == QLatin1String("0")); }, 1);
    method("$equals", [](Vm &vm, const Value &self, Args a) {
        auto *x = self.as<XMLObject>();
        if (auto *l = self.as<XMLListObject>(); l && l->items.size() == 1)
            x = l->items[0].get();
        // A list receiver that is not one item long equals an XMLList argument only item by item,
        // using deepEquals. An empty list also equals undefined.
        if (!x) {
            auto *l = self.as<XMLListObject>();
            if (auto *ol = a[0].as<XMLListObject>()) {
                if (!l || l->items.size() != ol->items.size())
                    return Value(false);
                for (size_t i = 0; i < l->items.size(); ++i)
                    if (!deepEquals(l->items[i].get(), ol->items[i].get()))
                        return Value(false);
                return Value(true);
            }
            return Value(l && l->items.empty() && a[0].isUndefined());
        }
        const XMLObject *other = a[0].as<XMLObject>();
        if (auto *ol = a[0].as<XMLListObject>(); ol && ol->items.size() == 1)
            other = ol->items[0].get();
        if (other)
            return Value(x->simpleContent() && other->simpleContent() ? toStringOf(vm, x) == toStringOf(vm, other) : deepEquals(x, other));
        if (a[0].isNullish())
            return Value(false);
        // Non-XML values compare loosely with the node's string value, so <a>5</a> equals 5.
        return Value(vm.looseEquals(Value(toStringOf(vm, x)), a[0]));
    }, 1);
    method("$concat", [](Vm &vm, const Value &self, Args a) {
        // Both sides are flattened to nodes, with non-XML values becoming text nodes, and the
        // result shares those nodes.
        std::vector<Ref<XMLObject>> items = nodesFrom(vm, self);
        const std::vector<Ref<XMLObject>> more = nodesFrom(vm, a[0]);
        items.insert(items.end(), more.begin(), more.end());
        return Value(listOf(vm, std::move(items)));
    }, 1);
    b.done();
    // XML.prototype itself writes as nothing.
}

} // namespace

// installXml is registered under the name XML.
AVM2_REGISTER("XML", installXml);

} // namespace orv::flash::avm2
