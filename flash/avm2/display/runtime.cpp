// The machine as the player runs it: scripts at the start, the document
// class on the main timeline, frames, timers and the display links.
#include "flash/avm2/display/runtime.h"

#include "flash/avm2/avm2.h"

#include <QtMath>
#include <climits>
#include <cmath>

namespace orv::flash {

// Holds the runtime behind the Avm2 front so callers of Avm2 see only the Player; every Avm2
// method below forwards to it or works on its nodes directly.
struct Avm2::Impl {
    explicit Impl(Player &p) : rt(p) {}
    avm2::Runtime rt;
};

Avm2::Avm2(Player &player) : d(std::make_unique<Impl>(player)) {}
Avm2::~Avm2() = default;

void Avm2::start()
{
    d->rt.start();
}

void Avm2::frameEntered(Clip *c, int frame)
{
    d->rt.frameEntered(c, frame);
}

void Avm2::enterFrame()
{
    d->rt.enterFrame();
}

void Avm2::frameDone()
{
    d->rt.frameDone();
}

void Avm2::pointerEvent(const QString &type, QPointF twips)
{
    d->rt.pointerEvent(type, twips);
}

void Avm2::keyEvent(const QString &type, int keyCode, int charCode)
{
    d->rt.keyEvent(type, keyCode, charCode);
}

void Avm2::clipInitialised(Clip *c)
{
    d->rt.clipInitialised(c);
}

void Avm2::placed(DisplayObject *o)
{
    d->rt.placed(o);
}

// While the hold is on, waitsForParent makes every parented object wait, so placements made during
// the frame step are only built later through built().
void Avm2::holdBuilding(bool hold)
{
    d->rt.holdBuilding = hold;
}

void Avm2::built(Clip *c)
{
    d->rt.buildPlacedChildren(c);
}

// Returns true when the script side keeps the removed object alive (the caller must then not
// delete it), false when it has no script object or that object already owns one.
bool Avm2::keepRemoved(std::unique_ptr<DisplayObject> &o)
{
    auto *node = static_cast<avm2::DisplayNode *>(o->as3Object());
    if (!node || node->owned)
        return false;
    // Listeners for removed and removedFromStage run here and may put the object back on a list or
    // otherwise take it, which the check below detects.
    d->rt.announceRemoved(o.get());
    if (node->owned || !o)
        return true;
    // The node now owns the detached object; release drops the reference the tree held since bind
    // or addChildAt, so the node lives only as long as scripts reach it.
    o->parent = nullptr;
    node->owned = std::move(o);
    // The tree held the node; now the node holds the object.
    avm2::release(node);
    return true;
}

// Called when the player deletes a display object: both sides are unlinked first so neither points
// at freed memory, then the tree's reference to the node is released.
void Avm2::displayDestroyed(DisplayObject *d)
{
    auto *node = static_cast<avm2::DisplayNode *>(d->as3Object());
    d->setAs3Object(nullptr);
    if (!node)
        return;
    node->display = nullptr;
    avm2::release(node);
}

} // namespace orv::flash

