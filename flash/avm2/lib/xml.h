#pragma once
// E4X: XML nodes and lists, shared by the XML and XMLList classes.
#include "flash/avm2/builtins.h"

namespace orv::flash::avm2 {

class XMLObject;

class XMLListObject : public Object {
public:
    std::vector<Ref<XMLObject>> items;
    // Where an assignment to an empty list puts the new node.
    Ref<XMLObject> target;
    QString targetLocal, targetUri;
    bool targetAttr = false;

    bool getDynamic(Vm &vm, const Name &n, Value &out) override;
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    bool hasDynamic(Vm &vm, const Name &n) override;
    bool deleteDynamic(Vm &vm, const Name &n) override;
    bool callDynamic(Vm &vm, const Name &n, Args a, Value &out) override;
    bool indexGet(Vm &vm, uint32_t i, Value &out) override;
    bool indexSet(Vm &vm, uint32_t i, const Value &v) override;
    Value descendants(Vm &vm, const Name &n) override;
    int nextIndex(Vm &vm, int index) override;
    Value nextName(Vm &vm, int index) override;
    Value nextValue(Vm &vm, int index) override;
};

class XMLObject : public Object {
public:
    enum Kind { Element, Text, Attribute, Comment, Instruction };
    Kind kind = Element;
    QString uri, local, prefix; // the name (elements, attributes, PIs)
    bool hasPrefix = false;
    QString text;               // text, attribute values, comments, PI data
    std::vector<Ref<XMLObject>> attributes, children;
    std::vector<std::pair<QString, QString>> namespaces; // declared here: prefix, uri
    XMLObject *parent = nullptr;

    ~XMLObject() override;
    bool getDynamic(Vm &vm, const Name &n, Value &out) override;
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    bool hasDynamic(Vm &vm, const Name &n) override;
    bool deleteDynamic(Vm &vm, const Name &n) override;
    bool callDynamic(Vm &vm, const Name &n, Args a, Value &out) override;
    bool indexGet(Vm &vm, uint32_t i, Value &out) override;
    Value descendants(Vm &vm, const Name &n) override;
    int nextIndex(Vm &vm, int index) override;
    Value nextName(Vm &vm, int index) override;
    Value nextValue(Vm &vm, int index) override;

    bool simpleContent() const;
};

// Building and writing.
Ref<XMLObject> newXml(Vm &vm, XMLObject::Kind kind);
Ref<XMLListObject> newXmlList(Vm &vm);
// Nodes from text: one for XML (an error unless exactly one), any number
// for XMLList.
std::vector<Ref<XMLObject>> parseXml(Vm &vm, const QString &text, bool list);
QString xmlString(Vm &vm, const XMLObject *x, bool pretty);
QString toStringOf(Vm &vm, const XMLObject *x);
Ref<XMLObject> deepCopy(Vm &vm, const XMLObject *x, XMLObject *parent);
// Does a node match a name (local and namespace, wildcards)?
bool matches(const XMLObject *x, const Name &n);
// An unqualified element name stands for the default XML namespace when one
// is set.
Name withDefaultNamespace(Vm &vm, const Name &n);
// A value as XML nodes to insert (XML, XMLList, or text).
std::vector<Ref<XMLObject>> nodesFrom(Vm &vm, const Value &v);
QString escapeText(const QString &s, bool attribute);
// The XML settings (ignoreWhitespace...), kept with the machine.
bool xmlSetting(Vm &vm, const char *name);
int xmlIndent(Vm &vm);

} // namespace orv::flash::avm2
