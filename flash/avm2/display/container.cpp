// DisplayObjectContainer, Sprite, MovieClip, Shape and Stage.
#include "flash/avm2/display/runtime.h"

#include "swf/bytes.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Every container method gets its receiver's DisplayNode through this, naming
// DisplayObjectContainer as the expected type.
DisplayNode *thisNode(Vm &vm, const Value &self)
{
    return thisAs<DisplayNode>(vm, self, "flash.display.DisplayObjectContainer");
}

// The clip a container stands for; the stage's is the main timeline.
Clip *containerClip(Vm &vm, const Value &self)
{
    DisplayNode *n = thisNode(vm, self);
    if (n->isStage)
        return &runtimeOf(vm).player.root();
    // A node with no display object, or one whose display object is not a clip, cannot hold
    // children, so Error 2037 is thrown instead of returning null.
    Clip *c = n->display ? n->display->asClip() : nullptr;
    if (!c)
        vm.throwError(QStringLiteral("Error"), 2037);
    return c;
}

// The stage reports exactly one child, the main timeline. Any other container lists its clip's
// children in display order.
std::vector<DisplayObject *> childList(Vm &vm, const Value &self)
{
    DisplayNode *n = thisNode(vm, self);
    if (n->isStage)
        return {&runtimeOf(vm).player.root()};
    return Runtime::children(containerClip(vm, self));
}

// Checks an argument meant to be a display object. Null or undefined throws TypeError 2007 with
// the parameter name, and any other non-display value throws TypeError 1034, which describes the
// value.
DisplayObject *childArg(Vm &vm, const Value &v, const char *name)
{
    if (v.isNullish())
        vm.throwError(QStringLiteral("TypeError"), 2007, {QLatin1String(name)});
    DisplayObject *d = Runtime::displayOf(v);
    if (!d)
        vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(v), QStringLiteral("flash.display.DisplayObject")});
    return d;
}

// Returns the script object the runtime keeps for a display object, through nodeFor.
Value nodeValue(Vm &vm, DisplayObject *d)
{
    return Value(runtimeOf(vm).nodeFor(d));
}

// Shared by addChild and addChildAt. It rejects adding a clip to itself (2024) and adding one of
// the container's ancestors (2150, found by walking up from the container). It then checks the
// index when asked and inserts through addChildAt.
Value addAt(Vm &vm, const Value &self, const Value &childValue, int index, bool checkIndex)
{
    Clip *parent = containerClip(vm, self);
    DisplayObject *child = childArg(vm, childValue, "child");
    if (child == parent)
        vm.throwError(QStringLiteral("ArgumentError"), 2024);
    for (DisplayObject *a = parent->parent; a; a = a->parent)
        if (a == child)
            vm.throwError(QStringLiteral("ArgumentError"), 2150);
    std::vector<DisplayObject *> kids = Runtime::children(parent);
    // A child that is already in this container is moved rather than added, so it does not count.
    // Example: three children with the child among them give count = 2, so the valid indices are 0
    // to 2.
    const int count = int(kids.size()) - (child->parent == parent ? 1 : 0);
    if (checkIndex && (index < 0 || index > count))
        vm.throwError(QStringLiteral("RangeError"), 2006);
    // The index is clamped to count, so addChild's very large index always appends at the end.
    runtimeOf(vm).addChildAt(parent, child, std::min(index, count));
    return childValue;
}

void reorder(Vm &vm, Clip *c, DisplayObject *child, int index)
{
    runtimeOf(vm).addChildAt(c, child, index);
}

