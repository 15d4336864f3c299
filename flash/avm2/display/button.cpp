// SimpleButton: a clip showing one of its state objects, chosen by where
// the pointer is and whether it is pressed.
#include "flash/avm2/display/runtime.h"

namespace orv::flash::avm2 {

namespace {

// Runs SimpleButton for buttons made by script, with stateNames in constructor argument order.
// Each button keeps its four state objects in its node's state map and records the one shown, as a
// child of its clip, under $shown. showState swaps that child. update picks the state from the
// pointer, hit-testing hitTestState when set and the button's own content otherwise. The first
// constructed button makes buttonsOf register a single pointer task per runtime; the task passes
// update the pointer position in twips and the pressed flag.
const char *const stateNames[] = {"upState", "overState", "downState", "hitTestState"};

struct Buttons {
    std::vector<Ref<DisplayNode>> all;
    bool hooked = false;
};

void showState(Runtime &rt, DisplayNode *button, const QString &state)
{
    Clip *c = button->display ? button->display->asClip() : nullptr;
    if (!c)
        return;
    const Value shown = button->state[QStringLiteral("$shown")];
    const Value want = button->state[state];
    DisplayObject *wanted = Runtime::displayOf(want);
    // No-op when the wanted object is already the shown one and still a child of the clip.
    if (shown.isObject() && want.isObject() && shown.asObject() == want.asObject() && wanted && wanted->parent == c)
        return;
    // The old object is removed only if it is still the clip's child. A null wanted state leaves
    // nothing shown.
    if (DisplayObject *old = Runtime::displayOf(shown); old && old->parent == c)
        rt.removeChild(c, old);
    button->state[QStringLiteral("$shown")] = want;
    if (wanted)
        rt.addChildAt(c, wanted, 1 << 20);
}

void update(Runtime &rt, Buttons &b, QPointF twips, bool pressed)
{
    // Drops buttons whose display is gone, then loops over a copy so the loop is unaffected if the
    // list changes while states are being shown.
    std::erase_if(b.all, [](const Ref<DisplayNode> &n) { return !n->display; });
    const std::vector<Ref<DisplayNode>> now = b.all;
    for (const auto &n : now) {
        // Buttons that are off stage keep whatever state they last showed.
        if (!n->display || !rt.onStage(n->display))
            continue;
        auto enabled = n->state.find(QStringLiteral("enabled"));
        bool over = false;
        // A missing enabled entry counts as enabled. A disabled button is never over, so it shows
        // upState.
        if (enabled == n->state.end() || toBoolean(enabled->second)) {
            const QTransform world = n->display->worldTransform();
            DisplayObject *hit = Runtime::displayOf(n->state[QStringLiteral("hitTestState")]);
            // The hit state is not a child of the button, so its own matrix is combined with the
            // button's world transform.
            over = hit ? rt.player.hitsContent(hit, hit->matrix * world, twips) : rt.player.hitsContent(n->display, world, twips);
        }
        showState(rt, n.get(), over ? (pressed ? QStringLiteral("downState") : QStringLiteral("overState")) : QStringLiteral("upState"));
    }
}

Buttons &buttonsOf(Runtime &rt)
{
    auto &part = rt.parts[QStringLiteral("buttons")];
    if (!part)
        part = std::make_shared<Buttons>();
    auto &b = *static_cast<Buttons *>(part.get());
    // hooked makes sure the pointer task is pushed only once per runtime. The task captures raw
    // pointers to the runtime and to the Buttons held in rt.parts.
    if (!b.hooked) {
        b.hooked = true;
        Runtime *r = &rt;
        Buttons *buttons = &b;
        rt.pointerTasks.push_back([r, buttons](QPointF twips, bool pressed) { update(*r, *buttons, twips, pressed); });
    }
    return b;
}

void installButton(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::SimpleButton"), QStringLiteral("flash.display::InteractiveObject"));
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *n = self.as<DisplayNode>();
        if (!n)
            return Value();
        Runtime &rt = runtimeOf(vm);
        if (n->display)
            return Value(); // one of the movie's buttons
        rt.newClip(n);
        n->state[QStringLiteral("$button")] = Value(true);
        for (int i = 0; i < 4; ++i)
            n->state[QLatin1String(stateNames[i])] = Runtime::displayOf(a[i]) ? a[i] : Value::null();
        Buttons &buttons = buttonsOf(rt);
        // At most 4096 buttons are tracked. Later ones are still built and show upState, but never
        // react to the pointer.
        if (buttons.all.size() < 4096)
            buttons.all.emplace_back(n);
        showState(rt, n, QStringLiteral("upState"));
        return Value();
    }, 4);
    for (const char *k : stateNames) {
        const QString key = QLatin1String(k);
        b.property(key, [key](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.SimpleButton");
            auto it = n->state.find(key);
            return it == n->state.end() ? Value::null() : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.SimpleButton");
            Runtime &rt = runtimeOf(vm);
            const Value shown = n->state[QStringLiteral("$shown")];
            const bool showing = shown.isObject() && shown.asObject() == n->state[key].asObject();
            if (showing)
                if (DisplayObject *old = Runtime::displayOf(n->state[key]); old && n->display && old->parent == n->display)
                    rt.removeChild(n->display->asClip(), old);
            n->state[key] = Runtime::displayOf(a[0]) ? a[0] : Value::null();
            // If the replaced state was on show, it has already been removed and the new value is
            // shown in its place. Setting upState always shows it, and a shown hitTestState is
            // replaced by upState.
            if (showing || key == QLatin1String("upState"))
                showState(rt, n, key == QLatin1String("hitTestState") ? QStringLiteral("upState") : key);
            return Value();
        });
    }
    // enabled and useHandCursor read as true and trackAsMenu as false until they are set. The
    // setters store the value coerced to a boolean.
    for (const auto &[k, on] : {std::pair{"enabled", true}, std::pair{"useHandCursor", true}, std::pair{"trackAsMenu", false}}) {
        const QString key = QLatin1String(k);
        const bool initial = on;
        b.property(key, [key, initial](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.SimpleButton");
            auto it = n->state.find(key);
            return it == n->state.end() ? Value(initial) : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            thisAs<DisplayNode>(vm, self, "flash.display.SimpleButton")->state[key] = Value(toBoolean(a[0]));
            return Value();
        });
    }
    // soundTransform reads as null and ignores writes.
    b.property(QStringLiteral("soundTransform"), [](Vm &, const Value &, Args) { return Value::null(); }, [](Vm &, const Value &, Args) { return Value(); });
    b.done();
}

} // namespace

AVM2_REGISTER("flash.display::SimpleButton", installButton);

} // namespace orv::flash::avm2
