// XMLNode and XML: a document tree of element and text nodes, the
// player's parser (with its status codes) and its way of writing a tree.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <QFile>
#include <QFileInfo>

namespace orv::flash::avm1 {

void defineDataLoading(Interpreter &in, const ObjectPtr &proto);

namespace {

// The two node kinds scripts see through nodeType; every check here tests only for Element, so any
// other type number is handled as a text node.
enum NodeType { Element = 1, Text = 3 };

// Host data of one XML node object: children are held by strong pointers and the parent only by a
// weak one, so a tree holds no ownership cycle through its parent links.
struct XmlNode : HostData {
    int type = Element;
    // Only one of the two is in use: name for element nodes, value for any other type.
    Value name, value; // nodeName (elements), nodeValue (text)
    // A plain script object whose own properties are the attributes; the attributes setter may
    // swap it for any object a script gives.
    ObjectPtr attributes;
    // The real list of children; every edit of it must be followed by refreshChildNodes, or
    // scripts keep reading the old childNodes array.
    std::vector<ObjectPtr> children;
    std::weak_ptr<Object> parent;
    ObjectPtr childNodes; // the array scripts see, made again on every change
    // Hands f every object this node holds strongly; the parent is left out because it is only a
    // weak link.
    void visit(const std::function<void(const ObjectPtr &)> &f) const override
    {
        f(attributes);
        f(childNodes);
        for (const ObjectPtr &c : children)
            f(c);
    }
};

// Any value that is not an object gives null; for objects the answer is whatever hostAs yields for
// XmlNode.
XmlNode *nodeOf(const Value &v)
{
    return v.type == Value::Obj ? v.o->hostAs<XmlNode>() : nullptr;
}

// A null pointer gives null without touching hostAs.
XmlNode *nodeOf(const ObjectPtr &o)
{
    return o ? o->hostAs<XmlNode>() : nullptr;
}

// Rebuilds childNodes in place rather than making a new array, so an array a script already holds
// follows the change. With 5 old entries and 3 children, indices 0 to 4 are removed, 0 to 2 are
// set, and the length becomes 3.
void refreshChildNodes(Interpreter &in, XmlNode *n)
{
    // The array is made lazily on first use, which is why every node constructor calls this once.
    if (!n->childNodes)
        n->childNodes = in.newArray();
    std::vector<Value> items;
    for (const ObjectPtr &c : n->children)
        items.push_back(Value(c));
    const ObjectPtr a = n->childNodes;
    const double old = in.lengthOf(a);
    // Every old index is removed first so no stale entry stays above the new length.
    for (double i = 0; i < old; ++i)
        in.remove(a, QString::number(qint64(i)));
    for (size_t i = 0; i < items.size(); ++i)
        in.set(a, QString::number(i), items[i]);
    in.setLength(a, double(items.size()));
}

// A node object of the XMLNode class (or of the document's own class).
ObjectPtr makeNode(Interpreter &in, int type, const Value &nameOrValue, const ObjectPtr &proto = nullptr)
{
    // Without a prototype the node gets the one registered as XMLNode; cloneNode passes the
    // source's own prototype so a copy keeps its class.
    ObjectPtr o = in.newObject(proto ? proto : in.proto(QStringLiteral("XMLNode")));
    auto n = std::make_shared<XmlNode>();
    n->type = type;
    if (type == Element)
        n->name = nameOrValue;
    else
        n->value = nameOrValue;
    // Each node gets its own empty attributes object; nothing shares it.
    n->attributes = in.newObject();
    o->host = n;
    refreshChildNodes(in, n.get());
    return o;
}

// Takes a node out of its parent's children and refreshes the parent's array; a value that is not
// a node does nothing, and a node with no live parent only has its link cleared.
void detach(Interpreter &in, const ObjectPtr &child)
{
    XmlNode *c = nodeOf(child);
    if (!c)
        return;
    if (ObjectPtr p = c->parent.lock())
        if (XmlNode *pn = nodeOf(p)) {
            // Erase-remove drops every occurrence of the child, not just the first.
            pn->children.erase(std::remove(pn->children.begin(), pn->children.end(), child), pn->children.end());
            refreshChildNodes(in, pn);
        }
    c->parent.reset();
}

// True when maybe is node itself or any node up its parent chain. Appending A under its grandchild
// G walks G, its parent, then A, and answers true, which keeps trees free of cycles.
bool isAncestor(const ObjectPtr &maybe, const ObjectPtr &node)
{
    for (ObjectPtr p = node; p;) {
        if (p == maybe)
            return true;
        XmlNode *n = nodeOf(p);
        p = n ? n->parent.lock() : nullptr;
    }
    return false;
}

// Replaces the five markup characters with their entity names; used for both text nodes and
// attribute values, so quotes are escaped in text too.
QString escapeText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// Writes a node and its subtree into out. Beyond depth 256 the rest is skipped without notice, so
// very deep trees come out cut short.
void write(Interpreter &in, const ObjectPtr &node, QString &out, int depth = 0)
{
    XmlNode *n = nodeOf(node);
    if (!n || depth > 256)
        return;
    // Any non-element node is written as its escaped value only.
    if (n->type != Element) {
        out += escapeText(in.toString(n->value));
        return;
    }
    // A null or undefined name, as the document node has, writes no tag of its own, only its
    // children.
    const bool named = !n->name.isNullish();
    if (named) {
        out += QLatin1Char('<') + in.toString(n->name);
        const QStringList keys = in.enumerate(n->attributes);
        // Attributes come out in the reverse of enumerate's order.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            out += QLatin1Char(' ') + *it + QStringLiteral("=\"") + escapeText(in.toString(in.get(n->attributes, *it))) + QLatin1Char('"');
        // An element with no children is written self-closed with a space, e.g. element a with x=1
        // gives <a x="1" />.
        if (n->children.empty()) {
            out += QStringLiteral(" />");
            return;
        }
        out += QLatin1Char('>');
    }
    for (const ObjectPtr &c : n->children)
        write(in, c, out, depth + 1);
    if (named)
        out += QStringLiteral("</") + in.toString(n->name) + QLatin1Char('>');
}

// Entities of text and attribute values: the five names and numbers.
QString decodeEntities(const QString &s)
{
    // Text without an ampersand comes back unchanged, skipping the scan.
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        // No semicolon, or one more than 10 characters on, leaves the ampersand as literal text.
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        const QString e = s.mid(i + 1, semi - i - 1);
        QString r;
        if (e == QLatin1String("lt")) r = QStringLiteral("<");
        else if (e == QLatin1String("gt")) r = QStringLiteral(">");
        else if (e == QLatin1String("amp")) r = QStringLiteral("&");
        else if (e == QLatin1String("quot")) r = QStringLiteral("\"");
        else if (e == QLatin1String("apos")) r = QStringLiteral("'");
        else if (e == QLatin1String("nbsp")) r = QString(QChar(0xA0));
        else if (e.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // #x gives a hex number and # a decimal one, so #x41 and #65 give the same character.
            const uint v = e.startsWith(QLatin1String("#x")) ? e.mid(2).toUInt(&ok, 16) : e.mid(1).toUInt(&ok, 10);
            // Numbers that fail to parse, or are past 0x10FFFF, leave r null, so the entity stays
            // as written.
            if (ok && v < 0x110000)
                r = QString::fromUcs4(reinterpret_cast<const char32_t *>(&v), 1);
        }
        // An unknown entity keeps its ampersand, and the scan resumes after it, so the rest of the
        // entity is copied as plain text.
        if (r.isNull()) {
            out += s[i];
            continue;
        }
        out += r;
        // Moves to the semicolon; the loop's increment then steps past it.
        i = semi;
    }
    return out;
}

// Parses text into the document node; answers the player's status code.
int parse(Interpreter &in, const ObjectPtr &doc, const QString &text, bool ignoreWhite, QString *xmlDecl, QString *docType)
{
    // Status codes here: 0 means fine, -2 CDATA unclosed, -3 a <? unclosed, -4 a <! unclosed, -5
    // comment unclosed, -6 malformed tag, -8 attribute quote unclosed, -9 mismatched or unclosed
    // element, -10 end tag with nothing open.
    XmlNode *root = nodeOf(doc);
    // Stack of open elements with the document at the bottom; its top is where new nodes go.
    std::vector<ObjectPtr> open{doc};
    // Links a node under the current open element; childNodes is not refreshed here but when that
    // element closes or parsing stops.
    auto add = [&](const ObjectPtr &node) {
        XmlNode *parent = nodeOf(open.back());
        nodeOf(node)->parent = open.back();
        parent->children.push_back(node);
    };
    // An empty string also counts as blank.
    auto blank = [](const QString &t) {
        for (const QChar c : t)
            if (!c.isSpace())
                return false;
        return true;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    int status = 0;
    // The loop stops at the first nonzero status, so only the first error is reported.
    while (i < n && status == 0) {
        // A text run reaches the next '<' or the end of input; entities are decoded, and with
        // ignoreWhite a run of only whitespace makes no node.
        if (text[i] != QLatin1Char('<')) {
            const qsizetype end = text.indexOf(QLatin1Char('<'), i);
            const QString t = text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? n : end;
            if (!(ignoreWhite && blank(t)))
                add(makeNode(in, Text, Value(decodeEntities(t))));
            continue;
        }
        // Comments are skipped and make no node.
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                status = -5;
            else
                i = end + 3;
            continue;
        }
        if (text.mid(i, 9) == QLatin1String("<![CDATA[")) {
            const qsizetype end = text.indexOf(QLatin1String("]]>"), i + 9);
            if (end < 0) {
                status = -2;
                continue;
            }
            // CDATA content is kept raw, without entity decoding, and is kept even when blank and
            // ignoreWhite is on.
            add(makeNode(in, Text, Value(text.mid(i + 9, end - i - 9))));
            i = end + 3;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("<?")) {
            const qsizetype end = text.indexOf(QLatin1String("?>"), i + 2);
            if (end < 0) {
                status = -3;
                continue;
            }
            *xmlDecl += text.mid(i, end + 2 - i);
            i = end + 2;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("<!")) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i + 2);
            if (end < 0) {
                status = -4;
                continue;
            }
            *docType = text.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("</")) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i + 2);
            if (end < 0) {
                status = -6;
                continue;
            }
            // End tag names are trimmed, so </a > matches an open a.
            const QString name = text.mid(i + 2, end - i - 2).trimmed();
            // Only the document is open, so there is nothing this end tag could close.
            if (open.size() <= 1) {
                status = -10;
                continue;
            }
            if (in.toString(nodeOf(open.back())->name) != name) {
                status = -9;
                continue;
            }
            // The closing element's childNodes is filled in before it leaves the stack.
            refreshChildNodes(in, nodeOf(open.back()));
            open.pop_back();
            i = end + 1;
            continue;
        }
        // A start tag: name, attributes, and "/>" or ">".
        qsizetype k = i + 1;
        // The tag name ends at whitespace, '>' or '/', so <a/> gives name a.
        while (k < n && !text[k].isSpace() && text[k] != QLatin1Char('>') && text[k] != QLatin1Char('/'))
            ++k;
        const QString name = text.mid(i + 1, k - i - 1);
        // Input such as <> or < a> leaves the name empty.
        if (name.isEmpty()) {
            status = -6;
            continue;
        }
        // The element is built before its attributes are read; if they fail it is dropped and
        // never joins the tree.
        ObjectPtr element = makeNode(in, Element, Value(name));
        XmlNode *e = nodeOf(element);
        bool closed = false, done = false;
        while (k < n && status == 0 && !done) {
            while (k < n && text[k].isSpace())
                ++k;
            if (k >= n)
                break;
            if (text[k] == QLatin1Char('>')) {
                ++k;
                done = true;
            } else if (text[k] == QLatin1Char('/')) {
                // A '/' is only valid right before '>'; anything else is a malformed tag.
                if (k + 1 < n && text[k + 1] == QLatin1Char('>')) {
                    k += 2;
                    done = closed = true;
                } else
                    status = -6;
            } else {
                qsizetype a = k;
                // An attribute name stops at '=', whitespace or '>', so a bare name such as in <a
                // b> reaches the '=' check and fails there.
                while (a < n && text[a] != QLatin1Char('=') && !text[a].isSpace() && text[a] != QLatin1Char('>'))
                    ++a;
                const QString attr = text.mid(k, a - k);
                while (a < n && text[a].isSpace())
                    ++a;
                if (a >= n || text[a] != QLatin1Char('=')) {
                    status = -6;
                    break;
                }
                ++a;
                while (a < n && text[a].isSpace())
                    ++a;
                if (a >= n || (text[a] != QLatin1Char('"') && text[a] != QLatin1Char('\''))) {
                    status = -6;
                    break;
                }
                const QChar quote = text[a];
                // The value ends at the next matching quote, so the other quote kind may appear
                // inside it.
                const qsizetype close = text.indexOf(quote, a + 1);
                if (close < 0) {
                    status = -8;
                    break;
                }
                // The first of two attributes of one name stays.
                if (!in.hasOwn(e->attributes, attr))
                    in.set(e->attributes, attr, Value(decodeEntities(text.mid(a + 1, close - a - 1))));
                k = close + 1;
            }
        }
        // Leaves the outer loop so the failed element is not added and the scan goes no further.
        if (status)
            break;
        // The input ran out before the tag's '>'.
        if (!done) {
            status = -6;
            break;
        }
        add(element);
        i = k;
        // Only a tag not closed with "/>" becomes the new place for children.
        if (!closed)
            open.push_back(element);
    }
    // Elements still open at a clean end make the text mismatched.
    if (status == 0 && open.size() > 1)
        status = -9;
    // What was read stays, even when the text ends badly.
    for (const ObjectPtr &o : open)
        refreshChildNodes(in, nodeOf(o));
    // Repeats the document's refresh so its array is current even if it never appeared on the
    // stack.
    refreshChildNodes(in, root);
    return status;
}

