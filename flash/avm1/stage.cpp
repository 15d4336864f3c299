// Stage objects as scripts see them: path names (_root, _parent, _levelN),
// children by instance name, the display properties (_x, _alpha...) and text
// field properties.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

const char *const kPropNames[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha",
                                  "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded", "_name",
                                  "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse", "_ymouse"};

QColor rgbColor(double rgb)
{
    const uint32_t v = std::isfinite(rgb) ? uint32_t(int64_t(rgb)) : 0;
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

} // namespace

int Interpreter::displayPropertyIndex(const QString &name)
{
    if (name.isEmpty() || name[0] != QLatin1Char('_'))
        return -1;
    for (int i = 0; i < 22; ++i)
        if (name.compare(QLatin1String(kPropNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Interpreter::getStage(Object *o, const QString &name, Value *out)
{
    DisplayObject *d = o->display;
    if (!d)
        return false;
    const bool magic = !name.isEmpty() && name[0] == QLatin1Char('_');
    if (magic) {
        const QString k = key(name);
        if (k == QLatin1String("_root")) {
            // The level the clip is on, or a loaded movie's clip that
            // locks its root.
            DisplayObject *r = d;
            while (r->parent) {
                if (r->movie && r->asClip() && r->asClip()->timeline == &r->movie->root && r->hasScriptObject()
                    && toBool(get(r->object(), QStringLiteral("_lockroot"))))
                    break;
                r = r->parent;
            }
            *out = Value(r->object());
            return true;
        }
        if (k.startsWith(QLatin1String("_level"))) {
            bool ok = false;
            const int n = k.mid(6).toInt(&ok);
            if (ok && n >= 0 && k.size() > 6 && k[6].isDigit()) {
                Clip *l = player_.level(n);
                *out = l ? Value(l->object()) : Value();
                return true;
            }
        }
        if (k == QLatin1String("_parent")) {
            *out = d->parent ? Value(d->parent->object()) : Value();
            return true;
        }
        if (k == QLatin1String("_global") && version_ >= 6) {
            *out = Value(global_);
            return true;
        }
    }
    if (Clip *c = d->asClip(); c && !name.isEmpty())
        if (DisplayObject *child = c->childByName(name, caseSensitive()); child) {
            *out = Value(child->object());
            return true;
        }
    if (magic) {
        const int idx = displayPropertyIndex(name);
        if (idx >= 0) {
            *out = player_.getProperty(d, idx);
            return true;
        }
    }
    if (d->kind() == CharKind::EditText && getTextField(d, name, out))
        return true;
    return false;
}

bool Interpreter::setStage(Object *o, const QString &name, const Value &v)
{
    DisplayObject *d = o->display;
    if (!d)
        return false;
    const int idx = displayPropertyIndex(name);
    if (idx >= 0) {
        player_.setProperty(d, idx, v);
        return true;
    }
    if (d->kind() == CharKind::EditText && setTextField(d, name, v))
        return true;
    return false;
}

QString Interpreter::fieldText(DisplayObject *d)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    if (d->editTextSet)
        return d->editText;
    if (!t->variable.isEmpty() && d->parent) {
        bool found = false;
        const ObjectPtr owner = d->parent->object();
        const Value v = lookupIn(owner, t->variable, Value(owner), &found);
        if (found && !v.isUndefined())
            return toString(v);
    }
    return t->text;
}

bool Interpreter::getTextField(DisplayObject *d, const QString &name, Value *out)
{
    const auto *t = static_cast<const EditTextChar *>(d->character);
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText") || is("length")) {
        const QString text = fieldText(d);
        *out = is("length") ? Value(double(text.size())) : Value(text);
        return true;
    }
    if (is("textColor")) {
        *out = Value(double((t->color.red() << 16) | (t->color.green() << 8) | t->color.blue()));
        return true;
    }
    const std::pair<const char *, bool> flags[] = {{"border", t->border}, {"wordWrap", t->wordWrap}, {"multiline", t->multiline},
                                                   {"html", t->html}, {"password", t->password}, {"selectable", !t->noSelect}};
    for (const auto &[n, v] : flags)
        if (is(n)) {
            *out = Value(v);
            return true;
        }
    if (is("variable")) {
        *out = t->variable.isEmpty() ? Value::null() : Value(t->variable);
        return true;
    }
    return false;
}

bool Interpreter::setTextField(DisplayObject *d, const QString &name, const Value &v)
{
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("text") || is("htmlText")) {
        d->editText = toString(v);
        d->editTextSet = true;
        if (is("htmlText"))
            d->ownTextChar()->html = true;
        // A field bound to a variable sets the variable too.
        const auto *t = static_cast<const EditTextChar *>(d->character);
        if (!t->variable.isEmpty() && d->parent)
            set(d->parent->object(), t->variable, Value(d->editText));
        return true;
    }
    if (is("textColor")) {
        d->ownTextChar()->color = rgbColor(toNumber(v));
        return true;
    }
    bool EditTextChar::*flags[] = {&EditTextChar::border, &EditTextChar::wordWrap, &EditTextChar::multiline, &EditTextChar::html,
                                   &EditTextChar::password};
    const char *names[] = {"border", "wordWrap", "multiline", "html", "password"};
    for (int i = 0; i < 5; ++i)
        if (is(names[i])) {
            d->ownTextChar()->*flags[i] = toBool(v);
            return true;
        }
    if (is("selectable")) {
        d->ownTextChar()->noSelect = !toBool(v);
        return true;
    }
    return false;
}

} // namespace orv::flash::avm1