void installContainer(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::DisplayObjectContainer"), QStringLiteral("flash.display::InteractiveObject"));
    // Only a direct construction of DisplayObjectContainer itself throws ArgumentError 2012: a
    // node with no display object, not the stage, and whose class name is exactly
    // DisplayObjectContainer. Subclasses and timeline-made nodes pass.
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        if (n && !n->display && !n->isStage && n->klass() && n->klass()->name == QLatin1String("DisplayObjectContainer"))
            vm.throwError(QStringLiteral("ArgumentError"), 2012, {QStringLiteral("DisplayObjectContainer$")});
        return Value();
    });
    // For the stage this is always 1, since childList gives only the root clip.
    b.getter(QStringLiteral("numChildren"), [](Vm &vm, const Value &self, Args) { return Value(int32_t(childList(vm, self).size())); });
    b.method(QStringLiteral("addChild"), [](Vm &vm, const Value &self, Args a) {
        // 1 << 30 with no index check means "after the last child", because addAt clamps it to the
        // child count.
        return addAt(vm, self, a[0], 1 << 30, false);
    }, 1);
    b.method(QStringLiteral("addChildAt"), [](Vm &vm, const Value &self, Args a) {
        // A missing index defaults to 0, so the child is placed at the bottom, and the index is
        // range-checked.
        return addAt(vm, self, a[0], argInt(vm, a, 1, 0), true);
    }, 2);
    b.method(QStringLiteral("removeChild"), [](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        DisplayObject *child = childArg(vm, a[0], "child");
        // A child still linked to this container but marked removed is treated as not being a
        // child.
        if (child->parent != c || child->removed)
            vm.throwError(QStringLiteral("ArgumentError"), 2025);
        runtimeOf(vm).removeChild(c, child);
        return a[0];
    }, 1);
    b.method(QStringLiteral("removeChildAt"), [](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        const std::vector<DisplayObject *> v = childList(vm, self);
        // A missing index defaults to -1, so it fails the range check with RangeError 2006.
        const int i = argInt(vm, a, 0, -1);
        if (i < 0 || i >= int(v.size()))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        // The script value is taken before removal, while the child is still attached, and
        // returned to the caller.
        const Value out = nodeValue(vm, v[size_t(i)]);
        runtimeOf(vm).removeChild(c, v[size_t(i)]);
        return out;
    }, 1);
    b.method(QStringLiteral("removeChildren"), [](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        const std::vector<DisplayObject *> v = childList(vm, self);
        // The default end, 0x7FFFFFFF, means "through the last child". Example: with five children
        // and no arguments, from = 0 and last = 4.
        const int from = argInt(vm, a, 0, 0), to = argInt(vm, a, 1, 0x7FFFFFFF);
        const int last = to == 0x7FFFFFFF ? int(v.size()) - 1 : to;
        // An empty range returns with no error. This includes an empty container called with no
        // arguments, where last = -1 and from = 0.
        if (from > last)
            return Value();
        if (from < 0 || last >= int(v.size()))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        // All values are collected before any removal, so the indices in the snapshot v are not
        // changed by the removals. The parent is checked again so that a child no longer in c by
        // the time it is reached is skipped.
        std::vector<Value> gone;
        for (int i = from; i <= last; ++i)
            gone.push_back(nodeValue(vm, v[size_t(i)]));
        for (const Value &g : gone)
            if (DisplayObject *d = Runtime::displayOf(g); d && d->parent == c)
                runtimeOf(vm).removeChild(c, d);
        return Value();
    }, 2);
    b.method(QStringLiteral("getChildAt"), [](Vm &vm, const Value &self, Args a) {
        const std::vector<DisplayObject *> v = childList(vm, self);
        const int i = argInt(vm, a, 0, -1);
        if (i < 0 || i >= int(v.size()))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        return nodeValue(vm, v[size_t(i)]);
    }, 1);
    b.method(QStringLiteral("getChildByName"), [](Vm &vm, const Value &self, Args a) {
        const QString name = vm.toString(a[0]);
        // The first child in display order whose name matches is returned. Null is returned if
        // none matches.
        for (DisplayObject *d : childList(vm, self))
            if (d->name == name)
                return nodeValue(vm, d);
        return Value::null();
    }, 1);
    b.method(QStringLiteral("getChildIndex"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *child = childArg(vm, a[0], "child");
        const std::vector<DisplayObject *> v = childList(vm, self);
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == child)
                return Value(int32_t(i));
        // A value that is not among the children throws ArgumentError 2025, even when it is a
        // valid display object.
        vm.throwError(QStringLiteral("ArgumentError"), 2025);
    }, 1);
    b.method(QStringLiteral("setChildIndex"), [](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        DisplayObject *child = childArg(vm, a[0], "child");
        const std::vector<DisplayObject *> v = childList(vm, self);
        const int i = argInt(vm, a, 1, -1);
        if (child->parent != c)
            vm.throwError(QStringLiteral("ArgumentError"), 2025);
        // The index is checked against the current child count, so the valid values are 0 to
        // numChildren - 1. addChildAt then moves the existing child to that index.
        if (i < 0 || i >= int(v.size()))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        reorder(vm, c, child, i);
        return Value();
    }, 2);
    // Swaps two children in the clip's depth-keyed map. Both the owning entries and the depth
    // fields are exchanged, so each child's depth keeps matching its map key. If the two are the
    // same child, or either is not found at its own depth in c, nothing changes.
    auto swap = [](Vm &vm, Clip *c, DisplayObject *x, DisplayObject *y) {
        if (x == y)
            return;
        auto ix = c->children.find(x->depth), iy = c->children.find(y->depth);
        if (ix == c->children.end() || iy == c->children.end() || ix->second.get() != x || iy->second.get() != y)
            return;
        std::swap(ix->second, iy->second);
        std::swap(x->depth, y->depth);
        (void)vm;
    };
    b.method(QStringLiteral("swapChildren"), [swap](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        DisplayObject *x = childArg(vm, a[0], "child1"), *y = childArg(vm, a[1], "child2");
        if (x->parent != c || y->parent != c)
            vm.throwError(QStringLiteral("ArgumentError"), 2025);
        swap(vm, c, x, y);
        return Value();
    }, 2);
    // Both indices must lie within the current child list. Otherwise RangeError 2006 is thrown,
    // before anything is swapped.
    b.method(QStringLiteral("swapChildrenAt"), [swap](Vm &vm, const Value &self, Args a) {
        Clip *c = containerClip(vm, self);
        const std::vector<DisplayObject *> v = childList(vm, self);
        const int i = argInt(vm, a, 0, -1), j = argInt(vm, a, 1, -1);
        if (i < 0 || j < 0 || i >= int(v.size()) || j >= int(v.size()))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        swap(vm, c, v[size_t(i)], v[size_t(j)]);
        return Value();
    }, 2);
    b.method(QStringLiteral("contains"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *child = childArg(vm, a[0], "child");
        DisplayNode *n = thisNode(vm, self);
        // For the stage the question is whether the child is on the stage at all.
        if (n->isStage)
            return Value(runtimeOf(vm).onStage(child));
        // The walk starts at the child itself, so a container contains itself.
        for (DisplayObject *o = child; o; o = o->parent)
            if (o == n->display)
                return Value(true);
        return Value(false);
    }, 1);
    // Collects every visible object whose content is hit by the point. The walk is depth-first,
    // and each parent comes before its descendants.
    b.method(QStringLiteral("getObjectsUnderPoint"), [](Vm &vm, const Value &self, Args a) {
        Runtime &rt = runtimeOf(vm);
        // The point is scaled by 20 into the units hitsContent uses. Stage sizes divide the frame
        // rectangle by the same factor.
        const QPointF pt = pointFrom(vm, a[0]) * 20;
        std::vector<Value> out;
        std::function<void(DisplayObject *)> walk = [&](DisplayObject *d) {
            for (DisplayObject *k : Runtime::children(d->asClip())) {
                // Non-clips, and clips that have their own drawing, are hit-tested. An invisible
                // object is skipped, but its children are still walked, because the recursion
                // below does not check visible.
                if (!k->asClip() || k->drawing) {
                    if (k->visible && rt.player.hitsContent(k, k->worldTransform(), pt))
                        out.push_back(nodeValue(vm, k));
                }
                if (k->asClip())
                    walk(k);
            }
        };
        walk(containerClip(vm, self));
        return Value(vm.newArray(std::move(out)));
    }, 1);
    b.method(QStringLiteral("areInaccessibleObjectsUnderPoint"), [](Vm &, const Value &, Args) { return Value(false); }, 1);
    // mouseChildren and tabChildren live in the node's state map. Each reads true until it is set,
    // and a set value is stored after boolean conversion.
    for (const char *k : {"mouseChildren", "tabChildren"}) {
        const QString key = QLatin1String(k);
        b.property(key, [key](Vm &vm, const Value &self, Args) {
            DisplayNode *n = thisNode(vm, self);
            auto it = n->state.find(key);
            return it == n->state.end() ? Value(true) : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisNode(vm, self)->state[key] = Value(toBoolean(a[0]));
            return Value();
        });
    }
    b.done();
}

