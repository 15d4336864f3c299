// Events: Event and its families, EventDispatcher, and their flow through
// the display list in capture, target and bubble phases.
#include "flash/avm2/display/runtime.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Casts the receiver to EventObject, reporting the wrong-receiver case as flash.events.Event.
EventObject *thisEvent(Vm &vm, const Value &self)
{
    return thisAs<EventObject>(vm, self, "flash.events.Event");
}

QString fieldText(Vm &vm, const Value &v)
{
    // Strings are shown in double quotes. Other values use the VM's string conversion, so numbers,
    // booleans and null appear bare.
    return v.isString() ? QLatin1Char('"') + v.asString() + QLatin1Char('"') : vm.toString(v);
}

// Chooses how a field value is coerced on construction and on assignment.
enum class Kind { Number, Bool, String, Any };
struct Field {
    const char *name;
    Kind kind;
    Value initial;
};

Value coerceField(Vm &vm, Kind k, const Value &v)
{
    switch (k) {
    case Kind::Number:
        // Numeric values are kept as they are, and anything else goes through toNumber.
        return v.isNumeric() ? v : Value(vm.toNumber(v));
    case Kind::Bool:
        return Value(toBoolean(v));
    case Kind::String:
        // null and undefined stay null rather than becoming the text "null".
        return v.isNullish() ? Value::null() : Value(vm.toString(v));
    case Kind::Any:
        return v;
    }
    return v;
}

// An event class whose constructor takes (type, bubbles, cancelable,
// fields...) and whose toString lists them.
void eventClass(Vm &vm, const char *qualified, const char *base, bool bubblesByDefault, std::vector<Field> fields,
                std::vector<std::pair<const char *, const char *>> constants, std::vector<const char *> order = {})
{
    ClassBuilder b(vm, QLatin1String(qualified), QLatin1String(base));
    // The part after the last "::", used as the class name in toString.
    const QString local = QString::fromLatin1(qualified).section(QLatin1String("::"), -1);
    // Held by shared_ptr so the constructor closure can keep the list after this function returns.
    auto shared = std::make_shared<std::vector<Field>>(std::move(fields));
    b.ctor([shared, bubblesByDefault](Vm &vm, const Value &self, Args a) {
        auto *e = self.as<EventObject>();
        if (!e)
            return Value();
        e->type = argString(vm, a, 0, QStringLiteral("null"));
        // A missing type and an explicit null both give "null".
        if (a.has(0) && a[0].isNull())
            e->type = QStringLiteral("null");
        e->bubbles = argBool(a, 1, bubblesByDefault);
        e->cancelable = argBool(a, 2, false);
        for (size_t i = 0; i < shared->size(); ++i) {
            const Field &f = (*shared)[i];
            // Field i is read from argument i + 3, after type, bubbles and cancelable. An absent
            // or undefined argument gives the field's initial value.
            const int at = int(i) + 3;
            e->fields[QLatin1String(f.name)] = a.has(at) && !a[at].isUndefined() ? coerceField(vm, f.kind, a[at]) : f.initial;
        }
        return Value();
    }, 3);
    for (const Field &f : *shared) {
        const QString name = QLatin1String(f.name);
        const Kind kind = f.kind;
        // Each field becomes a property over the event's fields map. A field that was never set
        // reads undefined, and the setter coerces like the constructor.
        b.property(name, [name](Vm &vm, const Value &self, Args) {
            auto *e = thisEvent(vm, self);
            auto it = e->fields.find(name);
            return it == e->fields.end() ? Value() : it->second;
        }, [name, kind](Vm &vm, const Value &self, Args a) {
            thisEvent(vm, self)->fields[name] = coerceField(vm, kind, a[0]);
            return Value();
        });
    }
    // With no explicit order, toString lists the fields in declaration order. MouseEvent passes
    // its own order, which adds stageX and stageY even though they are not fields.
    if (order.empty())
        for (const Field &f : *shared)
            order.push_back(f.name);
    b.method(QStringLiteral("toString"), [order, local](Vm &vm, const Value &self, Args) {
        auto *e = thisEvent(vm, self);
        QString out = QStringLiteral("[%1 type=\"%2\" bubbles=%3 cancelable=%4 eventPhase=%5").arg(local, e->type,
                                                                                                 e->bubbles ? "true" : "false",
                                                                                                 e->cancelable ? "true" : "false")
                          .arg(e->phase);
        for (const char *name : order) {
            // Values are read through vm.get, so getters added later (such as stageX) and subclass
            // overrides are used.
            const Value v = vm.get(self, QLatin1String(name));
            out += QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=') + fieldText(vm, v);
        }
        return Value(out + QLatin1Char(']'));
    });
    for (const auto &[k, v] : constants)
        b.constant(QLatin1String(k), Value(QLatin1String(v)));
    b.done();
}

