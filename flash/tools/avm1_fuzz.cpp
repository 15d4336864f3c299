// Throws random work at the ActionScript 1/2 machine to find what crashes
// or hangs it: every native function reached from _global called on random
// receivers with random arguments, as a function and with new, and random
// well-formed action streams. Build it with sanitizers to catch memory
// faults (cmake -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined").
//   avm1_fuzz [--seconds N] [--seed S]
#include "flash/player.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

using namespace orv::flash;
using avm1::Value;

namespace {

// Writes v as two bytes, low byte first: u16(0x1234) gives 0x34 then 0x12. u32 puts the low half
// first in the same way.
QByteArray u16(uint16_t v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
QByteArray u32(uint32_t v) { return u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16)); }
// Puts the code in the top ten bits of the first 16-bit word with the low six bits all set, then
// always writes the body's length as 32 bits. Every tag takes the long form, whatever its size.
QByteArray tag(uint16_t code, const QByteArray &body)
{
    return u16(uint16_t(code << 6 | 0x3F)) + u32(uint32_t(body.size())) + body;
}

// A movie of version 8 with a clip "mc" holding a clip "inner".
QByteArray movie()
{
    // Each definition comes before the tag that places it: "inner" is defined before the sprite
    // that places it under that name, and that sprite comes before the root's placement of "mc".
    const QByteArray inner = tag(39, u16(2) + u16(1) + tag(1, {}) + tag(0, {}));
    const QByteArray sprite = tag(39, u16(1) + u16(2) + tag(26, QByteArray(1, char(0x22)) + u16(1) + u16(2) + QByteArray("inner\0", 6))
                                             + tag(1, {}) + tag(1, {}) + tag(0, {}));
    const QByteArray place = tag(26, QByteArray(1, char(0x22)) + u16(1) + u16(1) + QByteArray("mc\0", 3));
    // The stage: 100x100 pixels (a rectangle of 15-bit fields), 12 frames a second, one frame.
    QByteArray body = QByteArray::fromHex("780000fa000003e800") + u16(12 << 8) + u16(1);
    body += tag(9, QByteArray("\xFF\xFF\xFF", 3)) + inner + sprite + place + tag(1, {}) + tag(0, {});
    // The signature, the version byte and the 32-bit total length make up 8 header bytes, so the
    // stated length is 8 plus the body.
    return QByteArray("FWS") + char(8) + u32(uint32_t(8 + body.size())) + body;
}

// Holds the player and its interpreter, plus a pool of values used as receivers and arguments.
// functions is the callable subset of those values. rng is seeded per round, so a round can be
// replayed from its seed.
struct Fuzzer {
    Player &player;
    avm1::Interpreter &in;
    std::mt19937 rng;
    std::vector<Value> pool;
    std::vector<Value> functions;

    // Uniform in 0..n-1. n must not be 0, or n - 1 wraps to the largest size_t. Callers check for
    // an empty list first, or use pool, which seed() always fills.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    // Never sees an empty pool once seed() has run, since seed() pushes fixed values before
    // anything else.
    const Value &any() { return pool[pick(pool.size())]; }

    // Every function and object reachable from o, hidden ones included.
    void gather(const avm1::ObjectPtr &o, int depth, QSet<const avm1::Object *> &seen)
    {
        // The depth limit and the shared seen set stop cycles, such as objects that reach
        // themselves through proto. They also keep the pool from growing without bound.
        if (!o || depth > 4 || seen.contains(o.get()))
            return;
        seen.insert(o.get());
        pool.emplace_back(o);
        if (o->isFunction())
            functions.emplace_back(o);
        for (const auto &e : o->props.entries()) {
            // Only live, stored values are followed, not virtual properties.
            if (!e.live || e.prop.isVirtual())
                continue;
            if (e.prop.value.type == Value::Obj)
                gather(e.prop.value.o, depth + 1, seen);
        }
        // The prototype is followed even when no property names it.
        gather(o->proto, depth + 1, seen);
    }

    void seed()
    {
        // The fixed values cover edge cases: NaN, a huge number, 2147483648 (one past the largest
        // 32-bit int), an empty string, target paths that name the clips, XML-like text and a
        // query string.
        for (const Value &v : {Value(), Value::null(), Value(true), Value(0.0), Value(-1.0), Value(1e300), Value(std::nan("")),
                               Value(2147483648.0), Value(QString()), Value(QStringLiteral("mc")), Value(QStringLiteral("_root.mc.inner")),
                               Value(QStringLiteral("<a><b c='1'/>text</a>")), Value(QStringLiteral("x=1&y=2"))})
            pool.push_back(v);
        QSet<const avm1::Object *> seen;
        gather(in.global(), 0, seen);
        // resolveTarget may find nothing, hence the check. All three gathers share one seen set,
        // so an object reachable from several roots enters the pool once.
        if (DisplayObject *mc = player.resolveTarget(QStringLiteral("mc"), &player.root()))
            gather(mc->object(), 0, seen);
        gather(player.root().object(), 0, seen);
    }

