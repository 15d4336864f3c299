// DisplayObject and InteractiveObject: position, scale, bounds, hit tests,
// masks, filters and the transform.
#include "flash/avm2/display/runtime.h"

#include "flash/drawing.h"

#include <QPainterPathStroker>
#include <QtMath>
#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Indexed by blendMode. Entries 0 and 1 both read "normal". The setter searches from index 1, so
// assigning "normal" stores 1, and 0 is only ever seen as a starting value.
constexpr const char *blendNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken", "difference",
                                      "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight"};

// Casts a script receiver to its DisplayNode. thisAs reports a receiver of the wrong kind under
// the given class name.
DisplayNode *thisNode(Vm &vm, const Value &self)
{
    return thisAs<DisplayNode>(vm, self, "flash.display.DisplayObject");
}

// Like thisNode, but the node must also be backed by a player-side DisplayObject. A node without
// one throws error 2037 instead of returning null, so callers can use the result without checking
// it.
DisplayObject *thisDisplay(Vm &vm, const Value &self)
{
    DisplayNode *n = thisNode(vm, self);
    if (!n->display)
        vm.throwError(QStringLiteral("Error"), 2037);
    return n->display;
}

// Whether the lines a script drew under o (or its children) cover a
// stage point: the shape test counts strokes as well as fills.
bool hitsLines(DisplayObject *o, const QTransform &world, QPointF pt, int depth = 0)
{
    // The depth limit stops recursion after 64 levels of nested clips. A hidden or removed object
    // never counts, and neither does anything below it.
    if (!o->visible || o->removed || depth > 64)
        return false;
    bool ok = false;
    // The stage point is mapped into o's own space once, so line paths built in local coordinates
    // can be tested directly. A transform that cannot be inverted (for example a scale of 0)
    // counts as no hit.
    const QPointF local = world.inverted(&ok).map(pt);
    if (!ok)
        return false;
    if (o->drawing) {
        const ShapeData &data = o->drawing->shape();
        const BuiltShape &built = o->drawing->built();
        // Both loops stop at the shorter of the built paths and the shape data, so a group or line
        // present in only one of them is skipped.
        for (size_t g = 0; g < built.groups.size() && g < data.groups.size(); ++g)
            for (size_t i = 0; i < built.groups[g].lines.size() && i < data.groups[g].lines.size(); ++i) {
                const QPainterPath &path = built.groups[g].lines[i];
                // The test uses half the stroke width, with a floor of 20 units for the full
                // width. For example, a 6-unit line is tested as if it were 20 units wide, so a
                // hairline still has 10 units of margin on each side.
                const double half = std::max(data.groups[g].lines[i].width, 20.0) / 2;
                // The padded bounding box rejects far points cheaply before the stroke outline is
                // built.
                if (!path.boundingRect().adjusted(-half, -half, half, half).contains(local))
                    continue;
                QPainterPathStroker stroker;
                stroker.setWidth(half * 2);
                if (stroker.createStroke(path).contains(local))
                    return true;
            }
    }
    // Each child is tested with its own matrix put in front of the parent's world transform.
    // Children with a clipDepth are left out of the line test.
    if (Clip *c = o->asClip())
        for (auto &[d, ch] : c->children)
            if (!ch->clipDepth && hitsLines(ch.get(), ch->matrix * world, pt, depth + 1))
                return true;
    return false;
}

// Backs both getBounds and getRect, and picks the space from the argument. With no argument,
// bounds are taken through d->matrix, in the parent's space. An explicit null or undefined gives
// world (stage) space. Another object gives d's world transform followed by the inverse of that
// object's world transform, so the result is in that object's coordinates.
Value boundsOf(Vm &vm, const Value &self, Args a)
{
    DisplayObject *d = thisDisplay(vm, self);
    Runtime &rt = runtimeOf(vm);
    QTransform to = d->matrix;
    if (a.has(0) && !a[0].isNullish()) {
        DisplayObject *t = Runtime::displayOf(a[0]);
        // The transform is reset to identity first. So passing d itself, a value that is not a
        // display object, or a target whose world transform cannot be inverted yields bounds in
        // d's own space.
        to = QTransform();
        if (t && t != d) {
            bool ok = false;
            const QTransform inv = t->worldTransform().inverted(&ok);
            if (ok)
                to = d->worldTransform() * inv;
        }
    } else if (a.has(0)) {
        to = d->worldTransform();
    }
    const QRectF b = rt.player.boundsIn(d, to);
    // The player measures in twips. Dividing by 20 gives the pixel Rectangle that scripts see: 200
    // by 400 twips becomes 10 by 20.
    return makeRectangle(vm, QRectF(b.x() / 20, b.y() / 20, b.width() / 20, b.height() / 20));
}