Value cloneEvent(Vm &vm, const Value &self)
{
    // Makes a new instance of the same class and copies the type, both flags and the extra fields.
    // Target, phase and the stop and prevent flags are not copied.
    auto *e = thisEvent(vm, self);
    Ref<Object> o = vm.allocate(e->klass());
    auto *c = static_cast<EventObject *>(o.get());
    c->type = e->type;
    c->bubbles = e->bubbles;
    c->cancelable = e->cancelable;
    c->fields = e->fields;
    return Value(o);
}

void installEvent(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.events::Event"));
    b.instances<EventObject>();
    b.ctor([](Vm &vm, const Value &self, Args a) {
        if (auto *e = self.as<EventObject>()) {
            // A missing or null type is stored as "null".
            e->type = a.has(0) && !a[0].isNull() ? vm.toString(a[0]) : QStringLiteral("null");
            e->bubbles = argBool(a, 1, false);
            e->cancelable = argBool(a, 2, false);
        }
        return Value();
    }, 1);
    b.getter(QStringLiteral("type"), [](Vm &vm, const Value &self, Args) { return Value(thisEvent(vm, self)->type); });
    b.getter(QStringLiteral("bubbles"), [](Vm &vm, const Value &self, Args) { return Value(thisEvent(vm, self)->bubbles); });
    b.getter(QStringLiteral("cancelable"), [](Vm &vm, const Value &self, Args) { return Value(thisEvent(vm, self)->cancelable); });
    b.getter(QStringLiteral("eventPhase"), [](Vm &vm, const Value &self, Args) { return Value(uint32_t(thisEvent(vm, self)->phase)); });
    b.getter(QStringLiteral("target"), [](Vm &vm, const Value &self, Args) {
        const Value &t = thisEvent(vm, self)->target;
        // An event that was never dispatched reads null rather than undefined.
        return t.isUndefined() ? Value::null() : t;
    });
    b.getter(QStringLiteral("currentTarget"), [](Vm &vm, const Value &self, Args) {
        const Value &t = thisEvent(vm, self)->currentTarget;
        return t.isUndefined() ? Value::null() : t;
    });
    b.method(QStringLiteral("stopPropagation"), [](Vm &vm, const Value &self, Args) {
        // stop ends propagation once the current object's listeners finish. stopNow also makes
        // deliver skip the remaining listeners on the current object.
        thisEvent(vm, self)->stop = true;
        return Value();
    });
    b.method(QStringLiteral("stopImmediatePropagation"), [](Vm &vm, const Value &self, Args) {
        auto *e = thisEvent(vm, self);
        e->stop = e->stopNow = true;
        return Value();
    });
    b.method(QStringLiteral("preventDefault"), [](Vm &vm, const Value &self, Args) {
        auto *e = thisEvent(vm, self);
        // Has an effect only on cancelable events. Once prevented, dispatch returns false.
        if (e->cancelable)
            e->prevented = true;
        return Value();
    });
    b.method(QStringLiteral("isDefaultPrevented"), [](Vm &vm, const Value &self, Args) { return Value(thisEvent(vm, self)->prevented); });
    b.method(QStringLiteral("clone"), [](Vm &vm, const Value &self, Args) { return cloneEvent(vm, self); });
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        auto *e = thisEvent(vm, self);
        return Value(QStringLiteral("[Event type=\"%1\" bubbles=%2 cancelable=%3 eventPhase=%4]")
                         .arg(e->type, e->bubbles ? "true" : "false", e->cancelable ? "true" : "false")
                         .arg(e->phase));
    });
    b.method(QStringLiteral("formatToString"), [](Vm &vm, const Value &self, Args a) {
        // The first argument is the class name, and each further argument names a property read
        // from the event. For example, ("Foo", "type") gives [Foo type="x"] when the type is "x".
        QString out = QLatin1Char('[') + argString(vm, a, 0);
        for (int i = 1; i < a.size(); ++i) {
            // The names are Strings: undefined and null read "null".
            const QString name = a[i].isNullish() ? QStringLiteral("null") : vm.toString(a[i]);
            out += QLatin1Char(' ') + name + QLatin1Char('=') + fieldText(vm, vm.get(self, name));
        }
        return Value(out + QLatin1Char(']'));
    });
    const std::pair<const char *, const char *> constants[] = {
        {"ACTIVATE", "activate"}, {"ADDED", "added"}, {"ADDED_TO_STAGE", "addedToStage"}, {"CANCEL", "cancel"},
        {"CHANGE", "change"}, {"CLEAR", "clear"}, {"CLOSE", "close"}, {"COMPLETE", "complete"}, {"CONNECT", "connect"},
        {"COPY", "copy"}, {"CUT", "cut"}, {"DEACTIVATE", "deactivate"}, {"ENTER_FRAME", "enterFrame"},
        {"EXIT_FRAME", "exitFrame"}, {"FRAME_CONSTRUCTED", "frameConstructed"}, {"FULLSCREEN", "fullScreen"},
        {"ID3", "id3"}, {"INIT", "init"}, {"MOUSE_LEAVE", "mouseLeave"}, {"OPEN", "open"}, {"PASTE", "paste"},
        {"REMOVED", "removed"}, {"REMOVED_FROM_STAGE", "removedFromStage"}, {"RENDER", "render"}, {"RESIZE", "resize"},
        {"SCROLL", "scroll"}, {"SELECT", "select"}, {"SELECT_ALL", "selectAll"}, {"SOUND_COMPLETE", "soundComplete"},
        {"TAB_CHILDREN_CHANGE", "tabChildrenChange"}, {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
        {"TAB_INDEX_CHANGE", "tabIndexChange"}, {"UNLOAD", "unload"}, {"FRAME_LABEL", "frameLabel"},
        {"CONTEXT3D_CREATE", "context3DCreate"}, {"TEXT_INTERACTION_MODE_CHANGE", "textInteractionModeChange"},
        {"VIDEO_FRAME", "videoFrame"}, {"SUSPEND", "suspend"}, {"CHANNEL_MESSAGE", "channelMessage"},
        {"CHANNEL_STATE", "channelState"}, {"WORKER_STATE", "workerState"}};
    for (const auto &[k, v] : constants)
        b.constant(QLatin1String(k), Value(QLatin1String(v)));
    b.done();
}