namespace orv::flash::avm2 {

// ---------------------------------------------------------------- nodes

void EventObject::references(const std::function<void(const Value &)> &visit) const
{
    // Reports every value this event holds to visit, including the mouse and keyboard fields, so
    // none of them is collected while the event lives.
    Object::references(visit);
    visit(target);
    visit(currentTarget);
    for (const auto &[k, v] : fields)
        visit(v);
}

bool EventDispatcherObject::hasListener(const QString &type, bool capture) const
{
    // Listeners marked removed are still in the list but do not count; capture and non-capture
    // registrations of the same type are told apart.
    for (const Listener &l : listeners)
        if (!l.removed && l.type == type && l.capture == capture)
            return true;
    return false;
}

void EventDispatcherObject::references(const std::function<void(const Value &)> &visit) const
{
    Object::references(visit);
    for (const Listener &l : listeners)
        visit(l.fn);
    visit(forwardTarget);
}

DisplayNode::~DisplayNode()
{
    // The Graphics object may outlive this node, so its owner pointer is cleared rather than left
    // dangling.
    if (auto *g = dynamic_cast<GraphicsObject *>(graphics.get()))
        g->owner = nullptr;
    if (owned) {
        // The owned object is released from the unique_ptr and its link back to this node cleared
        // before deletion, so deleting it does not reach the node being destroyed.
        DisplayObject *d = owned.release();
        d->setAs3Object(nullptr);
        delete d;
    }
    if (display)
        display->setAs3Object(nullptr);
}

void DisplayNode::references(const std::function<void(const Value &)> &visit) const
{
    EventDispatcherObject::references(visit);
    if (graphics)
        visit(Value(graphics.get()));
    visit(filters);
    visit(mask);
    for (const auto &[k, v] : frameScripts)
        visit(v);
}

// The Vm is given this runtime as its host, which runtimeOf relies on; the movie's version is
// copied because goTo chooses its goto rules by it.
Runtime::Runtime(Player &p) : player(p), vm(this)
{
    frameClock.start();
    vm.swfVersion = p.movie().version();
}

Runtime::~Runtime()
{
    // Empties the holders of script values and the stage's listeners before the members themselves
    // are destroyed.
    frameTasks.clear();
    pendingScripts.clear();
    parts.clear();
    timers.clear();
    broadcastListeners.clear();
    hoverChain.clear();
    pressed = nullptr;
    focus = Value();
    shared.clear();
    frameTasks.clear();
    if (stage)
        stage->listeners.clear();
    stage = nullptr;
    movieInfo = nullptr;
}

Runtime &runtimeOf(Vm &vm)
{
    // Valid only for a Vm whose host is a Runtime, as the constructor above sets up.
    return *static_cast<Runtime *>(vm.host());
}

void Runtime::trace(const QString &line)
{
    // A carriage return ends a line too; a lone surrogate shows as the
    // replacement character; NUL characters are not written.
    QString text = line;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(0xFFFD);
    }
    player.trace(text);
}

void Runtime::guarded(const std::function<void()> &f)
{
    // A script error is reported as uncaught; a Halt ends the call with nothing reported.
    try {
        f();
    } catch (const ScriptError &e) {
        vm.reportUncaught(e.value);
    } catch (const Halt &) {
    }
}

DisplayObject *Runtime::displayOf(const Value &v)
{
    auto *n = v.as<DisplayNode>();
    return n ? n->display : nullptr;
}

Clip *Runtime::clipOf(const Value &v)
{
    DisplayObject *d = displayOf(v);
    return d ? d->asClip() : nullptr;
}

void Runtime::bind(DisplayNode *node, DisplayObject *d, bool owned)
{
    node->display = d;
    d->setAs3Object(node);
    if (!owned)
        retain(node);
}

Class *Runtime::linkedClass(uint16_t symbol)
{
    // Only the first symbol entry with this id is used. A dotted name such as "a.b.C" becomes
    // "a.b::C" to match the Vm's naming; a name already holding "::" is kept.
    for (const auto &[id, name] : player.movie().symbolClasses)
        if (id == symbol) {
            QString q = name;
            const qsizetype dot = q.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && !q.contains(QLatin1String("::")))
                q = q.left(dot) + QLatin1String("::") + q.mid(dot + 1);
            try {
                return vm.classByName(q);
            } catch (const ScriptError &) {
                // A class that cannot be found or loaded gives null, so callers fall back to the
                // class for the object's kind.
                return nullptr;
            }
        }
    return nullptr;
}

uint16_t Runtime::symbolOf(Class *c)
{
    // Walks the class and then its bases; each class's answer, 0 included, is cached in symbols,
    // and a cached 0 moves on to the base.
    for (Class *k = c; k; k = k->base) {
        auto it = symbols.find(k);
        if (it != symbols.end()) {
            if (it->second)
                return it->second;
            continue;
        }
        uint16_t found = 0;
        const QString dotted = k->dottedName();
        // Entries with id 0 are skipped; if several ids name the class, the last one listed wins.
        for (const auto &[id, name] : player.movie().symbolClasses)
            if (id && name == dotted)
                found = id;
        symbols[k] = found;
        if (found)
            return found;
    }
    return 0;
}