// Shared by localToGlobal and globalToLocal. The Point is scaled to twips, mapped through d's
// world transform or its inverse, and scaled back. If the inverse fails, the input point is
// returned unchanged.
Value mapPoint(Vm &vm, const Value &self, const Value &p, bool toGlobal)
{
    DisplayObject *d = thisDisplay(vm, self);
    if (p.isNullish())
        vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("point")});
    const QPointF at = pointFrom(vm, p) * 20;
    bool ok = true;
    const QTransform w = d->worldTransform();
    const QPointF out = toGlobal ? w.map(at) : w.inverted(&ok).map(at);
    return makePoint(vm, (ok ? out : at) / 20);
}

// Replaces d's script mask. The old mask's maskUsers count is released first, never going below
// zero. Both the player pointer and the script value are then cleared, so assigning null or a
// non-display value leaves no mask. n->mask keeps the assigned Value so the getter returns that
// same object.
void setMask(Vm &vm, DisplayNode *n, const Value &v)
{
    DisplayObject *d = n->display;
    if (!d)
        return;
    if (d->scriptMask && d->scriptMask->maskUsers > 0)
        --d->scriptMask->maskUsers;
    d->scriptMask = nullptr;
    n->mask = Value::null();
    // An object cannot mask itself: when m == d the setter falls through and leaves no mask.
    if (DisplayObject *m = Runtime::displayOf(v); m && m != d) {
        d->scriptMask = m;
        ++m->maskUsers;
        n->mask = v;
    }
    (void)vm;
}

// A boolean or number kept for scripts only.
void stateProperty(ClassBuilder &b, const char *name, Value initial, int kind)
{
    // Values live only in the node's state map under the property name. Until a value is set, the
    // getter returns initial. kind picks the setter's coercion: 0 stores a boolean, 1 a number,
    // and anything else stores the argument unchanged.
    const QString key = QLatin1String(name);
    b.property(key, [key, initial](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        auto it = n->state.find(key);
        return it == n->state.end() ? initial : it->second;
    }, [key, kind](Vm &vm, const Value &self, Args a) {
        DisplayNode *n = thisNode(vm, self);
        n->state[key] = kind == 0 ? Value(toBoolean(a[0])) : kind == 1 ? Value(vm.toNumber(a[0])) : a[0];
        return Value();
    });
}