void installFamilies(Vm &vm)
{
    // Resolving Event first makes sure the base class is ready before any family extends it.
    vm.classByName(QStringLiteral("flash.events::Event"));
    const Value nan(std::nan(""));
    const Value zero(0.0), no(false), none = Value::null(), empty(QString());
    auto add = [&](const char *q, const char *base, bool bubbles, std::vector<Field> f, std::vector<std::pair<const char *, const char *>> c,
                   std::vector<const char *> order = {}) {
        // A class already defined on the builtin global is skipped, so running this again does not
        // rebuild it.
        if (!vm.builtinGlobal()->ownDynamic(QLatin1String(q)))
            eventClass(vm, q, base, bubbles, std::move(f), std::move(c), std::move(order));
    };
    // MouseEvent bubbles by default, and localX and localY start as NaN.
    add("flash.events::MouseEvent", "flash.events::Event", true,
        {{"localX", Kind::Number, nan}, {"localY", Kind::Number, nan}, {"relatedObject", Kind::Any, none},
         {"ctrlKey", Kind::Bool, no}, {"altKey", Kind::Bool, no}, {"shiftKey", Kind::Bool, no},
         {"buttonDown", Kind::Bool, no}, {"delta", Kind::Number, Value(0)}},
        {{"CLICK", "click"}, {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_DOWN", "mouseDown"}, {"MOUSE_MOVE", "mouseMove"},
         {"MOUSE_OUT", "mouseOut"}, {"MOUSE_OVER", "mouseOver"}, {"MOUSE_UP", "mouseUp"}, {"MOUSE_WHEEL", "mouseWheel"},
         {"ROLL_OUT", "rollOut"}, {"ROLL_OVER", "rollOver"}, {"MIDDLE_CLICK", "middleClick"},
         {"MIDDLE_MOUSE_DOWN", "middleMouseDown"}, {"MIDDLE_MOUSE_UP", "middleMouseUp"}, {"RIGHT_CLICK", "rightClick"},
         {"RIGHT_MOUSE_DOWN", "rightMouseDown"}, {"RIGHT_MOUSE_UP", "rightMouseUp"}, {"CONTEXT_MENU", "contextMenu"},
         {"RELEASE_OUTSIDE", "releaseOutside"}},
        {"localX", "localY", "stageX", "stageY", "relatedObject", "ctrlKey", "altKey", "shiftKey", "buttonDown", "delta"});
    // Where on the stage: set by the player for its events; otherwise
    // nothing known (NaN) or, from a given local point, 0.
    if (Class *me = vm.classByName(QStringLiteral("flash.events::MouseEvent")))
        for (const char *k : {"stageX", "stageY"}) {
            const QString key = QLatin1String(k), local = key == QLatin1String("stageX") ? QStringLiteral("localX") : QStringLiteral("localY");
            // Added to MouseEvent after it is built. A stageX or stageY the player stored in
            // fields takes precedence over the fallback.
            ClassBuilder(vm, me).getter(key, [key, local](Vm &vm, const Value &self, Args) {
                auto *e = thisEvent(vm, self);
                auto it = e->fields.find(key);
                if (it != e->fields.end())
                    return it->second;
                auto l = e->fields.find(local);
                // For example, new MouseEvent("click") has localX NaN, so stageX reads NaN; given
                // localX 5, stageX reads 0.
                return l != e->fields.end() && std::isnan(vm.toNumber(l->second)) ? Value(std::nan("")) : Value(0);
            });
        }
    add("flash.events::KeyboardEvent", "flash.events::Event", true,
        {{"charCode", Kind::Number, Value(0)}, {"keyCode", Kind::Number, Value(0)}, {"keyLocation", Kind::Number, Value(0)},
         {"ctrlKey", Kind::Bool, no}, {"altKey", Kind::Bool, no}, {"shiftKey", Kind::Bool, no}},
        {{"KEY_DOWN", "keyDown"}, {"KEY_UP", "keyUp"}});
    add("flash.events::TimerEvent", "flash.events::Event", false, {},
        {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}});
    add("flash.events::TextEvent", "flash.events::Event", false, {{"text", Kind::String, empty}},
        {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}});
    // Each generated constructor fills only its own field list, so ErrorEvent reads errorID from
    // argument 3.
    add("flash.events::ErrorEvent", "flash.events::TextEvent", false, {{"errorID", Kind::Number, Value(0)}}, {{"ERROR", "error"}});
    add("flash.events::IOErrorEvent", "flash.events::ErrorEvent", false, {},
        {{"IO_ERROR", "ioError"}, {"NETWORK_ERROR", "networkError"}, {"DISK_ERROR", "diskError"}, {"VERIFY_ERROR", "verifyError"}});
    add("flash.events::SecurityErrorEvent", "flash.events::ErrorEvent", false, {}, {{"SECURITY_ERROR", "securityError"}});
    add("flash.events::AsyncErrorEvent", "flash.events::ErrorEvent", false, {{"error", Kind::Any, none}}, {{"ASYNC_ERROR", "asyncError"}});
    // UncaughtErrorEvent bubbles by default, unlike the other error events.
    add("flash.events::UncaughtErrorEvent", "flash.events::ErrorEvent", true, {{"error", Kind::Any, none}}, {{"UNCAUGHT_ERROR", "uncaughtError"}});
    add("flash.events::ProgressEvent", "flash.events::Event", false,
        {{"bytesLoaded", Kind::Number, zero}, {"bytesTotal", Kind::Number, zero}},
        {{"PROGRESS", "progress"}, {"SOCKET_DATA", "socketData"}});
    add("flash.events::FocusEvent", "flash.events::Event", true,
        {{"relatedObject", Kind::Any, none}, {"shiftKey", Kind::Bool, no}, {"keyCode", Kind::Number, Value(0)}, {"direction", Kind::String, Value(QStringLiteral("none"))}},
        {{"FOCUS_IN", "focusIn"}, {"FOCUS_OUT", "focusOut"}, {"KEY_FOCUS_CHANGE", "keyFocusChange"}, {"MOUSE_FOCUS_CHANGE", "mouseFocusChange"}});
    add("flash.events::HTTPStatusEvent", "flash.events::Event", false, {{"status", Kind::Number, Value(0)}},
        {{"HTTP_STATUS", "httpStatus"}, {"HTTP_RESPONSE_STATUS", "httpResponseStatus"}});
    add("flash.events::StatusEvent", "flash.events::Event", false, {{"code", Kind::String, empty}, {"level", Kind::String, empty}}, {{"STATUS", "status"}});
    add("flash.events::NetStatusEvent", "flash.events::Event", false, {{"info", Kind::Any, none}}, {{"NET_STATUS", "netStatus"}});
    add("flash.events::ActivityEvent", "flash.events::Event", false, {{"activating", Kind::Bool, no}}, {{"ACTIVITY", "activity"}});
    add("flash.events::FullScreenEvent", "flash.events::ActivityEvent", false, {{"fullScreen", Kind::Bool, no}},
        {{"FULL_SCREEN", "fullScreen"}, {"FULL_SCREEN_INTERACTIVE_ACCEPTED", "fullScreenInteractiveAccepted"}});
    add("flash.events::DataEvent", "flash.events::TextEvent", false, {{"data", Kind::String, empty}},
        {{"DATA", "data"}, {"UPLOAD_COMPLETE_DATA", "uploadCompleteData"}});
    add("flash.events::ContextMenuEvent", "flash.events::Event", false, {{"mouseTarget", Kind::Any, none}, {"contextMenuOwner", Kind::Any, none}},
        {{"MENU_ITEM_SELECT", "menuItemSelect"}, {"MENU_SELECT", "menuSelect"}});
    add("flash.events::SampleDataEvent", "flash.events::Event", false, {{"position", Kind::Number, zero}, {"data", Kind::Any, none}}, {{"SAMPLE_DATA", "sampleData"}});
}