// Replaces the document's content with the parse of text and stores xmlDecl, docTypeDecl and
// status on it; a non-node value does nothing.
void parseInto(Interpreter &in, const ObjectPtr &doc, const QString &text)
{
    XmlNode *n = nodeOf(doc);
    if (!n)
        return;
    n->children.clear();
    QString decl, docType;
    // Read through a normal property lookup, so the prototype's false applies unless the object or
    // a script sets it.
    const bool ignoreWhite = in.toBool(in.get(doc, QStringLiteral("ignoreWhite")));
    const int status = parse(in, doc, text, ignoreWhite, &decl, &docType);
    // An empty result stores undefined rather than an empty string.
    in.set(doc, QStringLiteral("xmlDecl"), decl.isEmpty() ? Value() : Value(decl));
    in.set(doc, QStringLiteral("docTypeDecl"), docType.isEmpty() ? Value() : Value(docType));
    in.set(doc, QStringLiteral("status"), Value(status));
}

// Copies a node with the same type, name or value and prototype; its attribute values go into the
// copy's own new attributes object. With deep set, each child is cloned the same way and linked
// under the copy; a shallow copy has no children.
ObjectPtr cloneNode(Interpreter &in, const ObjectPtr &node, bool deep)
{
    XmlNode *n = nodeOf(node);
    ObjectPtr copy = makeNode(in, n->type, n->type == Element ? n->name : n->value, node->proto);
    XmlNode *c = nodeOf(copy);
    for (const QString &k : in.enumerate(n->attributes))
        in.set(c->attributes, k, in.get(n->attributes, k));
    if (deep) {
        for (const ObjectPtr &child : n->children) {
            ObjectPtr cc = cloneNode(in, child, true);
            nodeOf(cc)->parent = copy;
            c->children.push_back(cc);
        }
        refreshChildNodes(in, c);
    }
    return copy;
}

