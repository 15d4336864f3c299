// ActionScript 3 script speed: typed loops, calls, Array and Vector work,
// string building and object creation, each run by a document class.
// Prints operations per second and the ratio to the same work done in C++
// in the same run (the machine's own speed, as the reference).
#include "abcwriter.h"
#include "flash/player.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace orv::flash;
using orv::test::AbcCode;
using orv::test::AbcWriter;

namespace {

// Times one call of f on the steady clock, so changes to the system clock do not affect it, and
// returns the elapsed wall time in seconds.
double seconds(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// for (i = 0; i < n; ++i) { body }  with i in local 1.
void loop(AbcCode &c, int n, const std::function<void(AbcCode &)> &body)
{
    // Local 1 holds the counter i and starts at 0.
    c.pushInt(0).setLocal(1);
    // This emits a forward jump to the loop test, so the test runs before the first pass; the
    // returned position is kept so the jump can be landed later.
    const int check = c.jumpAhead();
    // The body begins here, and the backward branch at the end of the loop returns to this point.
    const int top = c.pos();
    c.op(0x09);
    body(c);
    // After each body, local 1 is incremented in place as an integer.
    c.op(0xC2).u30(1); // inclocal_i
    // The forward jump from the loop's start lands here, at the test, so with n = 0 the body never
    // runs.
    c.land(check);
    // Branches back to the body while i < n; with n = 3 the body runs for i = 0, 1 and 2.
    c.local(1).pushInt(n).branchBack(0x15, top); // iflt
}

// One case: script emits bytecode that does the work n times and then traces exactly one value;
// native does the same n steps in C++ as the reference.
struct Work {
    const char *name;
    int n;
    std::function<void(AbcWriter &, AbcCode &, int)> script;
    std::function<void(int)> native; // the same in C++
};

// Volatile, so the native loops' results count as used and the compiler cannot remove those loops.
volatile double sink;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const std::vector<Work> works = {
        {"typed loop (sum += i)", 5000000,
         [](AbcWriter &, AbcCode &c, int n) {
             // Local 2 holds the running sum; each pass of the body adds i to it and stores it
             // back.
             c.pushInt(0).setLocal(2);
             loop(c, n, [](AbcCode &b) { b.local(2).local(1).op(0xC5).setLocal(2); });
             // Traces one value at the end, which is the single trace main expects from a script
             // that finished.
             c.trace(c.more().local(2));
         },
         [](int n) {
             int s = 0;
             for (int i = 0; i < n; ++i)
                 s += i;
             sink = s;
         }},
        {"function calls", 1000000,
         [](AbcWriter &w, AbcCode &c, int n) {
             // Builds a one-argument method that returns its argument plus one; f is its index in
             // the writer.
             const int f = w.method(w.code().local(1).pushInt(1).op(0xC5).returnValue(), 1);
             // The closure goes to local 3, and the value it counts up goes to local 2.
             c.newFunction(f).setLocal(3).pushInt(0).setLocal(2);
             // Calls local 3 with null as the receiver and local 2 as the single argument, then
             // stores the result, so after n passes local 2 equals n.
             loop(c, n, [](AbcCode &b) { b.local(3).pushNull().local(2).op(0x41).u30(1).setLocal(2); });
             c.trace(c.more().local(2));
         },
         [](int n) {
             // Wrapped in std::function so the C++ side also pays for a call through an
             // indirection on each step.
             std::function<int(int)> f = [](int x) { return x + 1; };
             int s = 0;
             for (int i = 0; i < n; ++i)
                 s = f(s);
             sink = s;
         }},
        {"Array push and read", 1000000,
         [](AbcWriter &, AbcCode &c, int n) {
             c.newArray(0).setLocal(3).pushInt(0).setLocal(2);
             // The first loop pushes each i onto the array in local 3; the second reads them back
             // by index and sums them.
             loop(c, n, [](AbcCode &b) { b.callOn(3, "push", {b.more().local(1)}); });
             loop(c, n, [](AbcCode &b) { b.local(2).local(3).local(1).getIndexed().add().setLocal(2); });
             c.trace(c.more().local(2));
         },
         [](int n) {
             // A double sum is used because for n = 1,000,000 the total n(n-1)/2 = 499,999,500,000
             // does not fit in an int.
             std::vector<double> v;
             double s = 0;
             for (int i = 0; i < n; ++i)
                 v.push_back(i);
             for (int i = 0; i < n; ++i)
                 s += v[size_t(i)];
             sink = s;
         }},
        {"Vector.<int> writes and reads", 1000000,
         [](AbcWriter &, AbcCode &c, int n) {
             // Local 3 gets a Vector.<int> sized n up front, so the writes that follow replace
             // elements instead of growing the vector.
             c.lex("Vector").lex("int").op(0x53).u30(1).pushInt(n).op(0x42).u30(1).setLocal(3).pushInt(0).setLocal(2);
             loop(c, n, [](AbcCode &b) { b.local(3).local(1).local(1).setIndexed(); });
             loop(c, n, [](AbcCode &b) { b.local(2).local(3).local(1).getIndexed().op(0xC5).setLocal(2); });
             c.trace(c.more().local(2));
         },
         [](int n) {
             std::vector<int> v(static_cast<size_t>(n));
             int s = 0;
             for (int i = 0; i < n; ++i)
                 v[size_t(i)] = i;
             for (int i = 0; i < n; ++i)
                 s += v[size_t(i)];
             sink = s;
         }},
        {"string building", 200000,
         [](AbcWriter &, AbcCode &c, int n) {
             // Starts from an empty string in local 2; each pass appends "ab", so the traced
             // length is 2n, or 400,000.
             c.pushString("").setLocal(2);
             loop(c, n, [](AbcCode &b) { b.local(2).pushString("ab").add().setLocal(2); });
             c.trace(c.more().local(2).get("length"));
         },
         [](int n) {
             std::u16string s;
             for (int i = 0; i < n; ++i)
                 s += u"ab";
             sink = double(s.size());
         }},
        {"object creation", 500000,
         [](AbcWriter &, AbcCode &c, int n) {
             // Each pass builds a fresh object {x: i, y: 2} in local 2, leaving the previous one
             // unreferenced; the trace reads x of the last one, which is n - 1.
             loop(c, n, [](AbcCode &b) { b.pushString("x").local(1).pushString("y").pushInt(2).newObject(2).setLocal(2); });
             c.trace(c.more().local(2).get("x"));
         },
         [](int n) {
             struct O {
                 double x, y;
             };
             for (int i = 0; i < n; ++i) {
                 // Each object is allocated on the heap and freed, so the C++ side also pays for
                 // allocation on every step.
                 auto *o = new O{double(i), 2};
                 sink = o->x;
                 delete o;
             }
         }},
    };
    std::printf("%-32s %14s %14s %10s\n", "work", "ops/s", "C++ ops/s", "ratio");
    for (const Work &w : works) {
        // A fresh writer per case, so each movie contains only that case's script.
        AbcWriter writer;
        AbcCode c = writer.code();
        w.script(writer, c, w.n);
        QString error;
        auto movie = Movie::load(writer.documentMovie(c), &error);
        // A movie that fails to load prints its error and skips that case.
        if (!movie) {
            std::printf("%s: %s\n", w.name, qPrintable(error));
            continue;
        }
        QStringList traces;
        // The timed span covers constructing the Player and collecting its traces, so the script's
        // time includes the player's setup.
        const double script = seconds([&] {
            Player p(movie);
            traces = p.takeTraces();
        });
        // Clamped to one nanosecond so that a native loop taking no measurable time cannot cause a
        // division by zero.
        const double native = std::max(seconds([&] { w.native(w.n); }), 1e-9);
        // Operations per second are n divided by the time taken; for example, 5,000,000 passes in
        // 0.5 s give 10,000,000 ops/s.
        const double ops = w.n / script, nativeOps = w.n / native;
        // The ratio is script speed over native speed, and any trace count other than one is
        // marked as not finished.
        std::printf("%-32s %14.0f %14.0f %10.4f%s\n", w.name, ops, nativeOps, ops / nativeOps,
                    traces.size() == 1 ? "" : "  (did not finish)");
    }
    return 0;
}