// Creates the node's Graphics object on first use and points it back at the node. Later calls
// return the same object.
Value graphicsOf(Vm &vm, DisplayNode *n)
{
    if (!n->graphics) {
        Class *g = vm.classByName(QStringLiteral("flash.display::Graphics"));
        n->graphics = vm.allocate(g);
        static_cast<GraphicsObject *>(n->graphics.get())->owner = n;
    }
    return Value(n->graphics.get());
}

void installSprite(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Sprite"), QStringLiteral("flash.display::DisplayObjectContainer"));
    // The constructor takes one of three paths. A node made by a timeline already has a display
    // object. A class linked to a sprite symbol instantiates that symbol. Anything else gets a new
    // empty clip. The stage and non-nodes do nothing.
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        if (!n || n->isStage)
            return Value();
        Runtime &rt = runtimeOf(vm);
        if (n->display) {
            // A timeline's clip: what its first frame placed is built now.
            if (Clip *c = n->display->asClip())
                rt.buildPlacedChildren(c);
            return Value();
        }
        // This is set only for nodes created by script. Timeline-made nodes returned above without
        // setting it.
        n->constructed = true;
        // A class linked to a symbol of the movie shows that symbol, its
        // first frame's children there for the constructor.
        if (const uint16_t id = rt.symbolOf(n->klass()))
            if (const Character *ch = rt.player.movie().character(id); ch && ch->kind == CharKind::Sprite) {
                if (std::unique_ptr<DisplayObject> d = rt.player.instantiate(ch, nullptr)) {
                    d->scripted = true;
                    // Script-made instances are named "instance" plus the player's next instance
                    // number.
                    d->name = QStringLiteral("instance%1").arg(rt.player.nextInstanceNumber());
                    DisplayObject *raw = d.get();
                    // The node takes ownership of the display object before binding, so the raw
                    // pointer stays valid for bind and initialiseClip.
                    n->owned = std::move(d);
                    rt.bind(n, raw, true);
                    if (Clip *c = raw->asClip())
                        rt.player.initialiseClip(c);
                    return Value();
                }
            }
        // This is reached when the class has no linked symbol, the symbol is not a sprite, or
        // instantiation fails.
        rt.newClip(n);
        return Value();
    });
    b.getter(QStringLiteral("graphics"), [](Vm &vm, const Value &self, Args) { return graphicsOf(vm, thisNode(vm, self)); });
    // buttonMode reads false and useHandCursor reads true until script sets them. Both are stored
    // as booleans in the node's state.
    for (const auto &[k, on] : {std::pair{"buttonMode", false}, std::pair{"useHandCursor", true}}) {
        const QString key = QLatin1String(k);
        const bool initial = on;
        b.property(key, [key, initial](Vm &vm, const Value &self, Args) {
            DisplayNode *n = thisNode(vm, self);
            auto it = n->state.find(key);
            return it == n->state.end() ? Value(initial) : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisNode(vm, self)->state[key] = Value(toBoolean(a[0]));
            return Value();
        });
    }
    {
        // hitArea is stored exactly as given, with no check, and reads null until set.
        const QString key = QStringLiteral("hitArea");
        b.property(key, [key](Vm &vm, const Value &self, Args) {
            DisplayNode *n = thisNode(vm, self);
            auto it = n->state.find(key);
            return it == n->state.end() ? Value::null() : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisNode(vm, self)->state[key] = a[0];
            return Value();
        });
    }
    b.property(QStringLiteral("soundTransform"), [](Vm &vm, const Value &self, Args) {
        DisplayNode *n = thisNode(vm, self);
        auto it = n->state.find(QStringLiteral("soundTransform"));
        // A never-set soundTransform is passed to displaySoundTransform as undefined.
        return displaySoundTransform(vm, it == n->state.end() ? Value() : it->second);
    }, [](Vm &vm, const Value &self, Args a) {
        thisNode(vm, self)->state[QStringLiteral("soundTransform")] = keptSoundTransform(vm, a[0]);
        return Value();
    });
    b.getter(QStringLiteral("dropTarget"), [](Vm &, const Value &, Args) { return Value::null(); });
    // A receiver with no display object returns without dragging.
    b.method(QStringLiteral("startDrag"), [](Vm &vm, const Value &self, Args a) {
        DisplayObject *d = Runtime::displayOf(self);
        if (!d)
            return Value();
        std::optional<QRectF> limit;
        // Argument 1, lockCenter, defaults to false. The bounds rectangle is scaled by 20 and
        // normalised, so a negative size is flipped. Example: x = 100 and width = -50 become x =
        // 2000 and width = -1000, which normalises to x = 1000 and width = 1000.
        if (a[1].isObject()) {
            const QRectF r = rectFrom(vm, a[1]);
            limit = QRectF(r.x() * 20, r.y() * 20, r.width() * 20, r.height() * 20).normalized();
        }
        runtimeOf(vm).player.startDrag(d, argBool(a, 0, false), limit);
        return Value();
    }, 2);
    b.method(QStringLiteral("stopDrag"), [](Vm &vm, const Value &, Args) {
        runtimeOf(vm).player.stopDrag();
        return Value();
    });
    b.done();
}