// Index of self in its parent's children moved by step. A node with no parent, one its parent does
// not list, or an index out of range gives null; step -1 at index 0 gives -1 and so null.
// Non-nodes give undefined.
Value sibling(const Value &self, int step)
{
    XmlNode *n = nodeOf(self);
    if (!n)
        return {};
    const ObjectPtr p = n->parent.lock();
    XmlNode *pn = nodeOf(p);
    if (!pn)
        return Value::null();
    const auto it = std::find(pn->children.begin(), pn->children.end(), self.o);
    if (it == pn->children.end())
        return Value::null();
    const qsizetype i = (it - pn->children.begin()) + step;
    if (i < 0 || i >= qsizetype(pn->children.size()))
        return Value::null();
    return Value(pn->children[size_t(i)]);
}

// The prefix of a node's name, and the namespace a prefix stands for up
// the tree.
QString prefixOf(const QString &name)
{
    // "x:item" gives "x"; a name without a colon gives a null QString.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : name.left(colon);
}

// Walks from node upward, at most 1024 levels, and returns the first element's own xmlns (empty
// prefix) or xmlns:prefix attribute; none found gives null.
Value namespaceFor(Interpreter &in, ObjectPtr node, const QString &prefix)
{
    const QString attr = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    for (int guard = 0; node && guard < 1024; ++guard) {
        XmlNode *n = nodeOf(node);
        if (!n)
            break;
        if (n->type == Element && n->attributes && in.hasOwn(n->attributes, attr))
            return in.get(n->attributes, attr);
        node = n->parent.lock();
    }
    return Value::null();
}

} // namespace