void installDispatcher(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.events::EventDispatcher"));
    b.instances<EventDispatcherObject>();
    b.ctor([](Vm &, const Value &self, Args a) {
        // A non-null argument becomes forwardTarget, which dispatch then reports as the event's
        // target.
        if (auto *d = self.as<EventDispatcherObject>(); d && a.has(0) && !a[0].isNullish())
            d->forwardTarget = a[0];
        return Value();
    });
    auto self = [](Vm &vm, const Value &v) { return thisAs<EventDispatcherObject>(vm, v, "flash.events.EventDispatcher"); };
    b.method(QStringLiteral("addEventListener"), [self](Vm &vm, const Value &v, Args a) {
        EventDispatcherObject *d = self(vm, v);
        if (a[1].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("listener")});
        // A null listener throws 2007, and a value that is not callable throws 1034.
        if (!a[1].isObject() || !a[1].asObject()->isCallable())
            vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(a[1]), QStringLiteral("Function")});
        const QString type = vm.toString(a[0]);
        const bool capture = argBool(a, 2, false);
        // If the same type, phase and function are already registered, the call does nothing, and
        // the first priority and weak flag stay.
        for (const auto &l : d->listeners)
            if (!l.removed && l.type == type && l.capture == capture && vm.strictEquals(l.fn, a[1]))
                return Value();
        EventDispatcherObject::Listener l;
        l.type = type;
        l.fn = a[1];
        l.capture = capture;
        l.priority = argInt(vm, a, 3, 0);
        l.weak = argBool(a, 4, false);
        // Beyond 100000 listeners, new ones are not stored, but listenerAdded still runs.
        if (d->listeners.size() < 100000)
            d->listeners.push_back(l);
        // Lets the runtime track broadcast event types; see listenerAdded.
        runtimeOf(vm).listenerAdded(d, type);
        return Value();
    }, 2);
    b.method(QStringLiteral("removeEventListener"), [self](Vm &vm, const Value &v, Args a) {
        EventDispatcherObject *d = self(vm, v);
        const QString type = vm.toString(a[0]);
        const bool capture = argBool(a, 2, false);
        // Only the entry with the matching phase is removed. erase_if then drops every marked
        // entry at once.
        for (auto &l : d->listeners)
            if (!l.removed && l.type == type && l.capture == capture && vm.strictEquals(l.fn, a[1]))
                l.removed = true;
        std::erase_if(d->listeners, [](const EventDispatcherObject::Listener &l) { return l.removed; });
        return Value();
    }, 2);
    b.method(QStringLiteral("hasEventListener"), [self](Vm &vm, const Value &v, Args a) {
        EventDispatcherObject *d = self(vm, v);
        const QString type = vm.toString(a[0]);
        // Listeners for either phase count.
        return Value(d->hasListener(type, false) || d->hasListener(type, true));
    }, 1);
    b.method(QStringLiteral("willTrigger"), [self](Vm &vm, const Value &v, Args a) {
        EventDispatcherObject *d = self(vm, v);
        const QString type = vm.toString(a[0]);
        if (d->hasListener(type, false) || d->hasListener(type, true))
            return Value(true);
        // Also checks each display ancestor's node. Ancestors are reached only through the parent
        // chain.
        if (auto *n = dynamic_cast<DisplayNode *>(d))
            for (DisplayObject *p = n->display ? n->display->parent : nullptr; p; p = p->parent)
                if (auto *pn = static_cast<DisplayNode *>(p->as3Object()); pn && (pn->hasListener(type, false) || pn->hasListener(type, true)))
                    return Value(true);
        return Value(false);
    }, 1);
    b.method(QStringLiteral("dispatchEvent"), [self](Vm &vm, const Value &v, Args a) {
        self(vm, v);
        Value event = a[0];
        if (event.isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("event")});
        auto *e = event.as<EventObject>();
        if (!e)
            vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(event), QStringLiteral("flash.events.Event")});
        // An event already sent goes again as a copy.
        if (!e->target.isNullish() && !e->target.isUndefined()) {
            // clone is called as a method, so a subclass override runs. A clone that is null, or
            // not an Event, throws.
            event = vm.callMethod(event, QStringLiteral("clone"));
            if (event.isNullish())
                vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("event")});
            e = event.as<EventObject>();
            if (!e)
                vm.throwError(QStringLiteral("TypeError"), 1034, {vm.describeForError(event), QStringLiteral("flash.events.Event")});
        }
        // Returns false when a listener called preventDefault on a cancelable event.
        return Value(runtimeOf(vm).dispatch(v, e));
    }, 1);
    b.done();
}