void installShape(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Shape"), QStringLiteral("flash.display::DisplayObject"));
    // A Shape made by script gets a new clip. One made by a timeline already has a display object.
    b.ctor([](Vm &vm, const Value &self, Args) {
        if (auto *n = self.as<DisplayNode>(); n && !n->display)
            runtimeOf(vm).newClip(n);
        return Value();
    });
    b.getter(QStringLiteral("graphics"), [](Vm &vm, const Value &self, Args) {
        return graphicsOf(vm, thisAs<DisplayNode>(vm, self, "flash.display.Shape"));
    });
    b.done();
    // These come only from timelines.
    auto timelineOnly = [](const char *name) {
        return [name](Vm &vm, const Value &self, Args) {
            auto *n = self.as<DisplayNode>();
            if (n && !n->display)
                vm.throwError(QStringLiteral("ArgumentError"), 2012, {QLatin1String(name)});
            return Value();
        };
    };
    ClassBuilder m(vm, QStringLiteral("flash.display::MorphShape"), QStringLiteral("flash.display::DisplayObject"));
    m.ctor(timelineOnly("MorphShape$"));
    m.done();
    ClassBuilder t(vm, QStringLiteral("flash.text::StaticText"), QStringLiteral("flash.display::DisplayObject"));
    t.ctor(timelineOnly("StaticText$"));
    // StaticText's text always reads as an empty string.
    t.getter(QStringLiteral("text"), [](Vm &, const Value &, Args) { return Value(QString()); });
    t.done();
}

