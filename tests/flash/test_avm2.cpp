// The ActionScript 3 machine on its own: values and their conversions, the
// reference's errors, limits, damaged bytecode and the core classes, each
// seen through what a small document class traces.
#include "abcwriter.h"
#include "flash/player.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

// Declaring PrintTo inside Qt's namespace lets gtest find it by argument-dependent lookup, so a
// failing QString comparison prints the text in quotes instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace orv;
using namespace orv::flash;
using orv::test::AbcCode;
using orv::test::AbcWriter;

namespace {

// Loads the document movie built from the code and collects the traces made while the Player is
// built and over `ticks` further frames. On a load failure it records a non-fatal failure with the
// loader's error.
QStringList tracesOf(AbcWriter &w, const AbcCode &c, int ticks = 0)
{
    QString error;
    auto movie = Movie::load(w.documentMovie(c), &error);
    EXPECT_TRUE(movie) << error.toStdString();
    // Returning an empty list makes the caller's comparison fail as well, instead of building a
    // Player on a null movie.
    if (!movie)
        return {};
    Player p(movie);
    // runCases leaves ticks at 0, so its cases see only what runs while the player is being
    // constructed.
    for (int i = 0; i < ticks; ++i)
        p.tick();
    return p.takeTraces();
}

// `what` is streamed into the failure message so a mismatch names its case, and `expected` must
// equal the whole trace list, order included.
struct Case {
    const char *what;
    std::function<void(AbcWriter &, AbcCode &)> build;
    QStringList expected;
};

// Each case gets a fresh AbcWriter, so the pooled names and constants of one case never shift
// indices in the next.
void runCases(const std::vector<Case> &cases)
{
    for (const Case &k : cases) {
        AbcWriter w;
        AbcCode c = w.code();
        k.build(w, c);
        EXPECT_EQ(tracesOf(w, c), k.expected) << k.what;
    }
}

// trace(value) where value is built by `v`.
std::function<void(AbcWriter &, AbcCode &)> traced(std::function<void(AbcCode &)> v)
{
    // `v` is captured by value because the returned builder runs after traced() has returned. The
    // value goes into its own piece from c.more() and is handed to c.trace, so each case only
    // pushes its value.
    return [v](AbcWriter &, AbcCode &c) {
        AbcCode value = c.more();
        v(value);
        c.trace(value);
    };
}

} // namespace

TEST(Avm2, ValuesKeepTheirTypesAndPrintAsTheReference)
{
    // The worked numbers come straight from conversion rules: uint(-1) wraps to 2^32 - 1 =
    // 4294967295. 123.456 kept to 4 significant digits rounds to 123.5. 255 printed in base 16 is
    // "ff".
    runCases({
        {"int division gives a Number", traced([](AbcCode &v) { v.pushInt(7).pushInt(2).op(0xA3); }), {"3.5"}},
        {"int() truncates", traced([](AbcCode &v) { v.find("int").pushNumber(-3.7).call("int", 1); }), {"-3"}},
        {"uint wraps", traced([](AbcCode &v) { v.find("uint").pushInt(-1).call("uint", 1); }), {"4294967295"}},
        {"shortest digits", traced([](AbcCode &v) { v.pushNumber(0.1).pushNumber(0.2).add(); }), {"0.30000000000000004"}},
        {"large numbers use exponents", traced([](AbcCode &v) { v.pushNumber(1e21); }), {"1e+21"}},
        {"small numbers too", traced([](AbcCode &v) { v.pushNumber(1.5e-7); }), {"1.5e-7"}},
        {"typeof a number", traced([](AbcCode &v) { v.pushInt(1).op(0x95); }), {"number"}},
        {"typeof a function", traced([](AbcCode &v) { v.lex("trace").op(0x95); }), {"function"}},
        {"a string and a number add as text", traced([](AbcCode &v) { v.pushString("a").pushInt(1).add(); }), {"a1"}},
        {"loose equality converts", traced([](AbcCode &v) { v.pushString("1").pushInt(1).op(0xAB); }), {"true"}},
        {"strict equality does not", traced([](AbcCode &v) { v.pushString("1").pushInt(1).op(0xAC); }), {"false"}},
        {"int radix printing", traced([](AbcCode &v) { v.pushInt(255).pushInt(16).call("toString", 1); }), {"ff"}},
        {"toFixed", traced([](AbcCode &v) { v.pushNumber(1.005).pushInt(1).call("toFixed", 1); }), {"1.0"}},
        {"toPrecision", traced([](AbcCode &v) { v.pushNumber(123.456).pushInt(4).call("toPrecision", 1); }), {"123.5"}},
        {"an Object prints its class", traced([](AbcCode &v) { v.newObject(0); }), {"[object Object]"}},
        {"a class prints as a class", traced([](AbcCode &v) { v.lex("Array"); }), {"[class Array]"}},
    });
}