ORV_AVM1_INSTALL(XMLNode, 30)
{
    // The prototype is registered by name so makeNode and the XML installer can find it.
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("XMLNode"), proto);
    // Needs an object as this and at least one argument: the first gives the type and the second
    // the name or value, null if absent. Without arguments the object gets no node data and every
    // node getter answers undefined.
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj || a.size() < 1)
            return {};
        auto n = std::make_shared<XmlNode>();
        n->type = in.toInt(a[0]);
        if (n->type == Element)
            n->name = a.size() > 1 ? a[1] : Value::null();
        else
            n->value = a.size() > 1 ? a[1] : Value::null();
        n->attributes = in.newObject();
        self.o->host = n;
        refreshChildNodes(in, n.get());
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("XMLNode"), Value(ctor), Attr::DontEnum);

    // Accessors are added hidden from enumeration and undeletable; the helper is used only while
    // this installer runs.
    auto getter = [&](const char *name, Native get, Native set = nullptr) {
        in.defineGetter(proto, QLatin1String(name), std::move(get), std::move(set), Attr::DontEnum | Attr::DontDelete);
    };
    getter("nodeType", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? Value(n->type) : Value();
    });
    getter("nodeName", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        // An element's undefined name is shown as null; text nodes always show null here.
        return n ? (n->type == Element ? (n->name.isUndefined() ? Value::null() : n->name) : Value::null()) : Value();
    }, [](Interpreter &, const Value &self, Args &a) -> Value {
        // Setting a name on a text node is ignored.
        if (XmlNode *n = nodeOf(self); n && n->type == Element)
            n->name = a[0];
        return {};
    });
    getter("nodeValue", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        // Elements always show null; a text node's undefined value is shown as null.
        return n ? (n->type == Element ? Value::null() : (n->value.isUndefined() ? Value::null() : n->value)) : Value();
    }, [](Interpreter &, const Value &self, Args &a) -> Value {
        if (XmlNode *n = nodeOf(self); n && n->type != Element)
            n->value = a[0];
        return {};
    });
    getter("attributes", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? Value(n->attributes) : Value();
    }, [](Interpreter &, const Value &self, Args &a) -> Value {
        // Only object values replace the attributes object; anything else is ignored.
        if (XmlNode *n = nodeOf(self); n && a[0].type == Value::Obj)
            n->attributes = a[0].o;
        return {};
    });
    // Read only: scripts see the array refreshChildNodes keeps, and changes to it never reach
    // children.
    getter("childNodes", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? Value(n->childNodes) : Value();
    });
    getter("firstChild", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? (n->children.empty() ? Value::null() : Value(n->children.front())) : Value();
    });
    getter("lastChild", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? (n->children.empty() ? Value::null() : Value(n->children.back())) : Value();
    });
    getter("nextSibling", [](Interpreter &, const Value &self, Args &) { return sibling(self, 1); });
    getter("previousSibling", [](Interpreter &, const Value &self, Args &) { return sibling(self, -1); });
    getter("parentNode", [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        if (!n)
            return {};
        const ObjectPtr p = n->parent.lock();
        // Null when the node has no parent or the parent object no longer exists.
        return p ? Value(p) : Value::null();
    });
    getter("prefix", [](Interpreter &in, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        if (!n)
            return {};
        if (n->type != Element || n->name.isNullish())
            return Value::null();
        // A name without a colon gives an empty QString.
        return Value(prefixOf(in.toString(n->name)));
    });
    getter("localName", [](Interpreter &in, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        if (!n)
            return {};
        if (n->type != Element || n->name.isNullish())
            return Value::null();
        const QString name = in.toString(n->name);
        // indexOf gives -1 when there is no colon, so the whole name is kept; "x:item" gives
        // "item".
        return Value(name.mid(name.indexOf(QLatin1Char(':')) + 1));
    });
    getter("namespaceURI", [](Interpreter &in, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        if (!n)
            return {};
        if (n->type != Element || n->name.isNullish())
            return Value::null();
        const Value ns = namespaceFor(in, self.o, prefixOf(in.toString(n->name)));
        // No matching declaration gives an empty string rather than null; a name with no prefix
        // looks up plain xmlns.
        return ns.isNull() ? Value(QString()) : ns;
    });

    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(proto, QStringLiteral("appendChild"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // A node that has a parent stays where it is.
        XmlNode *n = nodeOf(self);
        // Refuses non-nodes, self or any ancestor of self, and any node that already has a parent;
        // every case returns undefined.
        if (!n || !nodeOf(a[0]) || isAncestor(a[0].o, self.o) || nodeOf(a[0])->parent.lock())
            return {};
        nodeOf(a[0])->parent = self.o;
        n->children.push_back(a[0].o);
        refreshChildNodes(in, n);
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("insertBefore"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        XmlNode *n = nodeOf(self);
        // a[0] is the node to place and a[1] a node before which it goes; a[1] must be a direct
        // child of self or nothing happens.
        if (!n || !nodeOf(a[0]) || !nodeOf(a[1]) || isAncestor(a[0].o, self.o) || nodeOf(a[0])->parent.lock())
            return {};
        if (std::find(n->children.begin(), n->children.end(), a[1].o) == n->children.end())
            return {};
        detach(in, a[0].o);
        const auto at = std::find(n->children.begin(), n->children.end(), a[1].o);
        nodeOf(a[0])->parent = self.o;
        n->children.insert(at, a[0].o);
        refreshChildNodes(in, n);
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("removeNode"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (nodeOf(self))
            detach(in, self.o);
        return {};
    }, hidden);
    in.defineMethod(proto, QStringLiteral("cloneNode"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (!nodeOf(self))
            return {};
        // The first argument picks a deep copy; a missing one converts to false here.
        return Value(cloneNode(in, self.o, in.toBool(a[0])));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("hasChildNodes"), [](Interpreter &, const Value &self, Args &) -> Value {
        XmlNode *n = nodeOf(self);
        return n ? Value(!n->children.empty()) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // Objects without node data fall back to the generic object text.
        if (!nodeOf(self))
            return Value(QStringLiteral("[object Object]"));
        QString out;
        write(in, self.o, out);
        return Value(out);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getNamespaceForPrefix"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (!nodeOf(self))
            return {};
        return namespaceFor(in, self.o, in.toString(a[0]));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getPrefixForNamespace"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        const QString uri = in.toString(a[0]);
        // Walks from self upward; at each node the first xmlns attribute, in enumeration order,
        // whose value's text equals uri gives the prefix: plain xmlns gives an empty string and
        // xmlns:foo gives foo. No match anywhere gives null.
        for (ObjectPtr node = self.type == Value::Obj ? self.o : nullptr; node;) {
            XmlNode *n = nodeOf(node);
            if (!n)
                break;
            if (n->attributes)
                for (const QString &k : in.enumerate(n->attributes))
                    if ((k == QLatin1String("xmlns") || k.startsWith(QLatin1String("xmlns:"))) && in.toString(in.get(n->attributes, k)) == uri)
                        return Value(k == QLatin1String("xmlns") ? QString() : k.mid(6));
            node = n->parent.lock();
        }
        return Value::null();
    }, hidden);
}

ORV_AVM1_INSTALL(XML, 31)
{
    // Inherits from the XMLNode prototype, so every node getter and method works on documents;
    // this installer needs that prototype to be registered already.
    ObjectPtr proto = in.newObject(in.proto(QStringLiteral("XMLNode")));
    in.setProto(QStringLiteral("XML"), proto);
    // A document is an element node with a null name, so write emits only its children; a
    // non-nullish first argument is parsed at once.
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        auto n = std::make_shared<XmlNode>();
        n->name = Value::null();
        n->attributes = in.newObject();
        self.o->host = n;
        refreshChildNodes(in, n.get());
        if (a.size() && !a[0].isNullish())
            parseInto(in, self.o, in.toString(a[0]));
        return {};
    }, proto);
    in.define(in.global(), QStringLiteral("XML"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // Defaults live on the prototype; a parse stores status on the document itself, shadowing the
    // 0.
    in.define(proto, QStringLiteral("ignoreWhite"), Value(false), Attr::DontEnum);
    in.define(proto, QStringLiteral("contentType"), Value(QStringLiteral("application/x-www-form-urlencoded")), Attr::DontEnum);
    in.define(proto, QStringLiteral("loaded"), Value(), Attr::DontEnum);
    in.define(proto, QStringLiteral("status"), Value(0), Attr::DontEnum);
    // Nodes made here get the XMLNode prototype and no parent; the document they are called on is
    // not used.
    in.defineMethod(proto, QStringLiteral("createElement"), [](Interpreter &in, const Value &, Args &a) -> Value {
        return Value(makeNode(in, Element, a[0]));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("createTextNode"), [](Interpreter &in, const Value &, Args &a) -> Value {
        return Value(makeNode(in, Text, a[0]));
    }, hidden);
    in.defineMethod(proto, QStringLiteral("parseXML"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (nodeOf(self))
            parseInto(in, self.o, in.toString(a[0]));
        return {};
    }, hidden);
    // Declaration, then doctype, then the tree, joined with nothing between them.
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        if (!nodeOf(self))
            return Value(QStringLiteral("[object Object]"));
        QString out;
        const Value decl = in.get(self.o, QStringLiteral("xmlDecl"));
        const Value doctype = in.get(self.o, QStringLiteral("docTypeDecl"));
        if (!decl.isNullish())
            out += in.toString(decl);
        if (!doctype.isNullish())
            out += in.toString(doctype);
        write(in, self.o, out);
        return Value(out);
    }, hidden);
    // The default handlers: the text arrives, is parsed and reported.
    in.defineMethod(proto, QStringLiteral("onData"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // An undefined argument means the load failed, so nothing is parsed and onLoad gets false.
        const bool ok = !a[0].isUndefined();
        // parseXML is looked up as a property, so a script's override is used.
        if (ok)
            in.callFunction(in.get(self.o, QStringLiteral("parseXML")), self, {a[0]});
        // loaded is set before onLoad runs, so a handler can read it.
        in.set(self.o, QStringLiteral("loaded"), Value(ok));
        in.callFunction(in.get(self.o, QStringLiteral("onLoad")), self, {Value(ok)});
        return {};
    }, hidden);
    // The default onLoad does nothing; scripts replace it to react to a load.
    in.defineMethod(proto, QStringLiteral("onLoad"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
    // Called last with the XML prototype, after the default handlers are in place.
    defineDataLoading(in, proto);
}

} // namespace orv::flash::avm1
