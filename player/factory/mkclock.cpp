// Writes DATA/clock.swf, the picture-in-picture clock: a text field that a
// two-frame loop sets to the local time as hh:mm:ss on every pass.
#include "swfwriter.h"

#include <QFile>
#include <cstdio>

using namespace orv::test;
using namespace orv::test::fixture;

namespace {

QByteArray op(uint8_t code)
{
    return QByteArray(1, char(code));
}

// d.method() as a two-digit text: (100 + d.method()).toString().substr(1).
QByteArray twoDigits(const char *method)
{
    QByteArray a;
    a += actPushNumber(1) + actPushNumber(1); // substr's argument and its count
    a += actPushNumber(0) + actPush("d") + op(0x1C) + actPush(QString::fromLatin1(method)) + op(0x52); // d.method()
    a += actPushNumber(100) + op(0x47) + op(0x4B); // Add2, ToString
    a += actPush("substr") + op(0x52);             // CallMethod
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkclock OUT.swf\n");
        return 2;
    }
    SwfWriter w(6, 240, 175, 12, 2);
    w.tag(9, QByteArray::fromHex("101820")); // background
    w.tag(37, editText(1, QRect(0, 1000, 4800, 1200), QStringLiteral("00:00:00"), 0x9FE870FF, 880));
    w.tag(26, placeObject2(1, 1, 600, 0, QStringLiteral("clock")));
    QByteArray a;
    // d = new Date();
    a += actPush("d") + actPushNumber(0) + actPush("Date") + op(0x40) + op(0x1D);
    // clock.text = hh + ":" + mm + ":" + ss;
    a += actPush("clock") + op(0x1C) + actPush("text");
    a += twoDigits("getHours") + actPush(":") + op(0x47) + twoDigits("getMinutes") + op(0x47) + actPush(":") + op(0x47)
         + twoDigits("getSeconds") + op(0x47);
    a += op(0x4F); // SetMember
    w.tag(12, a + actEnd());
    w.showFrame();
    w.showFrame();
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::WriteOnly) || f.write(w.fws()) < 0) {
        std::fprintf(stderr, "mkclock: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