    void callOne()
    {
        if (functions.empty())
            return;
        // Copied out of the list, so the push into pool below leaves it untouched.
        const Value fn = functions[pick(functions.size())];
        std::vector<Value> args;
        for (size_t i = pick(5); i > 0; --i)
            args.push_back(any());
        // Every call gets the same fresh budget.
        in.budget = 20000;
        try {
            // One call in four uses new; the rest call with a random receiver. Object results join
            // the pool, up to 4000 entries, so later calls also get objects made by natives.
            const Value r = pick(4) == 0 ? in.construct(fn, args) : in.call(fn, any(), args);
            if (r.type == Value::Obj && pool.size() < 4000)
                pool.push_back(r);
        } catch (const avm1::Thrown &) {
        } catch (const avm1::Abort &) {
        }
    }

    // Pushes of random values, then operators, calls, member access and
    // branches, each a whole action.
    QByteArray actions()
    {
        static const uint8_t simple[] = {0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
                                         0x15, 0x17, 0x18, 0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
                                         0x29, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
                                         0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C,
                                         0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x60, 0x61, 0x62, 0x63, 0x64,
                                         0x65, 0x66, 0x67, 0x68, 0x69};
        static const char *names[] = {"mc", "inner", "_root", "_parent", "this", "Array", "String", "Math", "Object",
                                      "prototype", "__proto__", "length", "toString", "valueOf", "x", "_x", "_global", "super"};
        QByteArray code;
        // Between 1 and 60 actions.
        for (int n = int(pick(60)) + 1; n > 0; --n) {
            // Of the six cases, two push values, one jumps or branches, one stores a register and
            // two pick a single-byte action. So pushes and plain actions each make up a third.
            switch (pick(6)) {
            case 0:
            case 1: { // Push
                QByteArray item;
                switch (pick(5)) {
                // The name keeps its terminating zero, so the item ends where its string does.
                case 0: item = QByteArray(1, '\0') + names[pick(std::size(names))] + '\0'; break;
                case 1: item = QByteArray(1, char(7)) + u32(uint32_t(rng() % 8)); break;
                case 2: item = QByteArray(1, char(pick(2) ? 2 : 3)); break;
                case 3: item = QByteArray(1, char(5)) + char(pick(2)); break;
                default: item = QByteArray(1, char(4)) + char(pick(4)); break; // a register
                }
                // The 16-bit length is the item's size, so a reader can step over the whole
                // action.
                code += char(0x96) + u16(uint16_t(item.size())) + item;
                break;
            }
            case 2: { // a jump or branch nearby, either way
                // pick(40) - 30 gives offsets from -30 to 9: pick 0 gives -30 and pick 39 gives 9.
                const int16_t off = int16_t(int(pick(40)) - 30);
                code += char(pick(2) ? 0x99 : 0x9D) + u16(2) + u16(uint16_t(off));
                break;
            }
            case 3: // StoreRegister
                // One of registers 0 to 3, the same ones the pushes read.
                code += char(0x87) + u16(1) + char(pick(4));
                break;
            default:
                code += char(simple[pick(std::size(simple))]);
            }
        }
        // The stream ends with a zero byte.
        return code + char(0);
    }

    void runOne()
    {
        in.budget = 20000;
        const QByteArray code = actions();
        // The stream runs with the root clip as its target.
        in.runActions(&player.root(), code);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless a platform is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the scripts save goes to a folder of its own, gone at the end.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QGuiApplication app(argc, argv);
    double seconds = 60;
    uint32_t seed = 1;
    const QStringList args = app.arguments();
    // Stopping one short of the end means a trailing flag with no value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[++i].toDouble();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[++i].toUInt();
    }
    QString error;
    // One movie is built and loaded once, then shared by every player.
    auto m = Movie::load(movie(), &error);
    if (!m) {
        std::fprintf(stderr, "avm1_fuzz: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    long calls = 0, streams = 0, rounds = 0;
    // A new player now and then, so that no state piles up for ever.
    while (clock.elapsed() < seconds * 1000) {
        // A new player each round, whose random sequence uses seed + rounds as its seed. Rounds
        // differ from one another, yet the same --seed repeats the whole run.
        Player player(m);
        player.instructionBudget = 20000;
        Fuzzer f{player, player.interpreter(), std::mt19937(seed + uint32_t(rounds)), {}, {}};
        f.seed();
        // Up to 3000 steps per round, ending early when the time is up.
        for (int i = 0; i < 3000 && clock.elapsed() < seconds * 1000; ++i) {
            // One step in three runs a random action stream; the rest call a native function.
            if (f.pick(3) == 0) {
                f.runOne();
                ++streams;
            } else {
                f.callOne();
                ++calls;
            }
            // Every 200 steps, starting with the first, the player advances a frame, so frame and
            // timer work runs in between.
            if (i % 200 == 0)
                player.tick();
        }
        // The collected trace output is taken and dropped, so it does not pile up across rounds.
        player.takeTraces();
        ++rounds;
    }
    // Reaching this line means no crash or hang ended the run.
    std::printf("avm1_fuzz: %ld native calls and %ld action streams in %ld players, seed %u: no crash\n", calls, streams, rounds, seed);
    return 0;
}