TEST(Avm2, ErrorsCarryTheReferenceNumbersAndMessages)
{
    // An uncaught error shows up as a single trace in the form "Type: Error #N: message". Cases
    // such as "nor takes new ones" never call trace, so their one expected line can only come from
    // that error report.
    runCases({
        {"null has no properties", traced([](AbcCode &v) { v.pushNull().get("x"); }),
         {"TypeError: Error #1009: Cannot access a property or method of a null object reference."}},
        {"undefined has none either", traced([](AbcCode &v) { v.pushUndefined().get("x"); }),
         {"TypeError: Error #1010: A term is undefined and has no properties."}},
        {"a sealed class has no other properties",
         traced([](AbcCode &v) { v.find("Point").construct("Point", 0).get("foo"); }),
         {"ReferenceError: Error #1069: Property foo not found on flash.geom.Point and there is no default value."}},
        {"nor takes new ones",
         [](AbcWriter &, AbcCode &c) { c.find("Point").construct("Point", 0).pushInt(1).set("foo"); },
         {"ReferenceError: Error #1056: Cannot create property foo on flash.geom.Point."}},
        {"what is not a function is not called", traced([](AbcCode &v) { v.newObject(0).call("foo", 0); }),
         {"TypeError: Error #1006: foo is not a function."}},
        {"an unknown name", traced([](AbcCode &v) { v.lex("nowhere"); }),
         {"ReferenceError: Error #1065: Variable nowhere is not defined."}},
        {"a negative array length", traced([](AbcCode &v) { v.find("Array").pushInt(-1).construct("Array", 1); }),
         {"RangeError: Error #1005: Array index is not a positive integer (-1)."}},
        {"a native method on another kind of object",
         traced([](AbcCode &v) {
             // Number.prototype.toString is taken off the prototype and applied through call with
             // the String "x" as its receiver, which must be refused with error 1004.
             v.lex("Number").get("prototype").get("toString").pushString("x").call("call", 1);
         }),
         {"TypeError: Error #1004: Method Number.prototype.toString was invoked on an incompatible object."}},
        {"a fixed vector keeps its length",
         [](AbcWriter &, AbcCode &c) {
             // Local 1 holds a Vector of int built from the arguments 2 and true. The push on the
             // next line must then fail with error 1126 instead of growing it.
             c.lex("Vector").lex("int").op(0x53).u30(1).pushInt(2).pushBool(true).op(0x42).u30(2).setLocal(1);
             c.callOn(1, "push", {c.more().pushInt(1)});
         },
         {"RangeError: Error #1126: Cannot change the length of a fixed Vector."}},
        {"Error's text", traced([](AbcCode &v) { v.find("TypeError").pushString("boom").pushInt(7).construct("TypeError", 2); }),
         {"TypeError: boom"}},
    });
}