Class *Runtime::classForKind(const DisplayObject *d)
{
    // Clips and any kind not listed get MovieClip; DisplayObject is the fallback when the chosen
    // class cannot be found.
    const char *name = "flash.display::MovieClip";
    switch (d->kind()) {
    case CharKind::Shape:
        name = "flash.display::Shape";
        break;
    case CharKind::Morph:
        name = "flash.display::MorphShape";
        break;
    case CharKind::Text:
        name = "flash.text::StaticText";
        break;
    case CharKind::EditText:
        name = "flash.text::TextField";
        break;
    case CharKind::Bitmap:
        name = "flash.display::Bitmap";
        break;
    case CharKind::Video:
        name = "flash.media::Video";
        break;
    case CharKind::Button:
        name = "flash.display::SimpleButton";
        break;
    default:
        break;
    }
    Class *c = vm.classByName(QLatin1String(name));
    return c ? c : vm.classByName(QStringLiteral("flash.display::DisplayObject"));
}

// Returns the existing node when the object has one, so each display object has at most one script
// object; otherwise one is made of its linked class, or of its kind's class.
Ref<DisplayNode> Runtime::nodeFor(DisplayObject *d)
{
    if (!d)
        return nullptr;
    if (auto *n = static_cast<DisplayNode *>(d->as3Object()))
        return Ref<DisplayNode>(n);
    Class *cls = nullptr;
    if (d->character)
        cls = linkedClass(d->character->id);
    const bool linked = cls;
    if (!cls)
        cls = classForKind(d);
    Ref<Object> o = vm.allocate(cls);
    auto *node = dynamic_cast<DisplayNode *>(o.get());
    // A class whose instances are not display nodes gives no node, and the object stays without a
    // script side.
    if (!node)
        return nullptr;
    // bind with owned false retains the node: the tree holds the reference until removal or
    // destruction releases it.
    bind(node, d, false);
    // A timeline clip is built when the player sets it up; the rest are built now.
    Clip *c = d->asClip();
    // Only unlinked non-clips and buttons count as constructed at once; linked objects and
    // timeline clips run their constructors later through placed or clipInitialised.
    node->constructed = !linked && (!c || c->isButton());
    node->live = node->constructed;
    if (c)
        assignNamedChildren(c);
    return Ref<DisplayNode>(node);
}

Clip *Runtime::newClip(DisplayNode *node)
{
    // A clip made by a script has no frames of its own.
    static const Timeline empty = [] {
        Timeline t;
        t.declaredFrames = 0;
        return t;
    }();
    auto c = std::make_unique<Clip>(player, nullptr, nullptr, &empty);
    c->name = QStringLiteral("instance%1").arg(player.nextInstanceNumber());
    c->initialised = true;
    c->frame = 0;
    c->scripted = true;
    Clip *raw = c.get();
    // The node owns the clip, so bind is told owned and takes no reference; the clip is on no list
    // until addChildAt moves it into one.
    node->owned = std::move(c);
    bind(node, raw, true);
    return raw;
}

bool Runtime::onStage(const DisplayObject *d) const
{
    // Follows parent links up to 4096 steps looking for the root.
    for (int guard = 0; d && guard < 4096; d = d->parent, ++guard)
        if (d == &player.root())
            return true;
    return false;
}

Value Runtime::parentOf(DisplayObject *d)
{
    if (!d)
        return Value::null();
    // The root's script parent is the stage; an object marked removed reports no parent even while
    // its parent pointer remains.
    if (d == &player.root())
        return stage ? Value(stage) : Value::null();
    if (!d->parent || d->removed)
        return Value::null();
    return Value(nodeFor(d->parent));
}

std::vector<DisplayObject *> Runtime::children(Clip *c)
{
    std::vector<DisplayObject *> v;
    // Objects marked removed stay in the depth map but are left out here, so scripts never see
    // them as children.
    if (c)
        for (auto &[depth, child] : c->children)
            if (!child->removed)
                v.push_back(child.get());
    return v;
}

namespace {

// Clears the removed mark on the object and its whole subtree, since it is back on a list.
void clearRemoved(DisplayObject *d)
{
    d->removed = false;
    if (Clip *c = d->asClip())
        for (auto &[k, ch] : c->children)
            clearRemoved(ch.get());
}

} // namespace