void installInterface(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.events::IEventDispatcher"));
    b.interface();
    b.done();
}

} // namespace

// ------------------------------------------------------------- dispatching

Ref<EventObject> Runtime::makeEvent(const QString &cls, const QString &type, bool bubbles, bool cancelable)
{
    // Short class names get the flash.events:: prefix, and an unknown class falls back to Event.
    // Only type, bubbles and cancelable are passed, so family fields take their initial values.
    Class *c = vm.classByName(cls.contains(QLatin1String("::")) ? cls : QStringLiteral("flash.events::") + cls);
    if (!c)
        c = vm.classByName(QStringLiteral("flash.events::Event"));
    Value args[3] = {Value(type), Value(bubbles), Value(cancelable)};
    const Value e = vm.constructClass(c, Args(args, 3));
    return Ref<EventObject>(e.as<EventObject>());
}

namespace {

// The listeners of one object for one phase, as they were when it began.
bool deliver(Vm &vm, EventDispatcherObject *d, EventObject *e, bool capturePhase)
{
    // A snapshot: listeners added during this round are not called until the next dispatch.
    std::vector<EventDispatcherObject::Listener> now;
    for (const auto &l : d->listeners)
        if (l.type == e->type && l.capture == capturePhase && !l.removed)
            now.push_back(l);
    if (now.empty())
        return false;
    // Higher priority runs first. stable_sort keeps registration order among equal priorities.
    std::stable_sort(now.begin(), now.end(), [](const auto &x, const auto &y) { return x.priority > y.priority; });
    e->currentTarget = Value(d);
    for (const auto &l : now) {
        // stopImmediatePropagation from a listener ends this round at once.
        if (e->stopNow)
            break;
        // A listener removed by an earlier one in this round is skipped.
        bool still = false;
        // Matching is by type, phase and function, the same key that addEventListener uses to
        // refuse duplicates.
        for (const auto &cur : d->listeners)
            if (!cur.removed && cur.type == l.type && cur.capture == l.capture && vm.strictEquals(cur.fn, l.fn))
                still = true;
        if (!still)
            continue;
        Value arg(e);
        // Each listener call is wrapped in guarded separately and receives the event as its only
        // argument.
        runtimeOf(vm).guarded([&] { vm.call(l.fn, Value::null(), Args(&arg, 1)); });
    }
    // Reports whether any listener matched, not whether any ran.
    return true;
}

} // namespace