// offset is the scene's first frame as an absolute 0-based index. frames is the scene's length.
struct SceneInfo {
    QString name;
    int offset = 0;
    int frames = 1;
};

// The clip's scenes: the main timeline's as declared, else one scene of all frames.
std::vector<SceneInfo> scenesOf(Clip *c)
{
    const Timeline *tl = c->timeline;
    const int total = tl ? tl->reportedFrames() : c->totalFrames();
    std::vector<SceneInfo> out;
    if (tl)
        for (size_t i = 0; i < tl->scenes.size(); ++i) {
            // Each scene runs up to the next scene's start, and the last runs to the total. The
            // clamps keep both ends within [0, total] and the end at or after the start. Example:
            // total = 30 with scenes starting at 0 and 10 gives (0, 10) and (10, 20).
            const int from = std::clamp(tl->scenes[i].first, 0, total);
            const int to = i + 1 < tl->scenes.size() ? std::clamp(tl->scenes[i + 1].first, from, total) : total;
            out.push_back({tl->scenes[i].second, from, std::max(0, to - from)});
        }
    if (out.empty())
        out.push_back({QStringLiteral("Scene 1"), 0, total});
    return out;
}

// Returns the last scene, in list order, whose offset is at or before the frame, or scene 0 if
// none is.
size_t sceneAt(const std::vector<SceneInfo> &scenes, int frame)
{
    size_t at = 0;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].offset <= frame)
            at = i;
    return at;
}

const std::vector<std::pair<int, QString>> &labelsOf(Clip *c)
{
    // The empty vector is static, so the returned reference stays valid for clips without a
    // timeline.
    static const std::vector<std::pair<int, QString>> none;
    return c->timeline ? c->timeline->frameLabels : none;
}

// A receiver that is not a clip throws TypeError 1034, naming MovieClip.
Clip *thisClip(Vm &vm, const Value &self)
{
    Clip *c = Runtime::clipOf(self);
    if (!c)
        vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(self), QStringLiteral("flash.display.MovieClip")});
    return c;
}

// The absolute frame index a goto argument names, within the given scene or the current one.
int frameArg(Vm &vm, Clip *c, const Value &v, const Value &sceneArg)
{
    const auto scenes = scenesOf(c);
    size_t si = sceneAt(scenes, c->frame);
    // A named scene must exist, or ArgumentError 2108 is thrown. Otherwise the scene holding the
    // current frame is used.
    const bool named = !sceneArg.isNullish();
    if (named) {
        const QString want = vm.toString(sceneArg);
        auto it = std::find_if(scenes.begin(), scenes.end(), [&](const SceneInfo &s) { return s.name == want; });
        if (it == scenes.end())
            vm.throwError(QStringLiteral("ArgumentError"), 2108, {want});
        si = size_t(it - scenes.begin());
    }
    const SceneInfo &scene = scenes[si];
    // A fraction is taken as a label. Movies before version 11 go to the
    // scene's first frame for a label they lack.
    const bool lenient = vm.swfVersion < 11;
    double d = 0;
    // Whole numbers, null, undefined and booleans are read as frame numbers: true becomes frame 1
    // and null becomes 0. Any other number, such as 2.5, falls through to the label search under
    // its string form.
    if ((v.isNumeric() && vm.toNumber(v) == std::trunc(vm.toNumber(v))) || v.isNullish() || v.isBool()) {
        d = vm.toNumber(v);
    } else {
        // Text that reads as a number is a frame number, anything else a label.
        const QString want = vm.toString(v);
        // A blank string, or a number that is not whole, is forced to NaN so it is looked up as a
        // label. A string such as "3" becomes frame 3.
        d = want.trimmed().isEmpty() || v.isNumeric() ? qQNaN() : vm.toNumber(Value(want));
        if (std::isnan(d)) {
            // Labels inside the chosen scene are tried first. The whole timeline is tried only
            // when no scene was named. After that, an old movie falls back to the scene's first
            // frame and a newer one throws ArgumentError 2109.
            for (const auto &[f, name] : labelsOf(c))
                if (name == want && f >= scene.offset && f < scene.offset + scene.frames)
                    return f;
            if (!named)
                for (const auto &[f, name] : labelsOf(c))
                    if (name == want)
                        return f;
            if (lenient)
                return scene.offset;
            vm.throwError(QStringLiteral("ArgumentError"), 2109, {want, scene.name});
        }
    }
    // The number is truncated to 32 bits, anything beyond (or NaN) taken
    // as the lowest; one less than the lowest wraps to the highest.
    const int32_t n = std::isnan(d) || d <= -2147483649.0 || d >= 2147483648.0 ? INT32_MIN : int32_t(d);
    // Frame numbers are 1-based, so one is subtracted. Example: frame 5 in a scene at offset 10
    // gives 10 + 4 = 14. Null gives n = 0 and index -1. Undefined gives INT32_MIN, which wraps to
    // INT32_MAX.
    const int32_t index = int32_t(uint32_t(n) - 1u);
    // The sum is made in 64 bits so offset plus INT32_MAX cannot overflow. It is then clamped to
    // -1 through INT32_MAX.
    return int(std::clamp<int64_t>(int64_t(scene.offset) + index, -1, INT32_MAX));
}