void Runtime::addChildAt(Clip *parent, DisplayObject *child, int index)
{
    if (!parent || !child)
        return;
    // The node is made before ownership moves, so the object cannot lose its script side during
    // the move.
    Ref<DisplayNode> node = nodeFor(child);
    // A child of another parent is first removed there, firing its removal events and leaving its
    // node owning it.
    if (child->parent && child->parent != parent)
        removeChild(child->parent, child);
    std::unique_ptr<DisplayObject> owned;
    // Re-adding to the same parent only reorders: the child is taken out of the depth map and put
    // back at its new index.
    if (child->parent == parent) {
        for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
            if (it->second.get() == child) {
                owned = std::move(it->second);
                parent->children.erase(it);
                break;
            }
    } else if (node && node->owned.get() == child) {
        owned = std::move(node->owned);
        retain(node.get()); // the tree holds it now
    }
    // A child owned by neither its parent here nor its node is left where it is.
    if (!owned)
        return;
    const bool wasHere = child->parent == parent;
    // Children keep their order by depth: the new one goes between its
    // neighbours, the others moving up when there is no room.
    std::vector<std::unique_ptr<DisplayObject>> list;
    std::vector<int> depths;
    for (auto &[depth, c] : parent->children) {
        depths.push_back(depth);
        list.push_back(std::move(c));
    }
    parent->children.clear();
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, std::move(owned));
    // Depths are recomputed in one pass. With depths 1, 5, 6 and index 1 the new child gets 2 and
    // the others keep 1, 5, 6; with depths 1, 2 and index 1 the new child takes 2 and the old one
    // at 2 moves to 3.
    const int none = INT_MIN / 2;
    int prev = none;
    for (size_t i = 0; i < list.size(); ++i) {
        int desired;
        if (i == size_t(index)) {
            // Appending puts the child at 16384 or one past the last depth, whichever is higher;
            // an empty list gives 16384. Inserting at the front goes one below the first depth, so
            // 5 gives 4.
            if (i + 1 == list.size())
                desired = std::max(prev + 1, 16384);
            else
                desired = prev == none ? depths[i] - 1 : prev + 1;
        } else {
            desired = depths[i < size_t(index) ? i : i - 1];
        }
        // Each depth is at least one past the one before, which keeps the map's keys unique and in
        // list order.
        const int d = prev == none ? desired : std::max(desired, prev + 1);
        list[i]->depth = d;
        prev = d;
        parent->children[d] = std::move(list[i]);
    }
    child->parent = parent;
    clearRemoved(child);
    // A reorder within the same parent fires no events; a real add marks the node live and
    // announces it with its subtree.
    if (wasHere)
        return;
    if (node)
        node->live = true;
    announceAdded(child, true);
}

bool Runtime::parentLive(const DisplayObject *d) const
{
    if (!d || !d->parent)
        return false;
    // True only when the parent's script object is built and in its place, the state in which
    // additions to it are announced.
    auto *p = static_cast<DisplayNode *>(d->parent->as3Object());
    return p && p->live;
}

void Runtime::announceAdded(DisplayObject *child, bool subtree)
{
    Ref<DisplayNode> node = nodeFor(child);
    if (!node)
        return;
    // added goes to the child alone; addedToStage follows only when the child is now under the
    // root.
    fire(Value(node), QStringLiteral("added"));
    if (onStage(child)) {
        std::function<void(DisplayObject *, int)> announce = [&](DisplayObject *d, int depth) {
            if (depth > 256)
                return;
            // Objects that are neither clips nor already have a script object are skipped, so no
            // script object is made just to hear this event.
            if (d->as3Object() || d->asClip()) {
                Ref<DisplayNode> n = nodeFor(d);
                fire(Value(n), QStringLiteral("addedToStage"));
            }
            // Without subtree only the child itself hears addedToStage, as with timeline
            // placements that announce each child themselves.
            if (Clip *c = d->asClip(); c && subtree)
                for (DisplayObject *k : children(c))
                    announce(k, depth + 1);
        };
        announce(child, 0);
    }
}

void Runtime::announceRemoved(DisplayObject *child)
{
    Ref<DisplayNode> node = nodeFor(child);
    // Fired while the object is still in its parent, so handlers see it in place.
    fire(Value(node), QStringLiteral("removed"));
    if (onStage(child)) {
        std::function<void(DisplayObject *, int)> announce = [&](DisplayObject *d, int depth) {
            if (depth > 256)
                return;
            Ref<DisplayNode> n = nodeFor(d);
            fire(Value(n), QStringLiteral("removedFromStage"));
            if (Clip *c = d->asClip()) {
                // The children are copied before recursing because handlers may change the depth
                // map; unlike announceAdded, children marked removed are included and each gets a
                // node.
                std::vector<DisplayObject *> kids;
                for (auto &[k, ch] : c->children)
                    kids.push_back(ch.get());
                for (DisplayObject *k : kids)
                    announce(k, depth + 1);
            }
        };
        announce(child, 0);
    }
}