bool Runtime::dispatch(const Value &targetValue, EventObject *e)
{
    // A target that is not a dispatcher counts as not prevented.
    auto *d = targetValue.as<EventDispatcherObject>();
    if (!d)
        return true;
    // Holds a reference so the event outlives any listener that drops its own references to it.
    Ref<EventObject> keep(e);
    Value target = targetValue;
    if (!d->forwardTarget.isNullish())
        target = d->forwardTarget;
    e->target = target;
    // The stop flags are cleared so a reused event propagates again; prevented is not cleared.
    e->stop = e->stopNow = false;
    // The path: the display object's parents up to the stage.
    std::vector<Ref<EventDispatcherObject>> path;
    if (auto *n = dynamic_cast<DisplayNode *>(d); n && n->display) {
        // Built from the nearest parent outward and capped at 4096 entries. Parents without a node
        // are skipped. The stage is appended last, only while the object is on it.
        for (DisplayObject *p = n->display->parent; p && path.size() < 4096; p = p->parent)
            if (Ref<DisplayNode> pn = nodeFor(p))
                path.push_back(Ref<EventDispatcherObject>(pn.get()));
        if (onStage(n->display) && stage)
            path.push_back(Ref<EventDispatcherObject>(stage.get()));
    }
    // The capture phase walks the path in reverse, from the stage inward. The target itself is not
    // in the path, so its own capture listeners are never called.
    e->phase = 1;
    for (auto it = path.rbegin(); it != path.rend() && !e->stop; ++it)
        deliver(vm, it->get(), e, true);
    // The target phase runs only if capture did not stop the event.
    if (!e->stop) {
        e->phase = 2;
        deliver(vm, d, e, false);
    }
    // Bubbling walks from the nearest parent outward, and only for events that bubble.
    if (e->bubbles)
        for (auto it = path.begin(); it != path.end() && !e->stop; ++it) {
            e->phase = 3;
            deliver(vm, it->get(), e, false);
        }
    // Afterwards the phase reads 2 and currentTarget is null. target stays set, which makes a
    // second dispatchEvent send a clone.
    e->phase = 2;
    e->currentTarget = Value::null();
    return !e->prevented;
}

