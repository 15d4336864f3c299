// XMLList: an ordered list of XML nodes, read and written through its
// items.
#include "flash/avm2/lib/xml.h"

namespace orv::flash::avm2 {

namespace {

// Wraps an already-built vector of node references in a fresh XMLList. The references are moved in
// as they are, so the list shares its nodes with any parent they have.
Ref<XMLListObject> listOf(Vm &vm, std::vector<Ref<XMLObject>> items)
{
    Ref<XMLListObject> l = newXmlList(vm);
    l->items = std::move(items);
    return l;
}

// Resolves the receiver of an XMLList.prototype method. Any other receiver goes to incompatible
// with the qualified method name, e.g. "XMLList.prototype.copy".
XMLListObject *thisList(Vm &vm, const Value &self, const char *method)
{
    if (auto *l = self.as<XMLListObject>())
        return l;
    incompatible(vm, (QStringLiteral("XMLList.prototype.") + QLatin1String(method)).toLatin1().constData());
}

// A one-item list defers to that item's own simple-content test. Otherwise the list is simple when
// no item is an element, so an empty list, or one holding only text, comments or attributes,
// counts as simple.
bool simple(const XMLListObject *l)
{
    if (l->items.size() == 1)
        return l->items[0]->simpleContent();
    for (const auto &x : l->items)
        if (x->kind == XMLObject::Element)
            return false;
    return true;
}

// With xmlForm false and simple content, the items' string values are concatenated with no
// separator, and comments and processing instructions are skipped. Otherwise each item is
// serialised with the current prettyPrinting setting and the pieces are joined by newlines, so two
// <a/> items give "<a/>\n<a/>".
QString listText(Vm &vm, const XMLListObject *l, bool xmlForm)
{
    if (!xmlForm && simple(l)) {
        QString out;
        for (const auto &x : l->items)
            if (x->kind != XMLObject::Comment && x->kind != XMLObject::Instruction)
                out += toStringOf(vm, x.get());
        return out;
    }
    QStringList parts;
    for (const auto &x : l->items)
        parts << xmlString(vm, x.get(), xmlSetting(vm, "prettyPrinting"));
    return parts.join(QLatin1Char('\n'));
}

// Each item's answer to a node method, concatenated.
Value gather(Vm &vm, const Value &self, const char *method, Args a)
{
    // Calls the same-named method on each item with the original arguments, looked up through a
    // wildcard-namespace name. Every result is flattened with nodesFrom, keeping item order.
    XMLListObject *l = thisList(vm, self, method);
    std::vector<Ref<XMLObject>> out;
    for (const auto &x : l->items) {
        const Value r = vm.callProperty(Value(x), Name::publicName(QLatin1String(method)), a);
        for (const auto &n : nodesFrom(vm, r))
            out.push_back(n);
    }
    return Value(listOf(vm, std::move(out)));
}

// Calling and constructing both convert this way. A list argument is shallow-copied into a new
// list, and a single node becomes a one-item list. No argument, or a nullish one, gives an empty
// list. Anything else is parsed as XML text.
Value makeList(Vm &vm, Args a)
{
    const Value v = a.size() ? a[0] : Value();
    if (auto *l = v.as<XMLListObject>())
        return Value(listOf(vm, l->items));
    if (auto *x = v.as<XMLObject>())
        return Value(listOf(vm, {Ref<XMLObject>(x)}));
    if (v.isNullish())
        return Value(newXmlList(vm));
    // The parsed top-level nodes are detached from any parent that parsing gave them, so they
    // stand alone in the new list.
    std::vector<Ref<XMLObject>> nodes = parseXml(vm, vm.toString(v), true);
    for (auto &n : nodes)
        n->parent = nullptr;
    return Value(listOf(vm, std::move(nodes)));
}

void installXmlList(Vm &vm)
{
    // The XML class is looked up before XMLList is built. $equals and $concat below reach through
    // vm.xmlClass's prototype.
    vm.classByName(QStringLiteral("XML"));
    ClassBuilder b(vm, QStringLiteral("XMLList"));
    b.instances<XMLListObject>().final();
    // Stored before any method is added, because toString compares its receiver against this
    // class's prototype.
    vm.xmlListClass = b.cls();
    // When XMLList is called as a function, an XMLList argument is returned unchanged.
    // Construction always builds a new list.
    b.call([](Vm &vm, Class *, Args a) {
        if (a.size() && a[0].as<XMLListObject>())
            return a[0];
        return makeList(vm, a);
    });
    b.cls()->constructFn = [](Vm &vm, Class *, Args a) { return makeList(vm, a); };
    b.constant(QStringLiteral("length"), Value(1));
    auto method = [&](const char *name, NativeFn f, int len = 0) { b.proto(QLatin1String(name), std::move(f), len); };
    // length is a method on XMLList, not a property, and returns the item count.
    method("length", [](Vm &vm, const Value &self, Args) { return Value(int32_t(thisList(vm, self, "length")->items.size())); });
    method("toString", [](Vm &vm, const Value &self, Args) {
        // The prototype object itself is not an XMLList, so it answers an empty string here
        // instead of failing the receiver check.
        if (Object *o = self.asObject(); o && o == vm.xmlListClass->prototype.get())
            return Value(QString());
        return Value(listText(vm, thisList(vm, self, "toString"), false));
    });
    method("toXMLString", [](Vm &vm, const Value &self, Args) { return Value(listText(vm, thisList(vm, self, "toXMLString"), true)); });
    method("valueOf", [](Vm &, const Value &self, Args) { return self; });
    method("toJSON", [](Vm &, const Value &, Args) { return Value(QStringLiteral("XMLList")); }, 1);
    method("hasSimpleContent", [](Vm &vm, const Value &self, Args) { return Value(simple(thisList(vm, self, "hasSimpleContent"))); });
    method("hasComplexContent", [](Vm &vm, const Value &self, Args) { return Value(!simple(thisList(vm, self, "hasComplexContent"))); });
    method("copy", [](Vm &vm, const Value &self, Args) {
        std::vector<Ref<XMLObject>> out;
        for (const auto &x : thisList(vm, self, "copy")->items)
            out.push_back(deepCopy(vm, x.get(), nullptr));
        return Value(listOf(vm, std::move(out)));
    });
    // Answers the one parent shared by every item. It gives the default value if any item has no
    // parent, if two items differ, or if the list is empty, because p then stays null.
    method("parent", [](Vm &vm, const Value &self, Args) {
        XMLListObject *l = thisList(vm, self, "parent");
        XMLObject *p = nullptr;
        for (const auto &x : l->items) {
            if (!x->parent || (p && x->parent != p))
                return Value();
            p = x->parent;
        }
        return p ? Value(p) : Value();
    });
    // True as soon as any item's $equals with the argument is truthy. An empty list gives false.
    method("contains", [](Vm &vm, const Value &self, Args a) {
        for (const auto &x : thisList(vm, self, "contains")->items)
            if (toBoolean(vm.callMethod(Value(x), QStringLiteral("$equals"), a)))
                return Value(true);
        return Value(false);
    }, 1);
    method("normalize", [](Vm &vm, const Value &self, Args) {
        for (const auto &x : thisList(vm, self, "normalize")->items)
            vm.callMethod(Value(x), QStringLiteral("normalize"));
        return self;
    });
    // Goes through hasDynamic: "0" is true on a non-empty list, and other names are true when any
    // item has them.
    method("hasOwnProperty", [](Vm &vm, const Value &self, Args a) {
        XMLListObject *l = thisList(vm, self, "hasOwnProperty");
        Name n = Name::publicName(vm.toString(a[0]));
        return Value(l->hasDynamic(vm, n));
    }, 1);
    // Only integral positions inside the list are enumerable: on a two-item list, 1 is true while
    // 1.5 and 2 are false.
    method("propertyIsEnumerable", [](Vm &vm, const Value &self, Args a) {
        XMLListObject *l = thisList(vm, self, "propertyIsEnumerable");
        const double i = vm.toNumber(a[0]);
        return Value(i >= 0 && i < double(l->items.size()) && i == std::trunc(i));
    }, 1);
    // Each lambda captures its own method name and forwards to gather, so list.child("b")
    // concatenates child("b") of every item.
    for (const char *m : {"children", "child", "elements", "attributes", "attribute", "text", "comments", "processingInstructions", "descendants"}) {
        const char *name = m;
        method(m, [name](Vm &vm, const Value &self, Args a) { return gather(vm, self, name, a); }, 1);
    }
    // $equals and $concat reuse the XML prototype's functions, called with the list as receiver.
    method("$equals", [](Vm &vm, const Value &self, Args a) {
        return vm.call(vm.get(Value(vm.xmlClass->prototype.get()), QStringLiteral("$equals")), self, a);
    }, 1);
    method("$concat", [](Vm &vm, const Value &self, Args a) {
        return vm.call(vm.get(Value(vm.xmlClass->prototype.get()), QStringLiteral("$concat")), self, a);
    }, 1);
    b.done();
}

} // namespace

bool XMLListObject::getDynamic(Vm &vm, const Name &n, Value &out)
{
    uint32_t i;
    // A non-attribute index name reads that single item and fails past the end. Any other name is
    // looked up on every item, and the list-valued answers are flattened into one new list.
    if (!n.attr && n.index(&i)) {
        if (i >= items.size())
            return false;
        out = Value(items[i]);
        return true;
    }
    std::vector<Ref<XMLObject>> found;
    for (const auto &x : items) {
        Value part;
        // Answers from an item that are not lists are dropped.
        x->getDynamic(vm, n, part);
        if (auto *l = part.as<XMLListObject>())
            found.insert(found.end(), l->items.begin(), l->items.end());
    }
    Ref<XMLListObject> l = listOf(vm, std::move(found));
    // With exactly one item, the result records that item and the name as its target. A later
    // assignment into the empty result can then create the missing child or attribute there. For
    // example, x.b on a one-item list without <b> gives an empty list targeting that item with
    // local "b".
    if (items.size() == 1) {
        l->target = items[0];
        l->targetLocal = n.local;
        l->targetUri = n.ns ? n.ns->uri : QString();
        l->targetAttr = n.attr;
    }
    out = Value(l);
    return true;
}

bool XMLListObject::hasDynamic(Vm &vm, const Name &n)
{
    uint32_t i;
    // Index names test bounds only; other names are true when any item has them.
    if (!n.attr && n.index(&i))
        return i < items.size();
    for (const auto &x : items)
        if (x->hasDynamic(vm, n))
            return true;
    return false;
}

bool XMLListObject::indexGet(Vm &, uint32_t i, Value &out)
{
    // Out of range gives the default value, yet still reports the lookup as handled.
    out = i < items.size() ? Value(items[i]) : Value();
    return true;
}

bool XMLListObject::indexSet(Vm &vm, uint32_t i, const Value &v)
{
    if (i < items.size()) {
        XMLObject *old = items[i].get();
        std::vector<Ref<XMLObject>> nodes = nodesFrom(vm, v);
        // A non-node value assigned over an element item replaces that element's children through
        // setChildren, and the element itself stays in place.
        if (auto *x = v.as<XMLObject>(); !x && !v.as<XMLListObject>() && old->kind == XMLObject::Element) {
            vm.callMethod(Value(old), QStringLiteral("setChildren"), Args(const_cast<Value *>(&v), 1));
            return true;
        }
        // The old node is swapped for the new nodes at the same child position in its parent,
        // which then becomes their parent. If the old node is not among the children, the parent
        // is left as it was.
        if (XMLObject *p = old->parent) {
            for (size_t k = 0; k < p->children.size(); ++k)
                if (p->children[k].get() == old) {
                    p->children.erase(p->children.begin() + qsizetype(k));
                    for (auto &nd : nodes)
                        nd->parent = p;
                    p->children.insert(p->children.begin() + qsizetype(k), nodes.begin(), nodes.end());
                    break;
                }
        }
        // The list gets the same splice, so replacing item 1 of [a,b,c] with a two-node list gives
        // [a,x,y,c].
        items.erase(items.begin() + qsizetype(i));
        items.insert(items.begin() + qsizetype(i), nodes.begin(), nodes.end());
        return true;
    }
    // Past the end: appended (to the target too, when there is one).
    std::vector<Ref<XMLObject>> nodes = nodesFrom(vm, v);
    // This branch applies past the end, on a list with a target, for a non-node value. A new
    // attribute or element named by the target is created under the target item, holding the
    // value's string form, and appended to the list. For example, assigning "hi" at index 0 of an
    // empty list targeting local "b" adds <b>hi</b> to the target's children.
    if (target && !v.as<XMLObject>() && !v.as<XMLListObject>()) {
        Name n;
        n.local = targetLocal;
        n.attr = targetAttr;
        n.anyNs = targetUri.isEmpty();
        if (!targetUri.isEmpty())
            n.ns = vm.intern(Namespace::Public, targetUri);
        Ref<XMLObject> e = newXml(vm, targetAttr ? XMLObject::Attribute : XMLObject::Element);
        e->local = targetLocal;
        e->uri = targetUri;
        if (targetAttr) {
            e->text = vm.toString(v);
            e->parent = target.get();
            target->attributes.push_back(e);
        } else {
            Ref<XMLObject> t = newXml(vm, XMLObject::Text);
            t->text = vm.toString(v);
            t->parent = e.get();
            e->children.push_back(t);
            e->parent = target.get();
            target->children.push_back(e);
        }
        items.push_back(e);
        return true;
    }
    // Otherwise the value's nodes are appended to the list only, with no parent linking.
    if (items.size() < 100000000)
        items.insert(items.end(), nodes.begin(), nodes.end());
    return true;
}

bool XMLListObject::setDynamic(Vm &vm, const Name &n, const Value &v)
{
    uint32_t i;
    // Index names go to indexSet, and a one-item list forwards the assignment to its item. An
    // empty list with a target first creates an element named by the target under it, then assigns
    // on that element. Every other case throws.
    if (!n.attr && n.index(&i))
        return indexSet(vm, i, v);
    if (items.size() == 1)
        return items[0]->setDynamic(vm, n, v);
    if (items.empty() && target) {
        Value made;
        target->getDynamic(vm, Name::publicName(targetLocal), made);
        Ref<XMLObject> e = newXml(vm, XMLObject::Element);
        e->local = targetLocal;
        e->uri = targetUri;
        e->parent = target.get();
        target->children.push_back(e);
        items.push_back(e);
        return e->setDynamic(vm, n, v);
    }
    vm.throwError(QStringLiteral("TypeError"), 1089);
}

bool XMLListObject::deleteDynamic(Vm &vm, const Name &n)
{
    uint32_t i;
    // An in-range index delete removes the item from the list and from its parent's attribute or
    // child list, then clears its parent. An out-of-range index changes nothing but still reports
    // true.
    if (!n.attr && n.index(&i)) {
        if (i < items.size()) {
            XMLObject *x = items[i].get();
            if (XMLObject *p = x->parent) {
                auto &list = x->kind == XMLObject::Attribute ? p->attributes : p->children;
                list.erase(std::remove_if(list.begin(), list.end(), [x](const Ref<XMLObject> &c) { return c.get() == x; }), list.end());
                x->parent = nullptr;
            }
            items.erase(items.begin() + qsizetype(i));
        }
        return true;
    }
    // Non-index names are deleted from every item.
    for (const auto &x : items)
        x->deleteDynamic(vm, n);
    return true;
}

bool XMLListObject::callDynamic(Vm &vm, const Name &n, Args a, Value &out)
{
    Value fn;
    // Callable functions on the prototype chain win and run with the list as receiver. Otherwise a
    // one-item list forwards the call to its item, and any other list reports not found.
    if (!n.attr && vm.protoLookup(proto.get(), n.local, fn) && fn.isObject() && fn.asObject()->isCallable()) {
        out = vm.call(fn, Value(this), a);
        return true;
    }
    if (items.size() == 1)
        return items[0]->callDynamic(vm, n, a, out);
    return false;
}

Value XMLListObject::descendants(Vm &vm, const Name &n)
{
    std::vector<Ref<XMLObject>> out;
    for (const auto &x : items) {
        const Value found = x->descendants(vm, n);
        if (auto *l = found.as<XMLListObject>())
            out.insert(out.end(), l->items.begin(), l->items.end());
    }
    return Value(listOf(vm, std::move(out)));
}

int XMLListObject::nextIndex(Vm &, int index)
{
    // Enumeration cursors are 1-based: cursor k+1 stands for item k and 0 ends, so a two-item list
    // yields 1, 2, then 0.
    return index < int(items.size()) ? index + 1 : 0;
}

Value XMLListObject::nextName(Vm &, int index)
{
    // Names are the 0-based item positions.
    return index >= 1 && index <= int(items.size()) ? Value(index - 1) : Value();
}

Value XMLListObject::nextValue(Vm &, int index)
{
    return index >= 1 && index <= int(items.size()) ? Value(items[size_t(index - 1)]) : Value();
}

AVM2_REGISTER("XMLList", installXmlList);

} // namespace orv::flash::avm2