void gotoFrame(Vm &vm, const Value &self, Args a, bool play)
{
    Clip *c = thisClip(vm, self);
    const int frame = frameArg(vm, c, a[0], a.size() > 1 ? a[1] : Value());
    // The second argument, when present, is the scene. goTo receives the clip's script object.
    runtimeOf(vm).goTo(static_cast<DisplayNode *>(c->as3Object()), frame, play);
}

Value frameLabels(Vm &vm, Clip *c, const SceneInfo &scene)
{
    std::vector<Value> out;
    Class *fl = vm.classByName(QStringLiteral("flash.display::FrameLabel"));
    for (const auto &[f, name] : labelsOf(c)) {
        if (f < scene.offset || f >= scene.offset + scene.frames)
            continue;
        // Labels outside the scene are left out. Frames are made 1-based and scene-relative: a
        // label at absolute frame 12 in a scene at offset 10 becomes frame 3.
        Value args[2] = {Value(name), Value(f - scene.offset + 1)};
        out.push_back(vm.constructClass(fl, Args(args, 2)));
    }
    return Value(vm.newArray(std::move(out)));
}

Value sceneObject(Vm &vm, Clip *c, const SceneInfo &scene)
{
    Class *sc = vm.classByName(QStringLiteral("flash.display::Scene"));
    // Each Scene is built with its name, its labels array, and its frame count.
    Value args[3] = {Value(scene.name), frameLabels(vm, c, scene), Value(scene.frames)};
    return vm.constructClass(sc, Args(args, 3));
}

// The label of the given frame, or of the nearest labelled frame before it.
QString labelAt(Clip *c, int frame, bool exact)
{
    int best = -1;
    QString out;
    for (const auto &[f, name] : labelsOf(c))
        if (exact ? f == frame : (f <= frame && f >= best)) {
            best = f;
            out = name;
        }
    return out;
}