void Runtime::removeChild(Clip *parent, DisplayObject *child)
{
    if (!parent || !child || child->parent != parent)
        return;
    Ref<DisplayNode> node = nodeFor(child);
    announceRemoved(child);
    // A handler may have moved the child elsewhere or its display object may be gone; then nothing
    // more is done here.
    if (child->parent != parent || !node->display)
        return; // a handler moved it
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
        if (it->second.get() == child) {
            // The node takes ownership of the detached child, and the reference the tree held is
            // released.
            node->owned = std::move(it->second);
            parent->children.erase(it);
            child->parent = nullptr;
            release(node.get()); // the tree let go
            return;
        }
}

// ---------------------------------------------------------------- timers

double Runtime::nowMs() const
{
    // Time is the player's elapsed milliseconds, so timers follow the player's clock.
    return player.elapsedMs;
}

int Runtime::addTimer(double delay, bool repeat, const Value &fn, const Value &self, std::vector<Value> args)
{
    Timer t;
    t.id = nextTimerId++;
    // The interval is at least 1 ms, and a non-finite delay counts as 1; the first firing is one
    // interval from now.
    t.every = std::max(1.0, std::isfinite(delay) ? delay : 1.0);
    t.due = nowMs() + t.every;
    t.repeat = repeat;
    t.fn = fn;
    t.self = self;
    t.args = std::move(args);
    // At most 10000 timers are kept; past that the timer is not stored, yet an id is still
    // returned.
    if (timers.size() < 10000)
        timers.push_back(std::move(t));
    return t.id;
}

void Runtime::clearTimer(int id)
{
    // Clearing only marks the timer, so a removal during runTimers cannot invalidate its loop;
    // marked timers are erased at the end of that loop.
    for (Timer &t : timers)
        if (t.id == id)
            t.cleared = true;
}

void Runtime::runTimers()
{
    const double now = nowMs();
    // Those due, in the order they fall due; each once a frame.
    std::vector<int> due;
    // Only ids are collected, because callbacks may add timers and reallocate the vector during
    // the loop below.
    for (const Timer &t : timers)
        if (!t.cleared && t.due <= now)
            due.push_back(t.id);
    // Earlier due times fire first; equal times keep the order in which the timers were added.
    std::stable_sort(due.begin(), due.end(), [&](int a, int b) {
        auto find = [&](int id) {
            for (const Timer &t : timers)
                if (t.id == id)
                    return t.due;
            return 0.0;
        };
        return find(a) < find(b);
    });
    for (int id : due) {
        Timer copy;
        bool found = false;
        for (Timer &t : timers)
            if (t.id == id && !t.cleared) {
                // The timer is copied before the call, since the callback may add timers and move
                // the vector's elements.
                copy = t;
                found = true;
                // A repeating timer that has fallen behind moves to at most one interval before
                // now: due 100, every 10, now 135 gives max(110, 125) = 125, so it fires once this
                // frame and not three times.
                if (t.repeat)
                    t.due = std::max(t.due + t.every, now - t.every);
                else
                    t.cleared = true;
            }
        if (!found)
            continue;
        guarded([&] { vm.call(copy.fn, copy.self, Args(copy.args)); });
    }
    std::erase_if(timers, [](const Timer &t) { return t.cleared; });
}

// ---------------------------------------------------------------- frames

void Runtime::construct(DisplayNode *node, Class *cls)
{
    // Constructed is set before the constructor runs, so a re-entrant call for the same node does
    // nothing.
    if (node->constructed)
        return;
    node->constructed = true;
    guarded([&] {
        if (cls->init)
            cls->init->invoke(vm, Value(node), Args());
    });
}

