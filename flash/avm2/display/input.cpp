// Mouse and keyboard: the object under the pointer, the events it gets,
// and keys to the focus.
#include "flash/avm2/display/runtime.h"

#include "flash/drawing.h"

namespace orv::flash::avm2 {

namespace {

// Reads a boolean switch such as mouseEnabled from the object's script-side state. An object with
// no script node, or a node that never set the key, counts as true, so only an explicit false
// turns the switch off.
bool flag(DisplayObject *o, const char *k)
{
    auto *n = static_cast<DisplayNode *>(o->as3Object());
    if (!n)
        return true;
    auto it = n->state.find(QLatin1String(k));
    return it == n->state.end() || toBoolean(it->second);
}

} // namespace

// Tests children from the end of the map back to the start, so the one drawn on top is tested
// first. It skips invisible, removed and clipDepth objects and objects used as masks. It returns
// the innermost hit object, or the clip itself when only its own fills contain the point, or null.
DisplayObject *Runtime::topmostAt(Clip *c, const QTransform &world, QPointF pt)
{
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        DisplayObject *o = it->second.get();
        if (!o->visible || o->removed || o->clipDepth || o->maskUsers > 0)
            continue;
        // Child's world transform: its own matrix is applied first, then the parent's world
        // transform.
        const QTransform w = o->matrix * world;
        // Children that take no clicks leave them to what holds them.
        if (Clip *oc = o->asClip(); oc && !flag(o, "mouseChildren")) {
            if (player.hitsContent(o, w, pt) && flag(o, "mouseEnabled"))
                return o;
        } else if (Clip *oc = o->asClip()) {
            // An inner hit inside a clip whose children take clicks. If that inner object has
            // mouseEnabled false, the click goes to this clip instead, or to nothing when the clip
            // is disabled too.
            if (DisplayObject *inner = topmostAt(oc, w, pt)) {
                if (!flag(inner, "mouseEnabled"))
                    return flag(o, "mouseEnabled") ? o : nullptr;
                return inner;
            }
        } else if (player.hitsContent(o, w, pt) && flag(o, "mouseEnabled")) {
            return o;
        }
    }
    // Under its children, what the clip drew itself.
    bool ok = false;
    // A world matrix that cannot be inverted (for example, scale zero) leaves ok false, and the
    // clip's own drawing is then not tested.
    const QPointF local = world.inverted(&ok).map(pt);
    if (ok && c->drawing)
        for (const auto &g : c->drawing->built().groups)
            for (const auto &path : g.fills)
                if (path.contains(local))
                    return c;
    return nullptr;
}

