// Stage objects as scripts see them: path names (_root, _parent, _levelN),
// children by instance name, the display properties (_x, _alpha...) and text
// field properties.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// Each name's position in this table is the property index: displayPropertyIndex returns it, and
// player_.getProperty and setProperty receive it, so the order and the count of 22 in the loop
// below must stay in step.
const char *const kPropNames[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha",
                                  "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded", "_name",
                                  "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse", "_ymouse"};

} // namespace

int Interpreter::displayPropertyIndex(const QString &name)
{
    // A name without a leading underscore is rejected before the scan. The match ignores case, so
    // "_X" gives 0 and "_ALPHA" gives 6.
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
    // Lookup order: first the path names, then children by instance name, then display properties,
    // then text field properties. A child named "_x" therefore hides the _x property.
    const bool magic = !name.isEmpty() && name[0] == QLatin1Char('_');
    if (magic) {
        const QString k = key(name);
        if (k == QLatin1String("_root")) {
            // The level the clip is on, or a loaded movie's clip that
            // locks its root.
            DisplayObject *r = d;
            // Walks up to the topmost object. It stops early at a clip whose timeline is its
            // movie's root timeline and whose script object has a truthy _lockroot.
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
            // The character after "_level" must be a digit, so "_level+1" is refused even though
            // toInt accepts it. A refused name falls through to the child lookup. A valid number
            // with no level loaded still counts as found, with undefined.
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
        // Before version 6, "_global" is looked up as an ordinary child name.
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
    // Setting understands no path names or children, only display and text field properties. It
    // returns false for any other name.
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

} // namespace orv::flash::avm1
