// XML (E4X): parsing, writing, property access on nodes, and the XML class.
#include "flash/avm2/lib/xml.h"

namespace orv::flash::avm2 {

// ------------------------------------------------------------- settings

bool xmlSetting(Vm &vm, const char *name)
{
    // Settings live in the machine's state map under "xml." plus the setting name, which is where
    // the XML static setters and setSettings write them. A setting that was never written reads as
    // true.
    auto it = vm.state.find(QStringLiteral("xml.") + QLatin1String(name));
    return it == vm.state.end() ? true : toBoolean(it->second);
}

int xmlIndent(Vm &vm)
{
    auto it = vm.state.find(QStringLiteral("xml.prettyIndent"));
    // An unset indent reads as 2. A stored value goes through toInt32 here and is clamped to 0..20
    // only when xmlString writes.
    return it == vm.state.end() ? 2 : vm.toInt32(it->second);
}

// ---------------------------------------------------------------- nodes

XMLObject::~XMLObject()
{
    // Children and attributes can outlive this node through other references, so their back
    // pointers are cleared instead of being left dangling. The parent == this check leaves alone
    // nodes that have since been moved under another parent.
    for (auto &c : children)
        if (c && c->parent == this)
            c->parent = nullptr;
    for (auto &a : attributes)
        if (a && a->parent == this)
            a->parent = nullptr;
}

bool XMLObject::simpleContent() const
{
    // For nodes that are not elements, text and attributes count as simple content, while comments
    // and processing instructions do not.
    if (kind != Element)
        return kind != Comment && kind != Instruction;
    // An element is simple as long as no child is an element. An element with only text, comments
    // or instructions, or with no children at all, counts as simple.
    for (const auto &c : children)
        if (c->kind == Element)
            return false;
    return true;
}

Ref<XMLObject> newXml(Vm &vm, XMLObject::Kind kind)
{
    // The static_cast depends on the XML class being built with instances<XMLObject>() in
    // installXml, so that allocate returns an XMLObject.
    Ref<Object> o = vm.allocate(vm.xmlClass);
    auto *x = static_cast<XMLObject *>(o.get());
    x->kind = kind;
    return Ref<XMLObject>(x);
}

Ref<XMLListObject> newXmlList(Vm &vm)
{
    Ref<Object> o = vm.allocate(vm.xmlListClass);
    return Ref<XMLListObject>(static_cast<XMLListObject *>(o.get()));
}

Ref<XMLObject> deepCopy(Vm &vm, const XMLObject *x, XMLObject *parent)
{
    // The copy is recursive. Every copied attribute and child points at the new node, and the root
    // takes the given parent, which is nullptr for a free-standing copy.
    Ref<XMLObject> c = newXml(vm, x->kind);
    c->uri = x->uri;
    c->local = x->local;
    c->prefix = x->prefix;
    c->hasPrefix = x->hasPrefix;
    c->text = x->text;
    c->namespaces = x->namespaces;
    c->parent = parent;
    for (const auto &a : x->attributes)
        c->attributes.push_back(deepCopy(vm, a.get(), c.get()));
    for (const auto &k : x->children)
        c->children.push_back(deepCopy(vm, k.get(), c.get()));
    return c;
}

bool matches(const XMLObject *x, const Name &n)
{
    // Attribute names match only attribute nodes, and element names match only non-attributes. For
    // example, @id never matches a child element named id.
    if (n.attr != (x->kind == XMLObject::Attribute))
        return false;
    // Text, comment and instruction nodes carry no name, so only the non-attribute wildcard *
    // selects them.
    if (x->kind != XMLObject::Element && x->kind != XMLObject::Attribute) {
        return n.anyLocal && !n.attr;
    }
    if (!n.anyLocal && n.local != x->local)
        return false;
    // A specific namespace is compared by URI. A namespace set matches when one of its public or
    // explicit namespaces has the node's URI. A name with no namespace information matches any
    // URI.
    if (n.anyNs)
        return true;
    if (n.ns)
        return n.ns->uri == x->uri;
    if (n.set) {
        for (Ns ns : *n.set)
            if (ns->uri == x->uri && (ns->kind == Namespace::Public || ns->kind == Namespace::Explicit))
                return true;
        return false;
    }
    return true;
}

Name withDefaultNamespace(Vm &vm, const Name &n)
{
    // Only an element name looked up through a namespace set that contains the public namespace is
    // rewritten. Attributes, wildcards and names with an explicit namespace pass through
    // unchanged, and so does every name when no default XML namespace object is set.
    if (n.attr || n.anyNs || n.ns || !n.set || !n.hasPublic())
        return n;
    auto *d = vm.defaultXmlNamespace.as<NamespaceObject>();
    if (!d)
        return n;
    Name out = n;
    // Dropping the set and pinning ns makes matches compare only against the default URI. For
    // example, with a default namespace of urn:a, a lookup of item finds only item nodes whose uri
    // is urn:a.
    out.set = nullptr;
    out.ns = vm.intern(Namespace::Public, d->uri());
    return out;
}

QString escapeText(const QString &s, bool attribute)
{
    QString out;
    out.reserve(s.size());
    // In text, <, & and > are escaped, while quotes and whitespace are kept. In attribute values,
    // ", newline, CR and tab become character references so they survive re-parsing, while > stays
    // literal. For example, a"b<c in an attribute is written as a&quot;b&lt;c.
    for (QChar c : s) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += attribute ? QStringLiteral(">") : QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        case '\n': out += attribute ? QStringLiteral("&#xA;") : QStringLiteral("\n"); break;
        case '\r': out += attribute ? QStringLiteral("&#xD;") : QStringLiteral("\r"); break;
        case '\t': out += attribute ? QStringLiteral("&#x9;") : QStringLiteral("\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString toStringOf(Vm &vm, const XMLObject *x)
{
    // Text and attribute nodes give their raw, unescaped text.
    if (x->kind == XMLObject::Text || x->kind == XMLObject::Attribute)
        return x->text;
    // A simple element gives only its text children joined together, so comments and instructions
    // inside are dropped: <a>x<!--c-->y</a> gives "xy". Anything else is written as full markup,
    // pretty or not according to the prettyPrinting setting.
    if (x->simpleContent() && x->kind == XMLObject::Element) {
        QString out;
        for (const auto &c : x->children)
            if (c->kind == XMLObject::Text)
                out += c->text;
        return out;
    }
    return xmlString(vm, x, xmlSetting(vm, "prettyPrinting"));
}

namespace {

QString qualifiedName(const XMLObject *x)
{
    // The prefix is written only when it is non-empty, so a node whose uri was set without a
    // prefix prints unqualified.
    return x->prefix.isEmpty() ? x->local : x->prefix + QLatin1Char(':') + x->local;
}

void write(Vm &vm, const XMLObject *x, bool pretty, int indent, int step, QString &out)
{
    const QString pad = pretty ? QString(indent, QLatin1Char(' ')) : QString();
    switch (x->kind) {
    case XMLObject::Text: {
        QString t = escapeText(x->text, false);
        // Pretty output trims every text node, so leading and trailing whitespace inside text is
        // lost.
        if (pretty)
            t = t.trimmed();
        out += pad + t;
        return;
    }
    case XMLObject::Attribute:
        // An attribute node written on its own gives only its escaped value, not name="value".
        out += pad + escapeText(x->text, true);
        return;
    case XMLObject::Comment:
        out += pad + QStringLiteral("<!--") + x->text + QStringLiteral("-->");
        return;
    case XMLObject::Instruction:
        out += pad + QStringLiteral("<?") + x->local + (x->text.isEmpty() ? QString() : QLatin1Char(' ') + x->text) + QStringLiteral("?>");
        return;
    case XMLObject::Element:
        break;
    }
    out += pad + QLatin1Char('<') + qualifiedName(x);
    // The element's own namespace declarations come first, then its attributes, each in stored
    // order.
    for (const auto &[prefix, uri] : x->namespaces)
        out += (prefix.isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + prefix) + QStringLiteral("=\"") + escapeText(uri, true) + QLatin1Char('"');
    for (const auto &a : x->attributes)
        out += QLatin1Char(' ') + qualifiedName(a.get()) + QStringLiteral("=\"") + escapeText(a->text, true) + QLatin1Char('"');
    // Only an element with no children at all self-closes. An element holding even one empty text
    // node gets an open and close tag pair.
    if (x->children.empty()) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    // A lone text child stays on the tag's line even in pretty mode, as in <a>hi</a>. Children
    // written inline pass pretty = false, so anything nested under them is not indented. Otherwise
    // each child goes on its own line, indented by one more step; whitespace-only text children
    // are skipped, and the close tag returns to this element's pad.
    const bool inline_ = !pretty || (x->children.size() == 1 && x->children[0]->kind == XMLObject::Text);
    if (inline_) {
        for (const auto &c : x->children)
            write(vm, c.get(), false, 0, step, out);
    } else {
        for (const auto &c : x->children) {
            if (c->kind == XMLObject::Text && c->text.trimmed().isEmpty())
                continue;
            out += QLatin1Char('\n');
            write(vm, c.get(), true, indent + step, step, out);
        }
        out += QLatin1Char('\n') + pad;
    }
    out += QStringLiteral("</") + qualifiedName(x) + QLatin1Char('>');
}

// A small XML reader for E4X: elements, attributes, text with entities,
// CDATA, comments and processing instructions, with prefixes resolved.
class XmlReader {
public:
    // s is held by reference, so the source string must outlive the reader. The fields are: i, a
    // cursor into s; depth, the count of nested nodes() calls; scopes, one list of xmlns
    // declarations per open element.
    XmlReader(Vm &vm, const QString &s) : vm(vm), s(s) {}
    Vm &vm;
    const QString &s;
    qsizetype i = 0;
    int depth = 0;
    std::vector<std::vector<std::pair<QString, QString>>> scopes;

    // Raises a TypeError through the machine; callers treat it as not returning and never check
    // anything after it.
    [[noreturn]] void fail(int id, const QStringList &args = {}) { vm.throwError(QStringLiteral("TypeError"), id, args); }
    bool at(const char *t) const { return QStringView(s).mid(i).startsWith(QLatin1String(t)); }
    QString resolve(const QString &prefix, const QString &element)
    {
        // The reserved xml prefix resolves without any declaration.
        if (prefix == QLatin1String("xml"))
            return QStringLiteral("http://www.w3.org/XML/1998/namespace");
        // The innermost scope is searched first, so an inner declaration of a prefix hides an
        // outer one.
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
            for (const auto &[p, uri] : *it)
                if (p == prefix)
                    return uri;
        // An undeclared empty prefix falls back to the default XML namespace, or to the empty URI.
        // An undeclared non-empty prefix fails with 1083, naming the prefix and the element.
        if (prefix.isEmpty()) {
            if (auto *d = vm.defaultXmlNamespace.as<NamespaceObject>())
                return d->uri();
            return QString();
        }
        fail(1083, {prefix, element});
    }
    QString decode(const QString &raw)
    {
        if (!raw.contains(QLatin1Char('&')))
            return raw;
        QString out;
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k] != QLatin1Char('&')) {
                out += raw[k];
                continue;
            }
            // An '&' with no later ';' is copied literally.
            const qsizetype end = raw.indexOf(QLatin1Char(';'), k);
            if (end < 0) {
                out += raw[k];
                continue;
            }
            const QString ent = raw.mid(k + 1, end - k - 1);
            // The five named entities and decimal or #x hex character references are decoded, and
            // an unparsable reference is dropped. Unknown named entities are kept as written, so
            // "&nbsp;" stays "&nbsp;" while "x&lt;y" becomes "x<y".
            if (ent == QLatin1String("lt"))
                out += QLatin1Char('<');
            else if (ent == QLatin1String("gt"))
                out += QLatin1Char('>');
            else if (ent == QLatin1String("amp"))
                out += QLatin1Char('&');
            else if (ent == QLatin1String("quot"))
                out += QLatin1Char('"');
            else if (ent == QLatin1String("apos"))
                out += QLatin1Char('\'');
            else if (ent.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const uint v = ent.startsWith(QLatin1String("#x")) ? ent.mid(2).toUInt(&ok, 16) : ent.mid(1).toUInt(&ok);
                if (ok)
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&v), 1);
            } else {
                out += raw.mid(k, end - k + 1);
            }
            // Moving k to the ';' lets the loop's ++k resume right after the entity.
            k = end;
        }
        return out;
    }
    // Colons are included, so prefix:local comes back whole. The result may be empty, and callers
    // check for that.
    QString name()
    {
        const qsizetype start = i;
        while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char('>') && s[i] != QLatin1Char('/') && s[i] != QLatin1Char('=')
               && s[i] != QLatin1Char('<') && s[i] != QLatin1Char('?'))
            ++i;
        return s.mid(start, i - start);
    }
    void spaces()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    void nodes(std::vector<Ref<XMLObject>> &out, XMLObject *parent, const QString &closing)
    {
        // Each nesting level goes through nodes() once. Deeper than 1000 levels fails with 1090,
        // and both returns undo the increment.
        if (++depth > 1000)
            fail(1090);
        while (i < s.size()) {
            // Text runs up to the next '<' or the end of input, and is entity-decoded before
            // text() applies ignoreWhitespace.
            if (s[i] != QLatin1Char('<')) {
                const qsizetype end = s.indexOf(QLatin1Char('<'), i);
                const QString raw = s.mid(i, end < 0 ? -1 : end - i);
                i = end < 0 ? s.size() : end;
                text(out, parent, decode(raw));
                continue;
            }
            // A closing tag is valid only inside an element, and its name must equal the opening
            // qualified name exactly. Spaces are allowed before '>'. For example, <a:b></b> fails.
            if (at("</")) {
                if (closing.isEmpty())
                    fail(1088);
                i += 2;
                const QString n = name();
                spaces();
                if (n != closing || i >= s.size() || s[i] != QLatin1Char('>'))
                    fail(1085, {closing, closing});
                ++i;
                --depth;
                return;
            }
            // Comment bodies are stored raw, with no entity decoding.
            if (at("<!--")) {
                const qsizetype end = s.indexOf(QLatin1String("-->"), i + 4);
                if (end < 0)
                    fail(1094);
                if (!xmlSetting(vm, "ignoreComments")) {
                    Ref<XMLObject> c = newXml(vm, XMLObject::Comment);
                    c->text = s.mid(i + 4, end - i - 4);
                    c->parent = parent;
                    out.push_back(c);
                }
                i = end + 3;
                continue;
            }
            // CDATA becomes a plain text node that is not entity-decoded and not subject to
            // ignoreWhitespace. Writing it back escapes it as ordinary text.
            if (at("<![CDATA[")) {
                const qsizetype end = s.indexOf(QLatin1String("]]>"), i + 9);
                if (end < 0)
                    fail(1091);
                Ref<XMLObject> t = newXml(vm, XMLObject::Text);
                t->text = s.mid(i + 9, end - i - 9);
                t->parent = parent;
                out.push_back(t);
                i = end + 3;
                continue;
            }
            // A DOCTYPE is skipped up to its first '>' and produces no node.
            if (at("<!DOCTYPE")) {
                const qsizetype end = s.indexOf(QLatin1Char('>'), i);
                if (end < 0)
                    fail(1093);
                i = end + 1;
                continue;
            }
            if (at("<?")) {
                const qsizetype end = s.indexOf(QLatin1String("?>"), i + 2);
                if (end < 0)
                    fail(1097);
                i += 2;
                const QString target = name();
                spaces();
                const QString data = s.mid(i, end - i).trimmed();
                i = end + 2;
                // The XML declaration, whose target is xml in any letter case, is always dropped.
                // Every other instruction is dropped too when ignoreProcessingInstructions is set.
                if (target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0 || xmlSetting(vm, "ignoreProcessingInstructions"))
                    continue;
                Ref<XMLObject> p = newXml(vm, XMLObject::Instruction);
                p->local = target;
                p->text = data;
                p->parent = parent;
                out.push_back(p);
                continue;
            }
            // Anything else that starts with '<' is parsed as an element.
            out.push_back(element(parent));
        }
        // If input ends while an element is still open, that is an error.
        if (!closing.isEmpty())
            fail(1085, {closing, closing});
        --depth;
    }
    void text(std::vector<Ref<XMLObject>> &out, XMLObject *parent, QString t)
    {
        // Under ignoreWhitespace, text is trimmed at both ends, not only dropped when blank: "  hi
        // " becomes "hi".
        if (xmlSetting(vm, "ignoreWhitespace")) {
            t = t.trimmed();
            if (t.isEmpty())
                return;
        }
        Ref<XMLObject> node = newXml(vm, XMLObject::Text);
        node->text = t;
        node->parent = parent;
        out.push_back(node);
    }
    Ref<XMLObject> element(XMLObject *parent)
    {
        ++i;
        const QString qname = name();
        if (qname.isEmpty())
            fail(1090);
        Ref<XMLObject> e = newXml(vm, XMLObject::Element);
        e->parent = parent;
        std::vector<std::pair<QString, QString>> raw;
        // Attributes are read as name = value, with either quote character, up to the next
        // matching quote. Values are entity-decoded. A repeated raw name, including xmlns ones,
        // fails with 1104. The loop stops at '>' or '/>'.
        for (;;) {
            spaces();
            if (i >= s.size())
                fail(1096);
            if (s[i] == QLatin1Char('>') || at("/>"))
                break;
            const QString an = name();
            spaces();
            if (an.isEmpty() || i >= s.size() || s[i] != QLatin1Char('='))
                fail(1090);
            ++i;
            spaces();
            if (i >= s.size() || (s[i] != QLatin1Char('"') && s[i] != QLatin1Char('\'')))
                fail(1090);
            const QChar q = s[i++];
            const qsizetype end = s.indexOf(q, i);
            if (end < 0)
                fail(1095);
            const QString value = decode(s.mid(i, end - i));
            i = end + 1;
            for (const auto &[k, v] : raw)
                if (k == an)
                    fail(1104, {an, qname});
            raw.emplace_back(an, value);
        }
        std::vector<std::pair<QString, QString>> declared;
        for (const auto &[k, v] : raw) {
            if (k == QLatin1String("xmlns"))
                declared.emplace_back(QString(), v);
            else if (k.startsWith(QLatin1String("xmlns:")))
                declared.emplace_back(k.mid(6), v);
        }
        // The declarations are pushed as a scope before the element's own name and attributes are
        // resolved, so an element can use a prefix declared on itself: <p:a xmlns:p="u"> gets uri
        // u.
        scopes.push_back(declared);
        e->namespaces = declared;
        const qsizetype colon = qname.indexOf(QLatin1Char(':'));
        e->prefix = colon < 0 ? QString() : qname.left(colon);
        e->local = colon < 0 ? qname : qname.mid(colon + 1);
        e->uri = resolve(e->prefix, qname);
        for (const auto &[k, v] : raw) {
            // xmlns attributes are kept only in namespaces, never as attribute nodes.
            if (k == QLatin1String("xmlns") || k.startsWith(QLatin1String("xmlns:")))
                continue;
            Ref<XMLObject> a = newXml(vm, XMLObject::Attribute);
            const qsizetype c = k.indexOf(QLatin1Char(':'));
            a->prefix = c < 0 ? QString() : k.left(c);
            a->local = c < 0 ? k : k.mid(c + 1);
            // Unprefixed attributes get no namespace, not the default one.
            a->uri = c < 0 ? QString() : resolve(a->prefix, qname);
            a->text = v;
            a->parent = e.get();
            e->attributes.push_back(a);
        }
        if (at("/>")) {
            i += 2;
        } else {
            ++i;
            // Children are read until the close tag that matches this qualified name.
            nodes(e->children, e.get(), qname);
        }
        // The scope is popped only after the children are read, so its declarations are visible to
        // descendants and to nothing after the element.
        scopes.pop_back();
        return e;
    }
};

} // namespace