void installDisplayObject(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::DisplayObject"), QStringLiteral("flash.events::EventDispatcher"));
    b.instances<DisplayNode>();
    // Direct construction of DisplayObject itself throws: this covers a node whose class is
    // exactly DisplayObject and that has no display. Subclasses and player-created nodes pass.
    // constructed records that the script constructor has run.
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        if (n && !n->display && n->klass() && n->klass()->name == QLatin1String("DisplayObject"))
            vm.throwError(QStringLiteral("ArgumentError"), 2012, {QStringLiteral("DisplayObject$")});
        if (n)
            n->constructed = true;
        return Value();
    });
    // Each entry ties a script property to a displayNumber index and a scale. Getters divide by
    // the scale and setters multiply by it, so scaleX 1.5 is stored as 150 and alpha 0.5 as 50.
    struct Numeric {
        const char *name;
        int index;
        double scale;
    };
    const Numeric numbers[] = {{"x", 0, 1}, {"y", 1, 1}, {"scaleX", 2, 100}, {"scaleY", 3, 100}, {"alpha", 6, 100},
                               {"width", 8, 1}, {"height", 9, 1}, {"rotation", 10, 1}};
    for (const Numeric &n : numbers) {
        const int index = n.index;
        const double scale = n.scale;
        b.property(QLatin1String(n.name), [index, scale](Vm &vm, const Value &self, Args) {
            return Value::fromDouble(displayNumber(thisDisplay(vm, self), index) / scale);
        }, [index, scale](Vm &vm, const Value &self, Args a) {
            setDisplayNumber(thisDisplay(vm, self), index, vm.toNumber(a[0]) * scale);
            return Value();
        });
    }
    // z always reads 0, and writes to it are dropped.
    b.property(QStringLiteral("z"), [](Vm &, const Value &, Args) { return Value(0); }, [](Vm &, const Value &, Args) { return Value(); });
    // These properties are plain numbers kept in the node's state map. scaleZ starts at 1 and the
    // three rotations start at 0.
    for (const char *k : {"scaleZ", "rotationX", "rotationY", "rotationZ"})
        stateProperty(b, k, Value(QLatin1String(k) == QLatin1String("scaleZ") ? 1 : 0), 1);
    b.property(QStringLiteral("visible"), [](Vm &vm, const Value &self, Args) { return Value(thisDisplay(vm, self)->visible); },
               [](Vm &vm, const Value &self, Args a) {
                   thisDisplay(vm, self)->visible = toBoolean(a[0]);
                   return Value();
               });
    b.property(QStringLiteral("name"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = thisDisplay(vm, self);
        // A name that was never set is a null QString and reads as null, not as the empty string.
        return d->name.isNull() ? Value::null() : Value(d->name);
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self);
        // Objects placed by the timeline cannot be renamed: those with a character that are not
        // scripted and have a parent throw 2078. Assigning null stores a null name again.
        if (d->character && !d->scripted && d->parent)
            vm.throwError(QStringLiteral("IllegalOperationError"), 2078);
        d->name = a[0].isNull() ? QString() : vm.toString(a[0]);
        return Value();
    });
    b.getter(QStringLiteral("parent"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        return runtimeOf(vm).parentOf(n->display);
    });
    b.getter(QStringLiteral("stage"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        Runtime &rt = runtimeOf(vm);
        // Non-null only while the object is on the stage's display list and the runtime has a
        // stage object.
        return n->display && rt.onStage(n->display) && rt.stage ? Value(rt.stage) : Value::null();
    });
    b.getter(QStringLiteral("root"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        Runtime &rt = runtimeOf(vm);
        // The stage is its own root. Any other object walks up its parent chain, and a root is
        // returned only when the top of that chain is the player's main root.
        if (n->isStage)
            return Value(self);
        if (!n->display)
            return Value::null();
        DisplayObject *top = n->display;
        while (top->parent)
            top = top->parent;
        if (top == &rt.player.root())
            return Value(rt.nodeFor(top));
        return top == n->display && top->asClip() ? Value::null() : Value::null();
    });
    // Index 20 (mouseX here) and index 21 (mouseY below) give the pointer position mapped into
    // this object's space; see displayNumber.
    b.getter(QStringLiteral("mouseX"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(displayNumber(thisDisplay(vm, self), 20)); });
    b.getter(QStringLiteral("mouseY"), [](Vm &vm, const Value &self, Args) { return Value::fromDouble(displayNumber(thisDisplay(vm, self), 21)); });
    b.property(QStringLiteral("mask"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        // The stored script value is returned only while the player still holds a scriptMask
        // pointer for this object.
        return n->display && n->display->scriptMask ? n->mask : Value::null();
    }, [](Vm &vm, const Value &self, Args a) {
        setMask(vm, thisNode(vm, self), a[0]);
        return Value();
    });
    b.property(QStringLiteral("blendMode"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = thisDisplay(vm, self);
        // A stored blendMode outside the table is clamped to the first or last name when read.
        return Value(QLatin1String(blendNames[std::clamp(d->blendMode, 0, int(std::size(blendNames)) - 1)]));
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self);
        const QString mode = vm.toString(a[0]);
        // Only an exact name matches. Any other string throws ArgumentError and leaves blendMode
        // unchanged.
        for (int i = 1; i < int(std::size(blendNames)); ++i)
            if (mode == QLatin1String(blendNames[i])) {
                d->blendMode = i;
                return Value();
            }
        vm.throwError(QStringLiteral("ArgumentError"), 2008, {QStringLiteral("blendMode")});
    });
    b.property(QStringLiteral("filters"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        // Each read returns a fresh array, so changing the returned array does not alter the
        // object's filters until it is assigned back.
        std::vector<Value> copy;
        if (n->filters.isObject())
            copy = arrayItems(vm, n->filters);
        return Value(vm.newArray(std::move(copy)));
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayNode *n = thisNode(vm, self);
        DisplayObject *d = thisDisplay(vm, self);
        // The player gets the filters converted by filtersFrom. The node keeps its own copy of the
        // items for the getter, and assigning null clears that copy.
        d->filters = filtersFrom(vm, a[0]);
        n->filters = a[0].isNullish() ? Value() : Value(vm.newArray(arrayItems(vm, a[0])));
        return Value();
    });
    b.property(QStringLiteral("opaqueBackground"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = thisDisplay(vm, self);
        // Reads as a 24-bit RGB number with the alpha dropped. An invalid QColor means no
        // background and reads null; assigning null or undefined stores one.
        return d->opaqueBackground.isValid() ? Value(uint32_t(d->opaqueBackground.rgb() & 0xFFFFFF)) : Value::null();
    }, [](Vm &vm, const Value &self, Args a) {
        thisDisplay(vm, self)->opaqueBackground = a[0].isNullish() ? QColor() : argbColour(vm.toNumber(a[0]), false);
        return Value();
    });
    b.property(QStringLiteral("cacheAsBitmap"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = thisDisplay(vm, self);
        // Reads true whenever filters are present, even if cacheAsBitmap was set to false.
        return Value(d->cacheAsBitmap || !d->filters.empty());
    }, [](Vm &vm, const Value &self, Args a) {
        thisDisplay(vm, self)->cacheAsBitmap = toBoolean(a[0]);
        return Value();
    });
    b.property(QStringLiteral("scrollRect"), [](Vm &vm, const Value &self, Args) {
        const QRectF r = thisDisplay(vm, self)->scrollRect;
        // An empty rectangle stands for no scroll rect and reads as null.
        return r.isEmpty() ? Value::null() : makeRectangle(vm, QRectF(r.x() / 20, r.y() / 20, r.width() / 20, r.height() / 20));
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self);
        const QRectF r = a[0].isObject() ? rectFrom(vm, a[0]) : QRectF();
        // Adding the four fields lets one isfinite check catch a NaN or infinity in any of them. A
        // non-finite field, a non-object, or a width or height of 0 or less all clear the scroll
        // rect. For example, a width of 0 stores an empty QRectF.
        const bool ok = std::isfinite(r.x() + r.y() + r.width() + r.height()) && r.width() > 0 && r.height() > 0;
        d->scrollRect = ok ? QRectF(r.x() * 20, r.y() * 20, r.width() * 20, r.height() * 20) : QRectF();
        return Value();
    });
    // These three are stored unchecked on the node and returned as given.
    stateProperty(b, "scale9Grid", Value::null(), 2);
    stateProperty(b, "accessibilityProperties", Value::null(), 2);
    stateProperty(b, "metaData", Value::null(), 2);
    b.getter(QStringLiteral("loaderInfo"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        Runtime &rt = runtimeOf(vm);
        // Checked in this order. First, a value stored in state under "$loaderInfo". Next, the
        // movie's info for the main root or for anything on the stage. Then the movie's info for
        // the stage node itself. Otherwise null.
        auto it = n->state.find(QStringLiteral("$loaderInfo"));
        if (it != n->state.end())
            return it->second;
        if (n->display && (n->display == &rt.player.root() || rt.onStage(n->display)) && rt.movieInfo)
            return Value(rt.movieInfo);
        return n->isStage && rt.movieInfo ? Value(rt.movieInfo) : Value::null();
    });
    b.getter(QStringLiteral("transform"), [](Vm &vm, const Value &self, Args) {
        // Each read builds a new Transform bound to this object. Calling thisDisplay first makes
        // an object without a display throw before anything is constructed.
        thisDisplay(vm, self);
        Class *t = vm.classByName(QStringLiteral("flash.geom::Transform"));
        Value arg = self;
        return vm.constructClass(t, Args(&arg, 1));
    });
    b.setter(QStringLiteral("transform"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self);
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("transform")});
        // Reads matrix and colorTransform from the given object. The translation is converted from
        // pixels to twips, and transformFromScript marks the placement as set by script.
        const QTransform m = matrixFrom(vm, vm.get(a[0], QStringLiteral("matrix")));
        d->setMatrixFromPlacement(QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() * 20, m.dy() * 20));
        d->transformFromScript = true;
        d->cxform = colorTransformFrom(vm, vm.get(a[0], QStringLiteral("colorTransform")));
        return Value();
    });
    b.method(QStringLiteral("getBounds"), boundsOf, 1);
    b.method(QStringLiteral("getRect"), boundsOf, 1);
    b.method(QStringLiteral("localToGlobal"), [](Vm &vm, const Value &self, Args a) { return mapPoint(vm, self, a[0], true); }, 1);
    b.method(QStringLiteral("globalToLocal"), [](Vm &vm, const Value &self, Args a) { return mapPoint(vm, self, a[0], false); }, 1);
    b.method(QStringLiteral("hitTestPoint"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self);
        Runtime &rt = runtimeOf(vm);
        // Coordinates are stage pixels turned into twips. A missing or non-numeric coordinate
        // becomes NaN, and the test then returns false.
        const QPointF pt(argNumber(vm, a, 0, std::nan("")) * 20, argNumber(vm, a, 1, std::nan("")) * 20);
        if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
            return Value(false);
        const QTransform world = d->worldTransform();
        // With the shape flag set, either the player's content test or a hit on a drawn line
        // counts. Without it, only the world-space bounding box is checked.
        if (argBool(a, 2, false))
            return Value(rt.player.hitsContent(d, world, pt) || hitsLines(d, world, pt));
        return Value(rt.player.boundsIn(d, world).contains(pt));
    }, 3);
    b.method(QStringLiteral("hitTestObject"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = thisDisplay(vm, self), *o = Runtime::displayOf(a[0]);
        if (!o)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("obj")});
        Runtime &rt = runtimeOf(vm);
        // Compares the two world-space bounding boxes only; no shape test is made. A null or
        // non-display argument throws before the comparison.
        return Value(rt.player.boundsIn(d, d->worldTransform()).intersects(rt.player.boundsIn(o, o->worldTransform())));
    }, 1);
    b.done();
}