void Runtime::constructPlaced(Clip *c, int depth)
{
    if (depth > 64)
        return;
    // Non-clips and buttons are constructed directly; other clips have their children built first
    // and then the clip itself.
    for (DisplayObject *k : children(c)) {
        Clip *kc = k->asClip();
        if (!kc || kc->isButton()) {
            if (Ref<DisplayNode> n = nodeFor(k); n && !n->constructed)
                construct(n.get(), n->klass());
            continue;
        }
        constructPlaced(kc, depth + 1);
        clipInitialised(kc);
    }
}

// A timeline's placements are announced one by one as they happen (the
// children of a new clip before the clip itself, once it is built).
void Runtime::placed(DisplayObject *d)
{
    // Nothing is built before start; an object whose parent's constructor has not run yet waits to
    // be built by buildPlacedChildren.
    if (!started || waitsForParent(d))
        return;
    if (Ref<DisplayNode> n = nodeFor(d); n && !n->constructed)
        construct(n.get(), n->klass());
    assignToParent(d);
    announceAdded(d, false);
}

void Runtime::assignNamedChildren(Clip *c)
{
    auto *node = static_cast<DisplayNode *>(c->as3Object());
    // Only a node with traits can have variables to fill.
    if (!node || !node->traits)
        return;
    for (DisplayObject *k : children(c))
        assignToParent(k);
}

void Runtime::assignToParent(DisplayObject *child)
{
    // Only names the timeline gave, not the "instanceN" ones.
    if (child->name.isEmpty() || child->name.startsWith(QLatin1String("instance")) || !child->parent || !started)
        return;
    auto *parent = static_cast<DisplayNode *>(child->parent->as3Object());
    if (!parent || !parent->traits)
        return;
    // A public variable with the child's name is set when the parent's traits bind that name as a
    // slot, or when the parent is dynamic; any other binding of that name is left alone.
    const Name n = Name::publicName(child->name);
    const Binding *b = parent->traits->find(n);
    if (b && b->kind != Binding::Slot)
        return;
    if (!b && !parent->isDynamic())
        return;
    guarded([&] { vm.setProperty(Value(parent), n, Value(nodeFor(child))); });
}

bool Runtime::waitsForParent(const DisplayObject *d) const
{
    const Clip *p = d->parent;
    // During the frame step every parented object waits; otherwise only objects whose parent's
    // script object is missing or not constructed wait, and children of buttons never do.
    if (holdBuilding && p)
        return true;
    if (!p || !started || p->isButton())
        return false;
    const auto *pn = static_cast<const DisplayNode *>(p->as3Object());
    return !pn || !pn->constructed;
}

void Runtime::buildPlacedChildren(Clip *c)
{
    for (DisplayObject *k : children(c)) {
        // Children taken away or moved by an earlier constructor in this loop are skipped.
        if (k->parent != c || k->removed)
            continue;
        Clip *kc = k->asClip();
        // Clips already initialised by the player go through clipInitialised; those not yet
        // initialised are left for the player to report.
        if (kc && !kc->isButton()) {
            if (kc->initialised)
                clipInitialised(kc);
            continue;
        }
        if (k->as3Object() && static_cast<DisplayNode *>(k->as3Object())->constructed)
            continue;
        placed(k);
    }
}

// Builds a clip's script object in order: named children assigned, first frame script queued,
// constructor run, then the children it placed, then its own place and added event.
void Runtime::clipInitialised(Clip *c)
{
    if (!started || waitsForParent(c))
        return;
    // Its children were built first; now the clip itself, then its place in its parent.
    Ref<DisplayNode> node(static_cast<DisplayNode *>(c->as3Object()));
    // A clip without a node gets one here, of its linked class or its kind's class.
    if (!node) {
        Class *cls = c->character ? linkedClass(c->character->id) : nullptr;
        if (!cls)
            cls = classForKind(c);
        Ref<Object> o = vm.allocate(cls);
        node = Ref<DisplayNode>(dynamic_cast<DisplayNode *>(o.get()));
        if (!node)
            return;
        bind(node.get(), c, false);
    }
    if (!node->constructed) {
        assignNamedChildren(c);
        // The first frame's script waits from before the constructor, which
        // may add it or reach it by a goto.
        frameEntered(c, std::max(0, c->frame));
        construct(node.get(), node->klass());
        buildPlacedChildren(c);
    }
    // Added is announced only once, when the node first turns live while it has a parent.
    const bool announce = !node->live && c->parent;
    node->live = true;
    if (announce) {
        assignToParent(c);
        announceAdded(c, false);
    }
}