QString xmlString(Vm &vm, const XMLObject *x, bool pretty)
{
    QString out;
    // The indent step is clamped to 0..20: a prettyIndent of 50 indents 20 spaces per level, and a
    // negative value indents none.
    write(vm, x, pretty, 0, std::clamp(xmlIndent(vm), 0, 20), out);
    return out;
}

std::vector<Ref<XMLObject>> parseXml(Vm &vm, const QString &text, bool list)
{
    XmlReader r(vm, text);
    std::vector<Ref<XMLObject>> out;
    // The top level is parsed with an empty closing name, so a stray close tag fails and the end
    // of input ends the parse normally.
    r.nodes(out, nullptr, QString());
    // With list false, a result of two or more top-level nodes raises 1088, and zero or one node
    // is returned as is. Whitespace around a single element is removed only when ignoreWhitespace
    // trims it away.
    if (!list && out.size() > 1) {
        // Text around one element is allowed only as whitespace.
        int elements = 0;
        for (const auto &n : out)
            elements += n->kind == XMLObject::Element;
        if (elements != 1 || out.size() > 1)
            vm.throwError(QStringLiteral("TypeError"), 1088);
    }
    return out;
}

std::vector<Ref<XMLObject>> nodesFrom(Vm &vm, const Value &v)
{
    // An XML value is returned as the node itself, and an XMLList as its own nodes. Any other
    // value becomes one new text node holding its string.
    if (auto *x = v.as<XMLObject>())
        return {Ref<XMLObject>(x)};
    if (auto *l = v.as<XMLListObject>())
        return l->items;
    Ref<XMLObject> t = newXml(vm, XMLObject::Text);
    t->text = vm.toString(v);
    return {t};
}

} // namespace orv::flash::avm2