void installInteractive(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::InteractiveObject"), QStringLiteral("flash.display::DisplayObject"));
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        // Direct construction of InteractiveObject itself throws, as it does for DisplayObject.
        // Unlike that constructor, this one does not set constructed.
        if (n && !n->display && n->klass() && n->klass()->name == QLatin1String("InteractiveObject"))
            vm.throwError(QStringLiteral("ArgumentError"), 2012, {QStringLiteral("InteractiveObject$")});
        return Value();
    });
    // These interactive flags are stored on the node and read back. mouseEnabled starts true and
    // tabIndex starts at -1.
    stateProperty(b, "mouseEnabled", Value(true), 0);
    stateProperty(b, "doubleClickEnabled", Value(false), 0);
    stateProperty(b, "tabEnabled", Value(false), 0);
    stateProperty(b, "tabIndex", Value(-1), 1);
    stateProperty(b, "focusRect", Value::null(), 2);
    stateProperty(b, "contextMenu", Value::null(), 2);
    stateProperty(b, "accessibilityImplementation", Value::null(), 2);
    stateProperty(b, "needsSoftKeyboard", Value(false), 0);
    stateProperty(b, "softKeyboardInputAreaOfInterest", Value::null(), 2);
    // Always returns false.
    b.method(QStringLiteral("requestSoftKeyboard"), [](Vm &, const Value &, Args) { return Value(false); });
    b.done();
}

