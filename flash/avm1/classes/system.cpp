// System: the player's capabilities, its security sandbox and the input
// method object.
#include "flash/avm1/interpreter.h"
#include "flash/player.h"

#include <QGuiApplication>
#include <QScreen>

namespace orv::flash::avm1 {

void initializeBroadcaster(Interpreter &in, const ObjectPtr &o);

ORV_AVM1_INSTALL(System, 30)
{
    // System is a plain object on the global, not a class.
    ObjectPtr system = in.newObject();
    in.define(in.global(), QStringLiteral("System"), Value(system), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;

    // What a desktop Linux player reports.
    ObjectPtr caps = in.newObject();
    in.define(system, QStringLiteral("capabilities"), Value(caps), hidden);
    // Each fact is a getter returning the value captured here, so repeated reads always give the
    // same value.
    auto fact = [&](const char *name, Value v) { in.defineGetter(caps, QLatin1String(name), [v](Interpreter &, const Value &, Args &) { return v; }); };
    fact("version", Value(QStringLiteral("LNX 32,0,0,465")));
    fact("os", Value(QStringLiteral("Linux")));
    fact("manufacturer", Value(QStringLiteral("Adobe Linux")));
    fact("playerType", Value(QStringLiteral("StandAlone")));
    fact("language", Value(QStringLiteral("en")));
    fact("isDebugger", Value(false));
    fact("localFileReadDisable", Value(false));
    fact("hasAudio", Value(true));
    fact("hasMP3", Value(true));
    fact("hasAudioEncoder", Value(true));
    fact("hasVideoEncoder", Value(true));
    fact("hasEmbeddedVideo", Value(true));
    fact("hasStreamingAudio", Value(true));
    fact("hasStreamingVideo", Value(true));
    fact("hasPrinting", Value(true));
    fact("hasScreenBroadcast", Value(false));
    fact("hasScreenPlayback", Value(false));
    fact("hasAccessibility", Value(false));
    fact("avHardwareDisable", Value(true));
    fact("windowlessDisable", Value(false));
    fact("pixelAspectRatio", Value(1));
    fact("screenDPI", Value(72));
    fact("screenColor", Value(QStringLiteral("color")));
    // Read from the primary screen on each access; with no screen the values are 1920 by 1080.
    in.defineGetter(caps, QStringLiteral("screenResolutionX"), [](Interpreter &, const Value &, Args &) -> Value {
        const QScreen *s = QGuiApplication::primaryScreen();
        return Value(s ? s->size().width() : 1920);
    });
    in.defineGetter(caps, QStringLiteral("screenResolutionY"), [](Interpreter &, const Value &, Args &) -> Value {
        const QScreen *s = QGuiApplication::primaryScreen();
        return Value(s ? s->size().height() : 1080);
    });

    // Local movies play in the sandbox their file asks for.
    ObjectPtr security = in.newObject();
    in.define(system, QStringLiteral("security"), Value(security), hidden);
    in.defineGetter(security, QStringLiteral("sandboxType"), [](Interpreter &in, const Value &, Args &) -> Value {
        // The answer depends only on the movie's useNetwork flag.
        return Value(in.player().movie().useNetwork ? QStringLiteral("localWithNetwork") : QStringLiteral("localWithFile"));
    });
    // These exist so calls succeed; each does nothing and returns undefined.
    for (const char *name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"})
        in.defineMethod(security, QLatin1String(name), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);

    ObjectPtr ime = in.newObject();
    in.define(system, QStringLiteral("IME"), Value(ime), hidden);
    initializeBroadcaster(in, ime);

    in.defineMethod(system, QStringLiteral("setClipboard"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // Only the player's clipboardText is set, from the argument converted to a string.
        in.player().clipboardText = in.toString(a[0]);
        return {};
    }, hidden);
    // showSettings does nothing.
    in.defineMethod(system, QStringLiteral("showSettings"), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
    // useCodepage and exactSettings are plain data values, not getters.
    in.define(system, QStringLiteral("useCodepage"), Value(false));
    in.define(system, QStringLiteral("exactSettings"), Value(true));
}

} // namespace orv::flash::avm1