void Runtime::start()
{
    // The Stage is an ordinary node marked isStage; without a Stage class the root reports a null
    // parent.
    Class *stageClass = vm.classByName(QStringLiteral("flash.display::Stage"));
    if (stageClass) {
        Ref<Object> s = vm.allocate(stageClass);
        stage = Ref<DisplayNode>(dynamic_cast<DisplayNode *>(s.get()));
        if (stage)
            stage->isStage = true;
    }
    const Movie &movie = player.movie();
    // Every block's definitions are known before any script runs: a
    // script may use classes of the blocks after it.
    for (QByteArrayView block : movie.abcBlocks) {
        QString error;
        try {
            // Every block is loaded before any of their scripts run, so a script can use classes
            // defined in a later block.
            if (!vm.loadAbc(block, &error, false) && !error.isEmpty()) {
                // The reader's message already has its numbers in it.
                Value args[2] = {Value(error), Value(error.section(QLatin1Char('#'), 1).section(QLatin1Char(':'), 0, 0).toInt())};
                vm.reportUncaught(vm.constructClass(vm.classByName(QStringLiteral("VerifyError")), Args(args, 2)));
            }
        } catch (const ScriptError &e) {
            vm.reportUncaught(e.value);
        } catch (const Halt &) {
        }
    }
    // The last script of each loaded block is run to start that block, each under its own guard so
    // one failure does not stop the rest.
    for (size_t i = 0; i < vm.abcs().size(); ++i)
        guarded([&] {
            auto abc = vm.abcs()[i];
            if (!abc->scripts.empty())
                vm.ensureScript(*abc, abc->scripts.size() - 1);
        });
    Clip &root = player.root();
    Class *docClass = nullptr;
    // The symbol entry with id 0 names the document class; without it the root is a plain
    // MovieClip.
    for (const auto &[id, name] : movie.symbolClasses)
        if (id == 0)
            docClass = linkedClass(0);
    if (!docClass)
        docClass = vm.classByName(QStringLiteral("flash.display::MovieClip"));
    Ref<Object> o = vm.allocate(docClass);
    auto *node = dynamic_cast<DisplayNode *>(o.get());
    // A document class that does not make display nodes is reported as TypeError 2023, and the
    // root falls back to MovieClip.
    if (!node) {
        vm.reportUncaught(vm.makeError(QStringLiteral("TypeError"), 2023, {docClass->qualifiedName() + QLatin1Char('$')}));
        docClass = vm.classByName(QStringLiteral("flash.display::MovieClip"));
        o = vm.allocate(docClass);
        node = dynamic_cast<DisplayNode *>(o.get());
    }
    bind(node, &root, false);
    root.name = QStringLiteral("root1");
    // started must be set before the root is built: waitsForParent, placed and assignToParent do
    // nothing until then.
    started = true;
    movieInfo = makeMovieInfo(*this);
    // The main timeline is in place before it is built: what its first
    // frame holds is built and announced first.
    node->live = true;
    assignNamedChildren(&root);
    frameEntered(&root, std::max(0, root.frame));
    // The first frame's script is queued before the constructor, which may replace it or reach it
    // with a goto; the children the constructor's base places are built after it.
    construct(node, docClass);
    buildPlacedChildren(&root);
    announceAdded(&root, false);
    // Runs the first frame's constructed, script and exit steps at once.
    frameDone();
}

void Runtime::frameEntered(Clip *c, int frame)
{
    auto *node = static_cast<DisplayNode *>(c->as3Object());
    if (!node)
        return;
    // Frame scripts run once the frame is built, after frameConstructed.
    if (node->pendingFrame < 0 && pendingScripts.size() < 100000)
        pendingScripts.emplace_back(node);
    node->pendingFrame = frame;
}