// flash.geom.Transform: a view on a display object's matrix and colours.
class TransformObject : public Object {
public:
    // The display object this Transform reads and writes. Listing it in references lets the VM's
    // reference walk reach the owner through the Transform.
    Value owner;
    void references(const std::function<void(const Value &)> &visit) const override
    {
        Object::references(visit);
        visit(owner);
    }
};

DisplayObject *ownerOf(Vm &vm, const Value &self)
{
    auto *t = thisAs<TransformObject>(vm, self, "flash.geom.Transform");
    DisplayObject *d = Runtime::displayOf(t->owner);
    // Throws 2037 if the owner no longer resolves to a display object, so every accessor below
    // works on a live object.
    if (!d)
        vm.throwError(QStringLiteral("Error"), 2037);
    return d;
}

void installTransform(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.geom::Transform"));
    b.instances<TransformObject>().sealed();
    b.ctor([](Vm &vm, const Value &self, Args a) {
        // A null or undefined display object throws TypeError before owner is set.
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("displayObject")});
        if (auto *t = self.as<TransformObject>())
            t->owner = a[0];
        return Value();
    }, 1);
    b.property(QStringLiteral("matrix"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = ownerOf(vm, self);
        const QTransform &m = d->matrix;
        // Returns a copy of the local matrix with the translation in pixels. Changes to the copy
        // take effect only when it is assigned back.
        return makeMatrix(vm, QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() / 20, m.dy() / 20));
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = ownerOf(vm, self);
        // Assigning null is ignored here, while the colorTransform setter throws on null.
        if (a[0].isNullish())
            return Value();
        const QTransform m = matrixFrom(vm, a[0]);
        d->setMatrixFromPlacement(QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() * 20, m.dy() * 20));
        d->transformFromScript = true;
        return Value();
    });
    b.property(QStringLiteral("colorTransform"), [](Vm &vm, const Value &self, Args) {
        return makeColorTransform(vm, ownerOf(vm, self)->cxform);
    }, [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = ownerOf(vm, self);
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("colorTransform")});
        d->cxform = colorTransformFrom(vm, a[0]);
        d->transformFromScript = true;
        return Value();
    });
    b.getter(QStringLiteral("concatenatedMatrix"), [](Vm &vm, const Value &self, Args) {
        // The world transform with its translation converted to pixels.
        const QTransform m = ownerOf(vm, self)->worldTransform();
        return makeMatrix(vm, QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx() / 20, m.dy() / 20));
    });
    b.getter(QStringLiteral("concatenatedColorTransform"), [](Vm &vm, const Value &self, Args) {
        ColorTransform c;
        // Starts from a default ColorTransform and combines in each colour transform from the
        // object up through every parent with ColorTransform::after.
        for (DisplayObject *d = ownerOf(vm, self); d; d = d->parent)
            c = c.after(d->cxform);
        return makeColorTransform(vm, c);
    });
    b.getter(QStringLiteral("pixelBounds"), [](Vm &vm, const Value &self, Args) {
        DisplayObject *d = ownerOf(vm, self);
        const QRectF r = runtimeOf(vm).player.boundsIn(d, d->worldTransform());
        // World bounds in whole pixels. x and y are floored, and width and height are rounded up
        // separately. For example, x 30 twips with width 30 twips gives x 1 and width 2.
        return makeRectangle(vm, QRectF(std::floor(r.x() / 20), std::floor(r.y() / 20), std::ceil(r.width() / 20), std::ceil(r.height() / 20)));
    });
    b.done();
}

} // namespace

