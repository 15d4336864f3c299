// What the player has no device or connection for: cameras, microphones,
// video streams and sockets. Movies that look for them find the classes and
// get nothing from them, as on a machine without the hardware or network.
#include "flash/avm1/interpreter.h"

namespace orv::flash::avm1 {

ObjectPtr defineInertClass(Interpreter &in, const QString &name, const QStringList &methods, const QHash<QString, Value> &answers)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); }, proto);
    in.define(in.global(), name, Value(ctor), Attr::DontEnum);
    for (const QString &m : methods) {
        const Value answer = answers.value(m);
        in.defineMethod(proto, m, [answer](Interpreter &, const Value &, Args &) { return answer; }, Attr::DontEnum | Attr::DontDelete);
    }
    return proto;
}

ORV_AVM1_INSTALL(Devices, 60)
{
    // No camera or microphone: get() finds none and the name lists are empty.
    for (const char *device : {"Camera", "Microphone"}) {
        const QString name = QLatin1String(device);
        const QStringList methods = name == QLatin1String("Camera")
                                        ? QStringList{"setMode", "setMotionLevel", "setQuality", "setKeyFrameInterval", "setLoopback"}
                                        : QStringList{"setGain", "setRate", "setSilenceLevel", "setUseEchoSuppression"};
        defineInertClass(in, name, methods);
        const ObjectPtr ctor = in.get(in.global(), name).o;
        in.defineMethod(ctor, QStringLiteral("get"), [](Interpreter &, const Value &, Args &) { return Value::null(); });
        in.define(ctor, QStringLiteral("names"), Value(in.newArray()), Attr::DontEnum);
    }
    defineInertClass(in, QStringLiteral("Video"), {"attachVideo", "clear"});
    defineInertClass(in, QStringLiteral("NetConnection"), {"connect", "close", "call", "addHeader"},
                     {{QStringLiteral("connect"), Value(false)}});
    defineInertClass(in, QStringLiteral("NetStream"),
                     {"play", "pause", "seek", "close", "setBufferTime", "attachAudio", "attachVideo", "publish",
                      "receiveAudio", "receiveVideo", "send"});
    defineInertClass(in, QStringLiteral("XMLSocket"), {"connect", "send", "close"}, {{QStringLiteral("connect"), Value(false)}});
}

} // namespace orv::flash::avm1