// Handles one pointer event in this order: update button state, run pointer tasks, find the hit
// object and lift it to an enclosing button, send over/out/roll events on moves, send the event
// itself, send click on release, then run frame scripts.
void Runtime::pointerEvent(const QString &type, QPointF twips)
{
    vm.resetClock();
    if (type == QLatin1String("mouseDown"))
        buttonDown = true;
    else if (type == QLatin1String("mouseUp"))
        buttonDown = false;
    // Loops over a copy, so a task that adds or removes pointer tasks cannot disturb the loop.
    for (auto &task : std::vector<std::function<void(QPointF, bool)>>(pointerTasks))
        task(twips, buttonDown);
    Clip &root = player.root();
    DisplayObject *hit = root.visible ? topmostAt(&root, root.matrix, twips) : nullptr;
    // What is hit in a button counts as the button.
    for (DisplayObject *o = hit; o; o = o->parent)
        if (o->kind() == CharKind::Button || (o->as3Object() && static_cast<DisplayNode *>(o->as3Object())->state.count(QStringLiteral("$button"))))
            hit = o;
    // chain holds the hit object first, then each ancestor up to the root. It is empty when
    // nothing is hit.
    std::vector<Ref<DisplayNode>> chain;
    for (DisplayObject *o = hit; o; o = o->parent)
        chain.push_back(nodeFor(o));
    // When nothing is hit, the event goes to the stage.
    Value target = hit ? Value(nodeFor(hit)) : Value(stage);
    auto send = [&](const Value &to, const QString &t, bool bubbles, const Value &related = Value::null()) {
        if (!to.isObject())
            return;
        guarded([&] {
            Ref<EventObject> e = makeEvent(QStringLiteral("flash.events::MouseEvent"), t, bubbles);
            DisplayObject *d = displayOf(to);
            bool ok = false;
            const QPointF local = d ? d->worldTransform().inverted(&ok).map(twips) : twips;
            // Twips to pixels divides by 20, so 200 twips gives 10. Without a display object or an
            // invertible transform, local coordinates equal stage coordinates.
            e->fields[QStringLiteral("localX")] = Value::fromDouble((ok ? local.x() : twips.x()) / 20);
            e->fields[QStringLiteral("localY")] = Value::fromDouble((ok ? local.y() : twips.y()) / 20);
            e->fields[QStringLiteral("stageX")] = Value::fromDouble(twips.x() / 20);
            e->fields[QStringLiteral("stageY")] = Value::fromDouble(twips.y() / 20);
            e->fields[QStringLiteral("buttonDown")] = Value(buttonDown);
            e->fields[QStringLiteral("relatedObject")] = related;
            dispatch(to, e.get());
        });
    };
    if (type == QLatin1String("mouseMove")) {
        // Out of what it left and over what it reached: mouseOut and
        // mouseOver bubble; rollOut and rollOver go to each object left
        // or entered alone.
        const std::vector<Ref<DisplayNode>> before = hoverChain;
        // Only the innermost objects are compared, so these events fire only when the innermost
        // hovered object changes.
        const Ref<DisplayNode> was = before.empty() ? nullptr : before.front();
        const Ref<DisplayNode> now = chain.empty() ? nullptr : chain.front();
        if (was != now) {
            auto contains = [](const std::vector<Ref<DisplayNode>> &v, const Ref<DisplayNode> &o) {
                return std::find(v.begin(), v.end(), o) != v.end();
            };
            if (was)
                send(Value(was), QStringLiteral("mouseOut"), true, now ? Value(now) : Value::null());
            // rollOut goes, innermost first, to each object of the old chain that is not in the
            // new one. The rollOver loop below goes outermost first, to each new object that was
            // not in the old chain.
            for (const auto &o : before)
                if (!contains(chain, o))
                    send(Value(o), QStringLiteral("rollOut"), false, now ? Value(now) : Value::null());
            if (now)
                send(Value(now), QStringLiteral("mouseOver"), true, was ? Value(was) : Value::null());
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if (!contains(before, *it))
                    send(Value(*it), QStringLiteral("rollOver"), false, was ? Value(was) : Value::null());
            hoverChain = chain;
        }
    }
    send(target, type, true);
    // A click is a press and a release on the same object (or both on
    // nothing but the stage).
    if (type == QLatin1String("mouseDown")) {
        pressed = hit ? nodeFor(hit) : nullptr;
        pressedNothing = !hit;
    } else if (type == QLatin1String("mouseUp")) {
        // A click needs the release to land on the same innermost object as the press, or needs
        // both to hit nothing. For example, pressing on a button and releasing outside it leaves
        // chain.front() different from pressed, so no click is sent.
        if (hit ? pressed == chain.front() : pressedNothing)
            send(target, QStringLiteral("click"), true);
        pressed = nullptr;
        pressedNothing = false;
    }
    runFrameScripts();
}

// Sends a bubbling KeyboardEvent carrying keyCode and charCode, then runs frame scripts.
void Runtime::keyEvent(const QString &type, int keyCode, int charCode)
{
    vm.resetClock();
    // Without a focus, keys go to the main timeline and up to the stage.
    Value target = focus.isObject() ? focus : Value(nodeFor(&player.root()));
    // If even the root has no object, the call returns without sending an event and without
    // running frame scripts.
    if (!target.isObject())
        return;
    guarded([&] {
        Ref<EventObject> e = makeEvent(QStringLiteral("flash.events::KeyboardEvent"), type, true);
        e->fields[QStringLiteral("keyCode")] = Value(keyCode);
        e->fields[QStringLiteral("charCode")] = Value(charCode);
        dispatch(target, e.get());
    });
    runFrameScripts();
}

} // namespace orv::flash::avm2