void installMovieClip(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::MovieClip"), QStringLiteral("flash.display::Sprite"));
    b.dynamic();
    b.getter(QStringLiteral("currentFrame"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        const auto scenes = scenesOf(c);
        // The position from displayNumber is made scene-relative by subtracting the current
        // scene's offset.
        return Value::fromDouble(displayNumber(c, 4) - scenes[sceneAt(scenes, c->frame)].offset);
    });
    b.getter(QStringLiteral("totalFrames"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        return Value(c->timeline ? c->timeline->reportedFrames() : c->totalFrames());
    });
    b.getter(QStringLiteral("framesLoaded"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        // framesLoaded always reports the same count as totalFrames.
        return Value(c->timeline ? c->timeline->reportedFrames() : c->totalFrames());
    });
    b.getter(QStringLiteral("isPlaying"), [](Vm &vm, const Value &self, Args) { return Value(thisClip(vm, self)->playing); });
    b.getter(QStringLiteral("currentLabel"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        const QString l = labelAt(c, c->frame, false);
        return l.isNull() ? Value::null() : Value(l);
    });
    b.getter(QStringLiteral("currentFrameLabel"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        const QString l = labelAt(c, c->frame, true);
        return l.isNull() ? Value::null() : Value(l);
    });
    b.getter(QStringLiteral("currentLabels"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        const auto scenes = scenesOf(c);
        return frameLabels(vm, c, scenes[sceneAt(scenes, c->frame)]);
    });
    b.getter(QStringLiteral("currentScene"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        const auto scenes = scenesOf(c);
        return sceneObject(vm, c, scenes[sceneAt(scenes, c->frame)]);
    });
    b.getter(QStringLiteral("scenes"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        std::vector<Value> out;
        for (const SceneInfo &s : scenesOf(c))
            out.push_back(sceneObject(vm, c, s));
        return Value(vm.newArray(std::move(out)));
    });
    // enabled reads true and trackAsMenu reads false until set. Both are stored as booleans in the
    // node's state.
    for (const auto &[k, on] : {std::pair{"enabled", true}, std::pair{"trackAsMenu", false}}) {
        const QString key = QLatin1String(k);
        const bool initial = on;
        b.property(key, [key, initial](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.MovieClip");
            auto it = n->state.find(key);
            return it == n->state.end() ? Value(initial) : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisAs<DisplayNode>(vm, self, "flash.display.MovieClip")->state[key] = Value(toBoolean(a[0]));
            return Value();
        });
    }
    b.method(QStringLiteral("play"), [](Vm &vm, const Value &self, Args) {
        // play and stop only flip the flag; no frame is entered here.
        thisClip(vm, self)->playing = true;
        return Value();
    });
    b.method(QStringLiteral("stop"), [](Vm &vm, const Value &self, Args) {
        thisClip(vm, self)->playing = false;
        return Value();
    });
    b.method(QStringLiteral("gotoAndPlay"), [](Vm &vm, const Value &self, Args a) {
        gotoFrame(vm, self, a, true);
        return Value();
    }, 2);
    b.method(QStringLiteral("gotoAndStop"), [](Vm &vm, const Value &self, Args a) {
        gotoFrame(vm, self, a, false);
        return Value();
    }, 2);
    b.method(QStringLiteral("nextFrame"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        // nextFrame and prevFrame pass the neighbouring absolute frame to goTo and stop the clip
        // there.
        runtimeOf(vm).goTo(static_cast<DisplayNode *>(c->as3Object()), c->frame + 1, false);
        return Value();
    });
    b.method(QStringLiteral("prevFrame"), [](Vm &vm, const Value &self, Args) {
        Clip *c = thisClip(vm, self);
        runtimeOf(vm).goTo(static_cast<DisplayNode *>(c->as3Object()), c->frame - 1, false);
        return Value();
    });
    for (const auto &[key, step] : {std::pair{"nextScene", 1}, std::pair{"prevScene", -1}}) {
        const int by = step;
        b.method(QLatin1String(key), [by](Vm &vm, const Value &self, Args) {
            Clip *c = thisClip(vm, self);
            const auto scenes = scenesOf(c);
            // Past either end it stays in the current scene, at its first frame.
            const long at = long(sceneAt(scenes, c->frame));
            const long to = at + by >= 0 && at + by < long(scenes.size()) ? at + by : at;
            runtimeOf(vm).goTo(static_cast<DisplayNode *>(c->as3Object()), scenes[size_t(to)].offset, true);
            return Value();
        });
    }
    b.method(QStringLiteral("addFrameScript"), [](Vm &vm, const Value &self, Args a) {
        auto *n = thisAs<DisplayNode>(vm, self, "flash.display.MovieClip");
        // Arguments are read in pairs of frame and function, and a final unpaired argument is
        // ignored. A frame outside 0 to 65535 is skipped. A null or undefined function removes
        // that frame's script, and anything else replaces it.
        for (int i = 0; i + 1 < a.size(); i += 2) {
            const int frame = vm.toInt32(a[i]);
            if (frame < 0 || frame >= 65536)
                continue;
            if (a[i + 1].isNullish())
                n->frameScripts.erase(frame);
            else
                n->frameScripts[frame] = a[i + 1];
        }
        return Value();
    });
    b.done();

    // A FrameLabel keeps its constructor arguments in the $name and $frame slots, and its
    // read-only getters return them.
    ClassBuilder label(vm, QStringLiteral("flash.display::FrameLabel"), QStringLiteral("flash.events::EventDispatcher"));
    label.var(QStringLiteral("$name"));
    label.var(QStringLiteral("$frame"));
    label.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("$name"), Value(argString(vm, a, 0)));
        vm.set(self, QStringLiteral("$frame"), Value(argInt(vm, a, 1, 0)));
        return Value();
    }, 2);
    label.getter(QStringLiteral("name"), [](Vm &vm, const Value &self, Args) { return vm.get(self, QStringLiteral("$name")); });
    label.getter(QStringLiteral("frame"), [](Vm &vm, const Value &self, Args) { return vm.get(self, QStringLiteral("$frame")); });
    label.done();
    // A Scene likewise keeps its name, labels array, and frame count in slots behind read-only
    // getters.
    ClassBuilder sc(vm, QStringLiteral("flash.display::Scene"));
    sc.var(QStringLiteral("$name"));
    sc.var(QStringLiteral("$labels"));
    sc.var(QStringLiteral("$frames"));
    sc.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("$name"), Value(argString(vm, a, 0)));
        vm.set(self, QStringLiteral("$labels"), a[1]);
        vm.set(self, QStringLiteral("$frames"), Value(argInt(vm, a, 2, 0)));
        return Value();
    }, 3);
    sc.getter(QStringLiteral("name"), [](Vm &vm, const Value &self, Args) { return vm.get(self, QStringLiteral("$name")); });
    sc.getter(QStringLiteral("labels"), [](Vm &vm, const Value &self, Args) { return vm.get(self, QStringLiteral("$labels")); });
    sc.getter(QStringLiteral("numFrames"), [](Vm &vm, const Value &self, Args) { return vm.get(self, QStringLiteral("$frames")); });
    sc.done();
}