void Runtime::runFrameScripts()
{
    // Parents before their children, in the display list's order; clips
    // off the list after.
    for (int round = 0; round < 1000 && !pendingScripts.empty(); ++round) {
        std::vector<Ref<DisplayNode>> order;
        std::function<void(DisplayObject *, int)> walk = [&](DisplayObject *d, int depth) {
            if (depth > 256)
                return;
            if (auto *n = static_cast<DisplayNode *>(d->as3Object()); n && n->pendingFrame >= 0)
                order.emplace_back(n);
            if (Clip *c = d->asClip())
                for (DisplayObject *k : children(c))
                    walk(k, depth + 1);
        };
        // Nodes in the tree run in depth-first order, parents before children; queued nodes not
        // found in the tree run after them.
        walk(&player.root(), 0);
        for (const auto &n : pendingScripts)
            if (std::find(order.begin(), order.end(), n) == order.end())
                order.push_back(n);
        pendingScripts.clear();
        for (const auto &n : order) {
            const int frame = n->pendingFrame;
            // The frame is cleared before the call so a script that re-enters a frame queues its
            // node again for the next round.
            n->pendingFrame = -1;
            auto it = n->frameScripts.find(frame);
            if (frame < 0 || it == n->frameScripts.end())
                continue;
            const Value fn = it->second;
            // While the depth is above zero, queued gotos are held back, and version 10 movies owe
            // their frame events instead of running them.
            ++frameScriptDepth;
            guarded([&] { vm.call(fn, Value(n), Args()); });
            --frameScriptDepth;
            takeQueuedGotos();
        }
    }
}

void Runtime::gotoDone()
{
    // A goto made inside another goto's frame steps does not run the steps again.
    if (inGoto)
        return;
    inGoto = true;
    frameDone();
    inGoto = false;
}

void Runtime::frameDone()
{
    // Gotos queued earlier are taken first, then frameConstructed, frame scripts and exitFrame,
    // then any gotos those scripts queued.
    takeQueuedGotos();
    broadcast(QStringLiteral("frameConstructed"));
    runFrameScripts();
    broadcast(QStringLiteral("exitFrame"));
    takeQueuedGotos();
}

void Runtime::goTo(DisplayNode *node, int frame, bool play)
{
    Clip *c = node && node->display ? node->display->asClip() : nullptr;
    if (!c)
        return;
    // Before version 10, gotos are queued and taken later by takeQueuedGotos, without frame events
    // of their own.
    if (vm.swfVersion < 10) {
        if (queuedGotos.size() < 10000)
            queuedGotos.push_back({Ref<DisplayNode>(node), frame, play});
        return;
    }
    // The frame is clamped to the clip's frames: 99 on a 10-frame clip goes to frame 9.
    player.gotoClipFrame(c, std::clamp(frame, 0, c->totalFrames() - 1), play);
    // Version 10 inside a frame script defers the frame events until the script returns; later
    // versions run them at once.
    if (vm.swfVersion < 11 && frameScriptDepth > 0) {
        gotoEventsOwed = true;
        return;
    }
    gotoDone();
}

void Runtime::takeQueuedGotos()
{
    // Inside a frame script the queue waits for the script to return.
    if (frameScriptDepth > 0)
        return;
    // Taken first in, first out, with a 10000-step bound; anything left after that is dropped.
    for (int guard = 0; guard < 10000 && !queuedGotos.empty(); ++guard) {
        const QueuedGoto q = queuedGotos.front();
        queuedGotos.erase(queuedGotos.begin());
        if (Clip *c = q.node->display ? q.node->display->asClip() : nullptr)
            player.gotoClipFrame(c, std::clamp(q.frame, 0, c->totalFrames() - 1), q.play);
    }
    queuedGotos.clear();
    if (gotoEventsOwed) {
        gotoEventsOwed = false;
        gotoDone();
    }
}

void Runtime::enterFrame()
{
    // The frame clock restarts with each frame, so frameClock measures time since this frame
    // began.
    vm.resetClock();
    frameClock.restart();
    // The main movie's progress, init and complete events fire once, on the first frame after
    // start.
    if (movieInfo && !movieInfoAnnounced) {
        movieInfoAnnounced = true;
        for (const char *type : {"progress", "init", "complete"})
            fire(Value(movieInfo), QLatin1String(type), QLatin1String(type) == QLatin1String("progress") ? QStringLiteral("flash.events::ProgressEvent") : QStringLiteral("flash.events::Event"));
    }
    runTimers();
    // Tasks run from a copy, so a task that adds or removes tasks does not disturb this loop.
    for (auto &task : std::vector<std::function<void()>>(frameTasks))
        task();
    broadcast(QStringLiteral("enterFrame"));
}

} // namespace orv::flash::avm2