void Runtime::fire(const Value &target, const QString &type, const QString &cls)
{
    if (!target.as<EventDispatcherObject>())
        return;
    guarded([&] {
        // Only added and removed events bubble here. A target that is not a dispatcher is ignored.
        const bool bubbles = type == QLatin1String("added") || type == QLatin1String("removed");
        Ref<EventObject> e = makeEvent(cls, type, bubbles);
        if (e)
            dispatch(target, e.get());
    });
}

void Runtime::listenerAdded(EventDispatcherObject *o, const QString &type)
{
    // Events of these six types go straight to each registered object, not along the display list.
    // Each object is recorded once.
    static const char *broadcasts[] = {"enterFrame", "exitFrame", "frameConstructed", "render", "activate", "deactivate"};
    for (const char *b : broadcasts)
        if (type == QLatin1String(b)) {
            for (const auto &r : broadcastListeners)
                if (r.get() == o)
                    return;
            broadcastListeners.emplace_back(o);
            return;
        }
}

void Runtime::broadcast(const QString &type)
{
    // Iterates over a copy, so listeners that change broadcastListeners do not disturb the loop.
    std::vector<Ref<EventDispatcherObject>> now = broadcastListeners;
    for (const auto &o : now) {
        if (!o->hasListener(type, false))
            continue;
        guarded([&] {
            Ref<EventObject> e = makeEvent(QStringLiteral("flash.events::Event"), type);
            e->target = Value(o.get());
            e->phase = 2;
            // The event is given its target and phase 2 directly, and is delivered to that object
            // alone, with no capture or bubbling.
            deliver(vm, o.get(), e.get(), false);
        });
    }
    // Those that listen to none of these any more are let go.
    std::erase_if(broadcastListeners, [](const Ref<EventDispatcherObject> &o) {
        // The check covers all six broadcast types, whichever type was just sent.
        for (const auto &l : o->listeners)
            if (!l.removed && (l.type == QLatin1String("enterFrame") || l.type == QLatin1String("exitFrame")
                               || l.type == QLatin1String("frameConstructed") || l.type == QLatin1String("render")
                               || l.type == QLatin1String("activate") || l.type == QLatin1String("deactivate")))
                return false;
        return true;
    });
}

// Each registration names the classes its install function defines; the event families share one
// installer.
AVM2_REGISTER("flash.events::Event", installEvent);
AVM2_REGISTER("flash.events::MouseEvent flash.events::KeyboardEvent flash.events::TimerEvent flash.events::TextEvent "
              "flash.events::ErrorEvent flash.events::IOErrorEvent flash.events::SecurityErrorEvent flash.events::AsyncErrorEvent "
              "flash.events::UncaughtErrorEvent flash.events::ProgressEvent flash.events::FocusEvent flash.events::HTTPStatusEvent "
              "flash.events::StatusEvent flash.events::NetStatusEvent flash.events::ActivityEvent flash.events::FullScreenEvent "
              "flash.events::DataEvent flash.events::ContextMenuEvent flash.events::SampleDataEvent",
              installFamilies);
AVM2_REGISTER("flash.events::EventDispatcher", installDispatcher);
AVM2_REGISTER("flash.events::IEventDispatcher", installInterface);

} // namespace orv::flash::avm2