// The null access raises TypeError 1009. The inner handler accepts only RangeError, so the error
// passes to the outer handler. That handler traces "type 1009", and execution then goes on to
// trace "after".
TEST(Avm2, HandlersCatchByType)
{
    // try { null.x } catch (e:RangeError) { trace("range") }
    // and around it catch (e:TypeError) { trace("type " + e.errorID) }
    AbcWriter w;
    AbcCode inner = w.code();
    // from and to bound the guarded code, and target is where the handler begins. The jump taken
    // on the normal path skips the handler, and land(skip) fixes where that jump lands.
    const int from = inner.pos();
    inner.pushNull().get("x").pop();
    const int to = inner.pos();
    const int skip = inner.jumpAhead();
    const int target = inner.pos();
    // The handler first pops the caught error off the stack. If this handler were wrongly entered,
    // "range" would appear in the traces.
    inner.pop().traceString("range").land(skip).returnVoid();
    const int innerMethod = w.method(inner, 0, 4, {{from, to, target, "RangeError"}});
    AbcCode c = w.code();
    const int outerFrom = c.pos();
    c.newFunction(innerMethod).pushNull().op(0x41).u30(0).pop();
    const int outerTo = c.pos();
    const int outerSkip = c.jumpAhead();
    const int outerTarget = c.pos();
    // Local 1 keeps the caught error so its errorID can be read and appended to "type ", giving
    // "type 1009".
    c.setLocal(1).find("trace").pushString("type ").local(1).get("errorID").add().callVoid("trace", 1).land(outerSkip);
    c.traceString("after");
    c.returnVoid();
    const int tryMethod = w.method(c, 0, 4, {{outerFrom, outerTo, outerTarget, "TypeError"}});
    AbcCode doc = w.code();
    // The document only calls the outer function. An error escaping it would show up as a reported
    // error in place of "after".
    doc.newFunction(tryMethod).pushNull().op(0x41).u30(0).pop();
    EXPECT_EQ(tracesOf(w, doc), (QStringList{"type 1009", "after"}));
}