double displayNumber(DisplayObject *o, int index)
{
    // Reads the numeric property for an index (see the Numeric table). Positions come back in
    // pixels, scales and rotation as stored, and alpha as a percentage. Unknown indices give 0.
    Clip *c = o->asClip();
    switch (index) {
    case 0:
        return o->matrix.dx() / 20.0;
    case 1:
        return o->matrix.dy() / 20.0;
    case 2:
        return o->xscale;
    case 3:
        return o->yscale;
    case 4:
        if (c && c->timeline && c->timeline->reportedFrames() == 0)
            return 0; // a clip with no frames is on none
        // Index 4 is one-based. A clip at internal frame 0 reports 1, a negative frame counts as
        // 0, and a non-clip reports 1.
        return c ? std::max(0, c->frame) + 1 : 1;
    case 5:
        // Index 5 prefers the timeline's reportedFrames over totalFrames. A non-clip reports 1.
        return c ? (c->timeline ? c->timeline->reportedFrames() : c->totalFrames()) : 1;
    case 6:
        return o->cxform.am * 100;
    case 8:
    case 9: {
        // Width and height measure the bounds under the object's own matrix, so scale and rotation
        // are included. Content 2000 twips wide reports 100.
        const QRectF b = o->player.boundsIn(o, o->matrix);
        return (index == 8 ? b.width() : b.height()) / 20.0;
    }
    case 10:
        return o->rotation;
    case 20:
    case 21: {
        bool ok = false;
        // If the world transform cannot be inverted, the stage pointer position is used as is.
        const QTransform inv = o->worldTransform().inverted(&ok);
        const QPointF m = o->player.mouseTwips();
        const QPointF p = ok ? inv.map(m) : m;
        // The pointer is rounded to a whole twip before converting: 105.4 twips becomes 105, which
        // reads as 5.25.
        return std::round(index == 20 ? p.x() : p.y()) / 20.0;
    }
    default:
        return 0;
    }
}

