// Key, Mouse, Stage and Selection: the player's input and window.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

namespace orv::flash::avm1 {

void initializeBroadcaster(Interpreter &in, const ObjectPtr &o);

ORV_AVM1_INSTALL(Key, 30)
{
    ObjectPtr key = in.newObject();
    in.define(in.global(), QStringLiteral("Key"), Value(key), Attr::DontEnum);
    initializeBroadcaster(in, key);
    // Each name becomes a constant on Key with Attr::Builtin, so scripts can compare Key.getCode()
    // against names like Key.LEFT.
    const std::pair<const char *, int> codes[] = {
        {"ALT", 18}, {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},
        {"END", 35}, {"ENTER", 13}, {"ESCAPE", 27}, {"HOME", 36}, {"INSERT", 45}, {"LEFT", 37}, {"PGDN", 34},
        {"PGUP", 33}, {"RIGHT", 39}, {"SHIFT", 16}, {"SPACE", 32}, {"TAB", 9}, {"UP", 38}};
    for (const auto &[name, code] : codes)
        in.define(key, QLatin1String(name), Value(code), Attr::Builtin);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(key, QStringLiteral("isDown"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // isDown and isToggled convert their argument to an integer code and ask the player about
        // it; the constants above supply such codes.
        return Value(in.player().isKeyDown(in.toInt(a[0])));
    }, hidden);
    in.defineMethod(key, QStringLiteral("isToggled"), [](Interpreter &in, const Value &, Args &a) -> Value {
        return Value(in.player().isKeyToggled(in.toInt(a[0])));
    }, hidden);
    in.defineMethod(key, QStringLiteral("getCode"), [](Interpreter &in, const Value &, Args &) -> Value {
        // getCode and getAscii ignore their arguments and report the player's last recorded key
        // values.
        return Value(in.player().lastKeyCode);
    }, hidden);
    in.defineMethod(key, QStringLiteral("getAscii"), [](Interpreter &in, const Value &, Args &) -> Value {
        return Value(in.player().lastKeyAscii);
    }, hidden);
}

ORV_AVM1_INSTALL(Mouse, 30)
{
    ObjectPtr mouse = in.newObject();
    in.define(in.global(), QStringLiteral("Mouse"), Value(mouse), Attr::DontEnum);
    initializeBroadcaster(in, mouse);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(mouse, QStringLiteral("show"), [](Interpreter &in, const Value &, Args &) -> Value {
        // was is true when the pointer was visible before the call. Both show and hide return 1 if
        // it was shown and 0 if it was hidden, whatever they then set.
        const bool was = !in.player().mouseHidden;
        in.player().mouseHidden = false;
        return Value(was ? 1 : 0);
    }, hidden);
    in.defineMethod(mouse, QStringLiteral("hide"), [](Interpreter &in, const Value &, Args &) -> Value {
        const bool was = !in.player().mouseHidden;
        in.player().mouseHidden = true;
        return Value(was ? 1 : 0);
    }, hidden);
}

ORV_AVM1_INSTALL(Stage, 30)
{
    ObjectPtr stage = in.newObject();
    in.define(in.global(), QStringLiteral("Stage"), Value(stage), Attr::DontEnum);
    initializeBroadcaster(in, stage);
    in.defineGetter(stage, QStringLiteral("width"), [](Interpreter &in, const Value &, Args &) -> Value {
        // The frame size is divided by 20 and rounded, so a frame 11000 by 8000 units wide reads
        // as 550 by 400.
        return Value(std::round(in.player().movie().header.frame.width() / 20.0));
    });
    in.defineGetter(stage, QStringLiteral("height"), [](Interpreter &in, const Value &, Args &) -> Value {
        return Value(std::round(in.player().movie().header.frame.height() / 20.0));
    });
    in.defineGetter(stage, QStringLiteral("scaleMode"), [](Interpreter &in, const Value &, Args &) -> Value {
        return Value(in.player().stageScaleMode);
    }, [](Interpreter &in, const Value &, Args &a) -> Value {
        const QString mode = in.toString(a[0]);
        // The mode is matched without regard to case and stored in its listed spelling, so
        // "NOSCALE" stores "noScale". An unknown value leaves the mode unchanged.
        for (const char *m : {"showAll", "noBorder", "exactFit", "noScale"})
            if (mode.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
                in.player().stageScaleMode = QLatin1String(m);
        return {};
    });
    in.defineGetter(stage, QStringLiteral("align"), [](Interpreter &in, const Value &, Args &) -> Value {
        return Value(in.player().stageAlign);
    }, [](Interpreter &in, const Value &, Args &a) -> Value {
        // Only the letters the player knows, in its order.
        const QString given = in.toString(a[0]).toUpper();
        QString align;
        // Other characters and repeats are dropped. "bl" stores "LB", "tlbr" stores "LTRB", and
        // "xyz" stores an empty string, clearing the alignment.
        for (const QChar c : {QLatin1Char('L'), QLatin1Char('T'), QLatin1Char('R'), QLatin1Char('B')})
            if (given.contains(c))
                align += c;
        in.player().stageAlign = align;
        return {};
    });
    in.defineGetter(stage, QStringLiteral("showMenu"), [](Interpreter &in, const Value &, Args &) -> Value {
        return Value(in.player().stageShowMenu);
    }, [](Interpreter &in, const Value &, Args &a) -> Value {
        // Any value is accepted and converted with toBool.
        in.player().stageShowMenu = in.toBool(a[0]);
        return {};
    });
}

ORV_AVM1_INSTALL(Selection, 30)
{
    ObjectPtr selection = in.newObject();
    in.define(in.global(), QStringLiteral("Selection"), Value(selection), Attr::DontEnum);
    initializeBroadcaster(in, selection);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(selection, QStringLiteral("getFocus"), [](Interpreter &in, const Value &, Args &) -> Value {
        DisplayObject *f = in.player().focus();
        // Answers the focused object's dotted target path, or null when nothing has focus.
        return f ? Value(f->targetPathDots()) : Value::null();
    }, hidden);
    in.defineMethod(selection, QStringLiteral("setFocus"), [](Interpreter &in, const Value &, Args &a) -> Value {
        DisplayObject *d = nullptr;
        // A wrapped display object or a path resolved from the current clip selects the target.
        // Null or undefined clears focus. Anything that resolves to nothing, such as a number,
        // returns false and keeps the old focus.
        if (a[0].type == Value::Obj)
            d = a[0].o->display;
        else if (a[0].type == Value::String)
            d = in.resolveTarget(a[0].s, in.currentClip());
        if (!d && !a[0].isNullish())
            return Value(false);
        in.player().setFocus(d);
        return Value(true);
    }, hidden);
    // Selection indices always report -1, and setSelection does nothing.
    for (const char *name : {"getBeginIndex", "getEndIndex", "getCaretIndex"})
        in.defineMethod(selection, QLatin1String(name), [](Interpreter &, const Value &, Args &) { return Value(-1); }, hidden);
    in.defineMethod(selection, QStringLiteral("setSelection"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
}

} // namespace orv::flash::avm1