void installStage(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Stage"), QStringLiteral("flash.display::DisplayObjectContainer"));
    // The stage size is the movie's frame rectangle divided by 20 and rounded, so a width of 11000
    // reads as 550. The setters below accept a value and ignore it.
    auto size = [](Vm &vm, bool width) {
        const QRectF r = runtimeOf(vm).player.movie().frameRect();
        return Value(int32_t(std::lround((width ? r.width() : r.height()) / 20)));
    };
    b.property(QStringLiteral("stageWidth"), [size](Vm &vm, const Value &, Args) { return size(vm, true); }, [](Vm &, const Value &, Args) { return Value(); });
    b.property(QStringLiteral("stageHeight"), [size](Vm &vm, const Value &, Args) { return size(vm, false); }, [](Vm &, const Value &, Args) { return Value(); });
    b.property(QStringLiteral("frameRate"), [](Vm &vm, const Value &, Args) { return Value(runtimeOf(vm).player.movie().header.frameRate); },
               [](Vm &, const Value &, Args) { return Value(); });
    // These string properties read their listed default until set. Any value is stored after
    // string conversion, with no check against allowed values.
    const std::pair<const char *, const char *> strings[] = {{"scaleMode", "noScale"}, {"align", ""}, {"quality", "HIGH"},
                                                             {"displayState", "normal"}, {"colorCorrection", "default"}};
    for (const auto &[k, v] : strings) {
        const QString key = QLatin1String(k);
        const QString initial = QLatin1String(v);
        b.property(key, [key, initial](Vm &vm, const Value &self, Args) {
            auto *n = thisNode(vm, self);
            auto it = n->state.find(key);
            return it == n->state.end() ? Value(initial) : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisNode(vm, self)->state[key] = Value(vm.toString(a[0]));
            return Value();
        });
    }
    b.property(QStringLiteral("focus"), [](Vm &vm, const Value &, Args) {
        const Value &f = runtimeOf(vm).focus;
        // A focus that was never set reads as null rather than undefined. Any value given is
        // stored as the focus, unchecked.
        return f.isUndefined() ? Value::null() : f;
    }, [](Vm &vm, const Value &, Args a) {
        runtimeOf(vm).focus = a[0];
        return Value();
    });
    // The colour is the player's background colour masked to 24 bits. Setting it has no effect.
    b.property(QStringLiteral("color"), [](Vm &vm, const Value &, Args) { return Value(uint32_t(runtimeOf(vm).player.background().rgb() & 0xFFFFFF)); },
               [](Vm &, const Value &, Args) { return Value(); });
    // Full-screen sizes are always reported as the stage size.
    b.getter(QStringLiteral("fullScreenWidth"), [size](Vm &vm, const Value &, Args) { return size(vm, true); });
    b.getter(QStringLiteral("fullScreenHeight"), [size](Vm &vm, const Value &, Args) { return size(vm, false); });
    b.property(QStringLiteral("stageFocusRect"), [](Vm &, const Value &, Args) { return Value(true); }, [](Vm &, const Value &, Args) { return Value(); });
    b.getter(QStringLiteral("allowsFullScreen"), [](Vm &, const Value &, Args) { return Value(false); });
    b.method(QStringLiteral("invalidate"), [](Vm &vm, const Value &, Args) {
        // invalidate only sets the renderPending flag in the runtime's shared map.
        runtimeOf(vm).shared[QStringLiteral("renderPending")] = Value(true);
        return Value();
    });
    b.done();
}

} // namespace

// Each registration string lists, separated by spaces, the classes its installer builds.
AVM2_REGISTER("flash.display::DisplayObjectContainer", installContainer);
AVM2_REGISTER("flash.display::Sprite", installSprite);
AVM2_REGISTER("flash.display::Shape flash.display::MorphShape flash.text::StaticText", installShape);
AVM2_REGISTER("flash.display::MovieClip flash.display::FrameLabel flash.display::Scene", installMovieClip);
AVM2_REGISTER("flash.display::Stage", installStage);

} // namespace orv::flash::avm2