void setDisplayNumber(DisplayObject *o, int index, double n)
{
    // A non-finite value is ignored for every index except x and y, which handle it below.
    if (!std::isfinite(n) && index != 0 && index != 1)
        return;
    switch (index) {
    case 0:
    case 1: {
        // Positions are kept in whole twips; what does not fit (or is not
        // a number) becomes the smallest.
        double twips = std::trunc(n * 20);
        // The negated range test also catches NaN, because every comparison with NaN fails. So x =
        // NaN, or x = 2e8 pixels, stores -2147483648 twips.
        if (!(twips >= -2147483648.0 && twips <= 2147483647.0))
            twips = -2147483648.0;
        // Only the translation changes; the scale, rotation and skew part of the matrix is kept.
        o->matrix = index == 0 ? QTransform(o->matrix.m11(), o->matrix.m12(), o->matrix.m21(), o->matrix.m22(), twips, o->matrix.dy())
                               : QTransform(o->matrix.m11(), o->matrix.m12(), o->matrix.m21(), o->matrix.m22(), o->matrix.dx(), twips);
        o->transformFromScript = true;
        break;
    }
    case 2:
        o->xscale = n;
        // The scale is stored as a percentage, and updateMatrixFromScript rebuilds the matrix from
        // the scales and rotation.
        o->updateMatrixFromScript();
        break;
    case 3:
        o->yscale = n;
        o->updateMatrixFromScript();
        break;
    case 6:
        // The percentage goes back to a multiplier: 50 becomes 0.5.
        o->cxform.am = n / 100;
        o->transformFromScript = true;
        break;
    case 8:
    case 9: {
        // Negative sizes are ignored.
        if (n < 0)
            break;
        // The scale comes from the untransformed bounds. Content 2000 twips wide set to width 50
        // gives 50 * 20 / 2000 * 100 = 50 percent. Content with no size sets the scale to 0.
        const QRectF b = o->player.boundsIn(o, QTransform());
        const double size = index == 8 ? b.width() : b.height();
        (index == 8 ? o->xscale : o->yscale) = size > 0 ? n * 20 / size * 100 : 0;
        o->updateMatrixFromScript();
        break;
    }
    case 10:
        // fmod keeps the sign, and one correction brings the value into -180..180. For example,
        // 270 becomes -90, -200 becomes 160, and 720 becomes 0.
        o->rotation = std::fmod(n, 360.0);
        if (o->rotation > 180)
            o->rotation -= 360;
        if (o->rotation < -180)
            o->rotation += 360;
        o->updateMatrixFromScript();
        break;
    default:
        break;
    }
}

// Registers each installer under the class name it defines.
AVM2_REGISTER("flash.display::DisplayObject", installDisplayObject);
AVM2_REGISTER("flash.display::InteractiveObject", installInteractive);
AVM2_REGISTER("flash.geom::Transform", installTransform);

} // namespace orv::flash::avm2