TEST(Avm2, DeepRecursionAndLongLoopsEndAsTheReference)
{
    // function f() { f() }; f() ends with the reference's stack overflow,
    // reported, and the movie plays on.
    AbcWriter w;
    // The function finds itself through a variable of the document.
    const int f = w.method(w.code().lex("recurse").pushNull().op(0x41).u30(0).pop().returnVoid(), 0);
    AbcCode doc = w.code();
    // The closure is stored under "recurse" on the document, which is where each call's
    // lex("recurse") finds it again, so every call makes one more call without end.
    doc.self().newFunction(f).set("recurse");
    doc.newFunction(f).pushNull().op(0x41).u30(0).pop();
    QString error;
    auto movie = Movie::load(w.documentMovie(doc, 100, 100, {}, 1, {"recurse"}), &error);
    ASSERT_TRUE(movie);
    QElapsedTimer clock;
    clock.start();
    Player p(movie);
    const QStringList traces = p.takeTraces();
    // Exactly one trace is allowed: the stack-overflow report. Asserting the count first also
    // guards the traces[0] read below.
    ASSERT_EQ(traces.size(), 1);
    EXPECT_EQ(traces[0], "Error: Error #1023: Stack overflow occurred.");
    // The bound is in milliseconds, so the player must reach its depth limit and stop within 5
    // seconds.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(Avm2, DamagedBytecodeIsRefusedWithVerifyErrors)
{
    struct Damage {
        QByteArray code;
        const char *prefix;
    };
    const Damage damages[] = {
        {QByteArray("\xFF\x47", 2), "VerifyError: Error #1011"},       // an opcode that does not exist
        {QByteArray("\x10\x01\x00\x00\x24\x05\x47", 7), "VerifyError: Error #1021"}, // a jump into an operand
        {QByteArray("\x62\x63\x47", 3), "VerifyError: Error #1025"},   // a register past the locals
        {QByteArray("\x2C\x7F\x47", 3), "VerifyError: Error #1032"},   // a string past the pool
        {QByteArray("\x29\x47", 2), "VerifyError: Error #1024"},       // popping an empty stack
    };
    // Each damaged body is the whole code of a method that the document calls before tracing "not
    // here". A single trace therefore shows that verification stopped the document code, and only
    // the message prefix is checked.
    for (const Damage &d : damages) {
        AbcWriter w;
        AbcCode bad = w.code();
        bad.raw(d.code);
        const int m = w.method(bad, 0, 2);
        AbcCode doc = w.code();
        doc.newFunction(m).pushNull().op(0x41).u30(0).pop();
        doc.traceString("not here");
        const QStringList traces = tracesOf(w, doc);
        // ASSERT_EQ ends the whole test on a miscount, so later damages are then skipped, but
        // traces[0] is never read from an empty list.
        ASSERT_EQ(traces.size(), 1) << d.prefix;
        EXPECT_TRUE(traces[0].startsWith(QLatin1String(d.prefix))) << traces[0].toStdString() << " for " << d.prefix;
    }
}

TEST(Avm2, CoreClassesAsTheReferenceRunsThem)
{
    // The default sort compares elements as text, so "100" sorts before "9". Date 86400000 * 365
    // ms is exactly 365 days after the epoch, and since 1970 is not a leap year that falls on 1
    // January 1971 UTC. Math.max with no arguments gives -Infinity.
    runCases({
        {"numeric sort", traced([](AbcCode &v) {
             v.pushInt(10).pushInt(9).pushInt(100).newArray(3).lex("Array").get("NUMERIC").call("sort", 1);
         }), {"9,10,100"}},
        {"default sort compares text", traced([](AbcCode &v) { v.pushInt(10).pushInt(9).pushInt(100).newArray(3).call("sort", 0); }),
         {"10,100,9"}},
        {"holes print as nothing", traced([](AbcCode &v) { v.find("Array").pushInt(3).construct("Array", 1).call("join", 0); }), {",,"}},
        {"split by a pattern", traced([](AbcCode &v) {
             v.pushString("a1b22c").find("RegExp").pushString("\\d+").construct("RegExp", 1).call("split", 1);
         }), {"a,b,c"}},
        {"replace with groups", traced([](AbcCode &v) {
             v.pushString("john smith").find("RegExp").pushString("(\\w+) (\\w+)").construct("RegExp", 1).pushString("$2, $1")
                 .call("replace", 2);
         }), {"smith, john"}},
        {"JSON both ways", traced([](AbcCode &v) {
             v.lex("JSON").lex("JSON").pushString("{\"a\":[1,\"x\",true]}").call("parse", 1).call("stringify", 1);
         }), {"{\"a\":[1,\"x\",true]}"}},
        {"XML attributes and children", traced([](AbcCode &v) {
             v.find("XML").pushString("<a n=\"1\"><b>x</b><b>y</b></a>").construct("XML", 1).get("b").call("length", 0);
         }), {"2"}},
        {"ByteArray keeps its endian", [](AbcWriter &, AbcCode &c) {
             // The endian is set before writing, so 258 = 0x0102 is stored low byte first.
             // Rewinding position to 0 then reads back 2.
             c.make("ByteArray", 1).assign(1, "endian", c.more().pushString("littleEndian"));
             c.callOn(1, "writeInt", {c.more().pushInt(258)});
             c.assign(1, "position", c.more().pushInt(0));
             c.trace(c.more().local(1).call("readUnsignedByte", 0));
         }, {"2"}},
        {"Dictionary tells objects apart", [](AbcWriter &, AbcCode &c) {
             c.make("Dictionary", 1).make("Point", 2).make("Point", 3);
             // Both Points are made with no arguments and so hold equal values. The Dictionary
             // must still keep two entries by identity, so local 2 keeps "one" after local 3 is
             // given "two".
             c.local(1).local(2).pushString("one").setIndexed().local(1).local(3).pushString("two").setIndexed();
             c.trace(c.more().local(1).local(2).getIndexed());
         }, {"one"}},
        {"Date in UTC", traced([](AbcCode &v) {
             v.find("Date").pushNumber(86400000.0 * 365).construct("Date", 1).call("getUTCFullYear", 0);
         }), {"1971"}},
        {"Math.max of nothing", traced([](AbcCode &v) { v.lex("Math").call("max", 0); }), {"-Infinity"}},
    });
}
