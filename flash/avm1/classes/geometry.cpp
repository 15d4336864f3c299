// flash.geom: Point, Rectangle, Matrix, ColorTransform and Transform. They
// keep whatever values they are given and compute with the language's own
// operators, as the player's own script versions of them do.
#include "flash/avm1/operators.h"
#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// The language's arithmetic on whatever the properties hold.
struct Arith {
    // Arith holds only a reference to the interpreter and is built anew inside each native method
    // as m{in}.
    Interpreter &in;
    // Reads through getOf, which takes any Value, so methods can read x or y from whatever
    // argument they are handed.
    Value get(const Value &o, const char *name) { return in.getOf(o, QLatin1String(name)); }
    void set(const Value &o, const char *name, const Value &v)
    {
        // Writing to a non-object does nothing, so calling a mutating method with a primitive as
        // this changes nothing and raises nothing.
        if (o.type == Value::Obj)
            in.set(o.o, QLatin1String(name), v);
    }
    // add goes through add2, the language's own addition, while sub and mul always convert to
    // numbers first, so only add's result depends on the types the properties hold.
    Value add(const Value &a, const Value &b) { return add2(in, a, b); }
    Value sub(const Value &a, const Value &b) { return Value(in.toNumber(a) - in.toNumber(b)); }
    Value mul(const Value &a, const Value &b) { return Value(in.toNumber(a) * in.toNumber(b)); }
    double num(const Value &a) { return in.toNumber(a); }
    // undefined is spelled out as the word undefined, so a Point built with no y still prints as
    // (x=1, y=undefined).
    QString str(const Value &a) { return a.isUndefined() ? QStringLiteral("undefined") : in.toString(a); }
    // Comparisons as the language writes them: NaN makes < undefined, and
    // >= is "not less".
    Value lt(const Value &a, const Value &b) { return lessThan(in, a, b); }
    // ge is the negation of lt, so an undefined lt (a NaN operand) makes ge true: ge(NaN, 0) is
    // !toBool(undefined), which is true.
    Value ge(const Value &a, const Value &b) { return Value(!in.toBool(lessThan(in, a, b))); }
    // le(a, b) is "not b < a", so it is also true whenever a NaN makes the comparison undefined.
    Value le(const Value &a, const Value &b) { return Value(!in.toBool(lessThan(in, b, a))); }
    // a && b(), giving a when it is false.
    template <class F>
    Value andThen(const Value &a, F b)
    {
        // When a is false the operand itself comes back rather than false, so a chain of these can
        // yield undefined from an undefined lt.
        return in.toBool(a) ? b() : a;
    }
    Value call(const Value &o, const char *method, std::vector<Value> args = {})
    {
        // The target is converted with toObject; if that gives no object, the method is never
        // looked up and undefined is returned.
        const ObjectPtr obj = in.toObject(o);
        if (!obj)
            return {};
        // The method is looked up by name on the object each time, so a script that replaces it on
        // the prototype or the instance is what gets run.
        return in.callFunction(in.get(obj, QLatin1String(method)), Value(obj), std::move(args));
    }
    Value max(const Value &a, const Value &b)
    {
        const double x = num(a), y = num(b);
        // Any NaN operand gives NaN; std::max alone would return the first operand when it is NaN
        // and the first operand again when only the second is, so the result would depend on
        // order.
        return Value(std::isnan(x) || std::isnan(y) ? std::nan("") : std::max(x, y));
    }
    Value min(const Value &a, const Value &b)
    {
        const double x = num(a), y = num(b);
        // Same NaN rule as max, for the same reason.
        return Value(std::isnan(x) || std::isnan(y) ? std::nan("") : std::min(x, y));
    }
};

ObjectPtr geomClass(Interpreter &in, const char *name)
{
    // flash.geom and the class are looked up at call time, so a script that replaces them changes
    // what these helpers construct; any step that is not an object gives null.
    const Value flash = in.get(in.global(), QStringLiteral("flash"));
    const Value geom = flash.type == Value::Obj ? in.get(flash.o, QStringLiteral("geom")) : Value();
    const Value cls = geom.type == Value::Obj ? in.get(geom.o, QLatin1String(name)) : Value();
    return cls.type == Value::Obj ? cls.o : nullptr;
}

Value newPoint(Interpreter &in, const Value &x, const Value &y)
{
    // Builds through the constructor found by geomClass, so clone, add and the static methods all
    // yield whatever flash.geom.Point is at that moment.
    return in.construct(Value(geomClass(in, "Point")), {x, y});
}

ObjectPtr package(Interpreter &in, const ObjectPtr &parent, const char *name)
{
    // An existing object under that name is reused, so running this twice shares one package
    // object.
    const Value v = in.get(parent, QLatin1String(name));
    if (v.type == Value::Obj)
        return v.o;
    ObjectPtr p = in.newObject();
    // A new package is hidden from enumeration and marked Version8.
    in.define(parent, QLatin1String(name), Value(p), Attr::DontEnum | Attr::Version8);
    return p;
}

void installPoint(Interpreter &in, const ObjectPtr &geom)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // With no arguments both coordinates start at 0; with any argument both are stored exactly
        // as given, without converting to numbers.
        if (a.size() == 0) {
            m.set(self, "x", Value(0));
            m.set(self, "y", Value(0));
        } else {
            m.set(self, "x", a[0]);
            m.set(self, "y", a[1]);
        }
        return {};
    }, proto);
    in.define(geom, QStringLiteral("Point"), Value(ctor), Attr::DontEnum);
    in.defineGetter(proto, QStringLiteral("length"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        const double x = m.num(m.get(self, "x")), y = m.num(m.get(self, "y"));
        // length is worked out from the stored values on every read and is never stored; (3, 4)
        // gives 5.
        return Value(std::sqrt(x * x + y * y));
    });
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        return Value(QStringLiteral("(x=") + m.str(m.get(self, "x")) + QStringLiteral(", y=") + m.str(m.get(self, "y")) + QLatin1Char(')'));
    });
    in.defineMethod(proto, QStringLiteral("clone"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        return newPoint(in, m.get(self, "x"), m.get(self, "y"));
    });
    in.defineMethod(proto, QStringLiteral("add"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Both coordinates use the language's addition, so string coordinates join instead of
        // summing.
        return newPoint(in, m.add(m.get(self, "x"), m.get(a[0], "x")), m.add(m.get(self, "y"), m.get(a[0], "y")));
    });
    in.defineMethod(proto, QStringLiteral("subtract"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        return newPoint(in, m.sub(m.get(self, "x"), m.get(a[0], "x")), m.sub(m.get(self, "y"), m.get(a[0], "y")));
    });
    in.defineMethod(proto, QStringLiteral("equals"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Only the argument's type is checked, not its class, so any object whose x and y are
        // loosely equal counts as equal.
        if (a[0].type != Value::Obj)
            return Value(false);
        return Value(looseEquals(in, m.get(self, "x"), m.get(a[0], "x")) && looseEquals(in, m.get(self, "y"), m.get(a[0], "y")));
    });
    in.defineMethod(proto, QStringLiteral("offset"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // offset adds with the language's addition and stores the result, so the coordinates keep
        // whatever type that addition gives.
        m.set(self, "x", m.add(m.get(self, "x"), a[0]));
        m.set(self, "y", m.add(m.get(self, "y"), a[1]));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("normalize"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        const double x = m.num(m.get(self, "x")), y = m.num(m.get(self, "y"));
        const double len = std::sqrt(x * x + y * y);
        // A zero length, or a NaN one (NaN > 0 is false), leaves the point unchanged; otherwise
        // (3, 4) with normalize(10) gives len 5, f 2 and (6, 8).
        if (len > 0) {
            const double f = m.num(a[0]) / len;
            m.set(self, "x", Value(x * f));
            m.set(self, "y", Value(y * f));
        }
        return {};
    });
    // distance, interpolate and polar are set on the constructor itself, not on the prototype, and
    // ignore this.
    in.defineMethod(ctor, QStringLiteral("distance"), [](Interpreter &in, const Value &, Args &a) -> Value {
        Arith m{in};
        const double dx = m.num(m.get(a[0], "x")) - m.num(m.get(a[1], "x"));
        const double dy = m.num(m.get(a[0], "y")) - m.num(m.get(a[1], "y"));
        return Value(std::sqrt(dx * dx + dy * dy));
    });
    in.defineMethod(ctor, QStringLiteral("interpolate"), [](Interpreter &in, const Value &, Args &a) -> Value {
        Arith m{in};
        const double f = m.num(a[2]);
        const double x1 = m.num(m.get(a[0], "x")), y1 = m.num(m.get(a[0], "y"));
        const double x2 = m.num(m.get(a[1], "x")), y2 = m.num(m.get(a[1], "y"));
        // f weighs the first point: with (0, 0) and (10, 0), f 0.25 gives x = 10 + (0 - 10) * 0.25
        // = 7.5; f 1 gives the first point and f 0 the second.
        return newPoint(in, Value(x2 + (x1 - x2) * f), Value(y2 + (y1 - y2) * f));
    });
    in.defineMethod(ctor, QStringLiteral("polar"), [](Interpreter &in, const Value &, Args &a) -> Value {
        Arith m{in};
        const double len = m.num(a[0]), angle = m.num(a[1]);
        // The angle is taken in radians: polar(2, 0) gives (2, 0).
        return newPoint(in, Value(len * std::cos(angle)), Value(len * std::sin(angle)));
    });
}

void installRectangle(Interpreter &in, const ObjectPtr &geom)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        const char *names[] = {"x", "y", "width", "height"};
        // With no arguments all four values are 0; with any argument the first four are stored as
        // given, without conversion.
        for (size_t i = 0; i < 4; ++i)
            m.set(self, names[i], a.size() == 0 ? Value(0) : a[i]);
        return {};
    }, proto);
    in.define(geom, QStringLiteral("Rectangle"), Value(ctor), Attr::DontEnum);
    // rect finds the Rectangle class each time it runs, so clone and union yield the current
    // flash.geom.Rectangle.
    auto rect = [](Interpreter &in, const Value &x, const Value &y, const Value &w, const Value &h) {
        return in.construct(Value(geomClass(in, "Rectangle")), {x, y, w, h});
    };
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        return Value(QStringLiteral("(x=") + m.str(m.get(self, "x")) + QStringLiteral(", y=") + m.str(m.get(self, "y"))
                     + QStringLiteral(", w=") + m.str(m.get(self, "width")) + QStringLiteral(", h=") + m.str(m.get(self, "height"))
                     + QLatin1Char(')'));
    });
    // Edges, computed and set through the four stored values.
    in.defineGetter(proto, QStringLiteral("left"), [](Interpreter &in, const Value &self, Args &) { return Arith{in}.get(self, "x"); },
                    [](Interpreter &in, const Value &self, Args &a) -> Value {
                        Arith m{in};
                        // Setting left keeps the right edge where it was: with x 10 and width 20
                        // (right 30), left = 4 gives width 20 + (10 - 4) = 26 and x 4. Width must
                        // be worked out before x is overwritten.
                        m.set(self, "width", m.add(m.get(self, "width"), m.sub(m.get(self, "x"), a[0])));
                        m.set(self, "x", a[0]);
                        return {};
                    });
    in.defineGetter(proto, QStringLiteral("top"), [](Interpreter &in, const Value &self, Args &) { return Arith{in}.get(self, "y"); },
                    [](Interpreter &in, const Value &self, Args &a) -> Value {
                        Arith m{in};
                        // Setting top keeps the bottom edge, in the same way and the same order as
                        // left.
                        m.set(self, "height", m.add(m.get(self, "height"), m.sub(m.get(self, "y"), a[0])));
                        m.set(self, "y", a[0]);
                        return {};
                    });
    in.defineGetter(proto, QStringLiteral("right"), [](Interpreter &in, const Value &self, Args &) {
        Arith m{in};
        return m.add(m.get(self, "x"), m.get(self, "width"));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Setting right changes only the width, so x stays put: x 10 with right = 50 gives width
        // 40.
        m.set(self, "width", m.sub(a[0], m.get(self, "x")));
        return {};
    });
    in.defineGetter(proto, QStringLiteral("bottom"), [](Interpreter &in, const Value &self, Args &) {
        Arith m{in};
        return m.add(m.get(self, "y"), m.get(self, "height"));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        m.set(self, "height", m.sub(a[0], m.get(self, "y")));
        return {};
    });
    in.defineGetter(proto, QStringLiteral("topLeft"), [](Interpreter &in, const Value &self, Args &) {
        Arith m{in};
        return newPoint(in, m.get(self, "x"), m.get(self, "y"));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // x and y are read from the point before anything is written, and width and height are
        // worked out from the old x and y before those are replaced, so the bottom-right corner
        // does not move.
        const Value x = m.get(a[0], "x"), y = m.get(a[0], "y");
        m.set(self, "width", m.add(m.get(self, "width"), m.sub(m.get(self, "x"), x)));
        m.set(self, "height", m.add(m.get(self, "height"), m.sub(m.get(self, "y"), y)));
        m.set(self, "x", x);
        m.set(self, "y", y);
        return {};
    });
    in.defineGetter(proto, QStringLiteral("bottomRight"), [](Interpreter &in, const Value &self, Args &) {
        Arith m{in};
        return newPoint(in, m.add(m.get(self, "x"), m.get(self, "width")), m.add(m.get(self, "y"), m.get(self, "height")));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Setting bottomRight leaves the origin and sets width and height to the distance from it.
        m.set(self, "width", m.sub(m.get(a[0], "x"), m.get(self, "x")));
        m.set(self, "height", m.sub(m.get(a[0], "y"), m.get(self, "y")));
        return {};
    });
    in.defineGetter(proto, QStringLiteral("size"), [](Interpreter &in, const Value &self, Args &) {
        Arith m{in};
        return newPoint(in, m.get(self, "width"), m.get(self, "height"));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Setting size copies the point's x and y into width and height unchanged, without
        // converting them.
        m.set(self, "width", m.get(a[0], "x"));
        m.set(self, "height", m.get(a[0], "y"));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("clone"), [rect](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        return rect(in, m.get(self, "x"), m.get(self, "y"), m.get(self, "width"), m.get(self, "height"));
    });
    in.defineMethod(proto, QStringLiteral("isEmpty"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        // The comparison value itself is returned, not a fresh boolean; a NaN width counts as
        // empty because le(NaN, 0) is !lessThan(0, NaN), and that is true.
        const Value w = m.le(m.get(self, "width"), Value(0));
        return in.toBool(w) ? w : m.le(m.get(self, "height"), Value(0));
    });
    in.defineMethod(proto, QStringLiteral("setEmpty"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        for (const char *n : {"x", "y", "width", "height"})
            m.set(self, n, Value(0));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("equals"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Unlike Point.equals, this needs an instance of the current Rectangle class, so a plain
        // object with the same four values is not equal.
        if (a[0].type != Value::Obj || !instanceOf(in, a[0], Value(geomClass(in, "Rectangle"))))
            return Value(false);
        for (const char *n : {"x", "y", "width", "height"})
            if (!looseEquals(in, m.get(self, n), m.get(a[0], n)))
                return Value(false);
        return Value(true);
    });
    // x >= left && x < right && y >= top && y < bottom, as written.
    auto contains = [](Interpreter &in, const Value &self, const Value &x, const Value &y) {
        Arith m{in};
        const Value left = m.get(self, "x"), top = m.get(self, "y");
        // Each step runs only when the one before it held, and a false step's own value is
        // returned, so the result can be undefined rather than false when a coordinate is NaN.
        return m.andThen(m.ge(x, left), [&] {
            return m.andThen(m.lt(x, m.add(left, m.get(self, "width"))), [&] {
                return m.andThen(m.ge(y, top), [&] { return m.lt(y, m.add(top, m.get(self, "height"))); });
            });
        });
    };
    in.defineMethod(proto, QStringLiteral("contains"), [contains](Interpreter &in, const Value &self, Args &a) -> Value {
        return contains(in, self, a[0], a[1]);
    });
    // containsPoint reads x and y from whatever object it is given and then runs the same
    // half-open test as contains.
    in.defineMethod(proto, QStringLiteral("containsPoint"), [contains](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        return contains(in, self, m.get(a[0], "x"), m.get(a[0], "y"));
    });
    in.defineMethod(proto, QStringLiteral("containsRectangle"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        const Value &o = a[0];
        const Value ox = m.get(o, "x"), oy = m.get(o, "y");
        // The other rectangle's far edges are worked out with the language's addition from its
        // stored values, not through its right and bottom getters.
        const Value oRight = m.add(ox, m.get(o, "width")), oBottom = m.add(oy, m.get(o, "height"));
        const Value x = m.get(self, "x"), y = m.get(self, "y");
        const Value right = m.add(x, m.get(self, "width")), bottom = m.add(y, m.get(self, "height"));
        // The other rectangle's origin must pass the half-open test, but its far edges are
        // compared with <=, so one flush with this one's right edge still fits: inside 0..10, x 5
        // with width 5 gives oRight 10 <= 10.
        return m.andThen(m.ge(ox, x), [&] {
            return m.andThen(m.lt(ox, right), [&] {
                return m.andThen(m.ge(oy, y), [&] {
                    return m.andThen(m.lt(oy, bottom), [&] {
                        return m.andThen(m.le(oRight, right), [&] { return m.le(oBottom, bottom); });
                    });
                });
            });
        });
    });
    in.defineMethod(proto, QStringLiteral("inflate"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // inflate converts to numbers, unlike offset, and grows each side by the amount given: x
        // 10 and width 20 with inflate(2, 0) give x 8 and width 24.
        const double dx = m.num(a[0]), dy = m.num(a[1]);
        m.set(self, "x", Value(m.num(m.get(self, "x")) - dx));
        m.set(self, "width", Value(m.num(m.get(self, "width")) + 2 * dx));
        m.set(self, "y", Value(m.num(m.get(self, "y")) - dy));
        m.set(self, "height", Value(m.num(m.get(self, "height")) + 2 * dy));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("inflatePoint"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // Same as inflate, with the two amounts read from the x and y of a point.
        const double dx = m.num(m.get(a[0], "x")), dy = m.num(m.get(a[0], "y"));
        m.set(self, "x", Value(m.num(m.get(self, "x")) - dx));
        m.set(self, "width", Value(m.num(m.get(self, "width")) + 2 * dx));
        m.set(self, "y", Value(m.num(m.get(self, "y")) - dy));
        m.set(self, "height", Value(m.num(m.get(self, "height")) + 2 * dy));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("offset"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // offset uses the language's addition, so string values join rather than sum.
        m.set(self, "x", m.add(m.get(self, "x"), a[0]));
        m.set(self, "y", m.add(m.get(self, "y"), a[1]));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("offsetPoint"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // offsetPoint adds the point's x and y, again with the language's addition.
        m.set(self, "x", m.add(m.get(self, "x"), m.get(a[0], "x")));
        m.set(self, "y", m.add(m.get(self, "y"), m.get(a[0], "y")));
        return {};
    });
    // Empty when width <= 0 || height <= 0, as written (NaN counts).
    auto empty = [](Interpreter &in, const Value &r) {
        // empty gives a C++ bool, unlike the isEmpty method, which gives the comparison's own
        // value; NaN sizes count as empty here too.
        Arith m{in};
        const Value w = m.le(m.get(r, "width"), Value(0));
        return in.toBool(w) || in.toBool(m.le(m.get(r, "height"), Value(0)));
    };
    in.defineMethod(proto, QStringLiteral("intersection"), [rect, empty](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // The zero rectangle is built first, so both early returns and the disjoint case give an
        // empty result.
        const Value r = rect(in, Value(0), Value(0), Value(0), Value(0));
        // This rectangle is tested directly, but the argument is asked through its own isEmpty
        // method, so a script override of that method decides.
        if (empty(in, self) || in.toBool(m.call(a[0], "isEmpty")))
            return r;
        const Value x = m.max(m.get(self, "x"), m.get(a[0], "x")), y = m.max(m.get(self, "y"), m.get(a[0], "y"));
        m.set(r, "x", x);
        m.set(r, "y", y);
        // Edges are read through right and bottom, so the argument's getters or own properties are
        // used: (0, 0, 10, 10) with (5, 5, 10, 10) gives x 5, y 5, width min(10, 15) - 5 = 5 and
        // height 5.
        m.set(r, "width", m.sub(m.min(m.get(self, "right"), m.get(a[0], "right")), x));
        m.set(r, "height", m.sub(m.min(m.get(self, "bottom"), m.get(a[0], "bottom")), y));
        // Rectangles that do not meet give a zero or negative size here, and setEmpty then zeroes
        // all four values; it is found by name, so a script override runs.
        if (empty(in, r))
            m.call(r, "setEmpty");
        return r;
    });
    in.defineMethod(proto, QStringLiteral("intersects"), [empty](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // intersects is true when this rectangle's own intersection method, found by name, gives a
        // non-empty result.
        return Value(!empty(in, m.call(self, "intersection", {a[0]})));
    });
    in.defineMethod(proto, QStringLiteral("union"), [rect, empty](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // When one side is empty, the other side is copied with its own clone method, not rebuilt.
        if (empty(in, self))
            return m.call(a[0], "clone");
        if (in.toBool(m.call(a[0], "isEmpty")))
            return m.call(self, "clone");
        const Value x = m.min(m.get(self, "x"), m.get(a[0], "x")), y = m.min(m.get(self, "y"), m.get(a[0], "y"));
        // (0, 0, 10, 10) with (5, 5, 10, 10) gives x 0, y 0, width max(10, 15) - 0 = 15 and height
        // 15.
        return rect(in, x, y, m.sub(m.max(m.get(self, "right"), m.get(a[0], "right")), x),
                    m.sub(m.max(m.get(self, "bottom"), m.get(a[0], "bottom")), y));
    });
}

// Property order a, b, c, d, tx, ty; the constructor's arguments, values, store, toString, clone
// and the Transform matrix setter all index by it.
const char *const kMatrixNames[] = {"a", "b", "c", "d", "tx", "ty"};

void installMatrix(Interpreter &in, const ObjectPtr &geom)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // No arguments gives the identity matrix; any argument makes all six come from the
        // arguments as given.
        const Value identity[] = {Value(1), Value(0), Value(0), Value(1), Value(0), Value(0)};
        for (size_t i = 0; i < 6; ++i)
            m.set(self, kMatrixNames[i], a.size() == 0 ? identity[i] : a[i]);
        return {};
    }, proto);
    in.define(geom, QStringLiteral("Matrix"), Value(ctor), Attr::DontEnum);
    // values converts all six properties to numbers, so any method that uses it then stores
    // numbers even if strings were there.
    auto values = [](Interpreter &in, const Value &self) {
        Arith m{in};
        std::array<double, 6> v{};
        for (size_t i = 0; i < 6; ++i)
            v[i] = m.num(m.get(self, kMatrixNames[i]));
        return v;
    };
    auto store = [](Interpreter &in, const Value &self, const std::array<double, 6> &v) {
        Arith m{in};
        for (size_t i = 0; i < 6; ++i)
            m.set(self, kMatrixNames[i], Value(v[i]));
    };
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        QString s = QStringLiteral("(");
        for (size_t i = 0; i < 6; ++i)
            s += (i ? QStringLiteral(", ") : QString()) + QLatin1String(kMatrixNames[i]) + QLatin1Char('=') + m.str(m.get(self, kMatrixNames[i]));
        return Value(s + QLatin1Char(')'));
    });
    in.defineMethod(proto, QStringLiteral("clone"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        std::vector<Value> args;
        for (const char *n : kMatrixNames)
            args.push_back(m.get(self, n));
        return in.construct(Value(geomClass(in, "Matrix")), args);
    });
    in.defineMethod(proto, QStringLiteral("identity"), [store](Interpreter &in, const Value &self, Args &) -> Value {
        store(in, self, {1, 0, 0, 1, 0, 0});
        return {};
    });
    // The matrices act on row vectors, so the result applies m first and n second: translation (5,
    // 0) followed by scale 2 gives tx = 5 * 2 = 10.
    auto concat = [](const std::array<double, 6> &m, const std::array<double, 6> &n) {
        // m then n.
        return std::array<double, 6>{m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
                                     m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
                                     m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
    };
    in.defineMethod(proto, QStringLiteral("concat"), [values, store, concat](Interpreter &in, const Value &self, Args &a) -> Value {
        // The argument is applied after this matrix's current transform.
        store(in, self, concat(values(in, self), values(in, a[0])));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("scale"), [values, store, concat](Interpreter &in, const Value &self, Args &a) -> Value {
        // The scale comes after the existing transform, so translation is scaled too: tx 5 with
        // scale(2, 2) gives tx 10.
        store(in, self, concat(values(in, self), {in.toNumber(a[0]), 0, 0, in.toNumber(a[1]), 0, 0}));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("rotate"), [values, store, concat](Interpreter &in, const Value &self, Args &a) -> Value {
        const double r = in.toNumber(a[0]);
        // The angle is in radians and, as with scale, also rotates the existing translation.
        store(in, self, concat(values(in, self), {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0}));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("translate"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        // translate changes only tx and ty, leaving a, b, c and d alone.
        m.set(self, "tx", Value(m.num(m.get(self, "tx")) + in.toNumber(a[0])));
        m.set(self, "ty", Value(m.num(m.get(self, "ty")) + in.toNumber(a[1])));
        return {};
    });
    in.defineMethod(proto, QStringLiteral("invert"), [values, store](Interpreter &in, const Value &self, Args &) -> Value {
        const auto m = values(in, self);
        const double det = m[0] * m[3] - m[1] * m[2];
        // Only an exactly zero determinant counts as singular, and it resets the matrix to
        // identity instead of dividing by zero.
        if (det == 0) {
            store(in, self, {1, 0, 0, 1, 0, 0});
            return {};
        }
        const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
        // The new translation is minus the inverse linear part applied to the old one: a 2 and d 2
        // with tx 10 give det 4, a 0.5 and tx -(0.5 * 10) = -5.
        store(in, self, {a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])});
        return {};
    });
    in.defineMethod(proto, QStringLiteral("createBox"), [store](Interpreter &in, const Value &self, Args &a) -> Value {
        const double sx = in.toNumber(a[0]), sy = in.toNumber(a[1]);
        const double r = in.toNumber(a[2]);
        // tx and ty are 0 when omitted; sx, sy and the angle are always read.
        const double tx = a.size() > 3 ? in.toNumber(a[3]) : 0, ty = a.size() > 4 ? in.toNumber(a[4]) : 0;
        store(in, self, {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx, ty});
        return {};
    });
    in.defineMethod(proto, QStringLiteral("createGradientBox"), [store](Interpreter &in, const Value &self, Args &a) -> Value {
        const double w = in.toNumber(a[0]) / 1638.4, h = in.toNumber(a[1]) / 1638.4;
        const double r = a.size() > 2 ? in.toNumber(a[2]) : 0;
        // The translation adds half the width and height to the given offset, so width 100 with no
        // offset gives tx 50.
        const double tx = (a.size() > 3 ? in.toNumber(a[3]) : 0) + in.toNumber(a[0]) / 2;
        const double ty = (a.size() > 4 ? in.toNumber(a[4]) : 0) + in.toNumber(a[1]) / 2;
        store(in, self, {w * std::cos(r), h * std::sin(r), -w * std::sin(r), h * std::cos(r), tx, ty});
        return {};
    });
    in.defineMethod(proto, QStringLiteral("transformPoint"), [values](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        const auto v = values(in, self);
        const double x = m.num(m.get(a[0], "x")), y = m.num(m.get(a[0], "y"));
        // transformPoint includes the translation; deltaTransformPoint below leaves it out, for
        // directions and distances.
        return newPoint(in, Value(v[0] * x + v[2] * y + v[4]), Value(v[1] * x + v[3] * y + v[5]));
    });
    in.defineMethod(proto, QStringLiteral("deltaTransformPoint"), [values](Interpreter &in, const Value &self, Args &a) -> Value {
        Arith m{in};
        const auto v = values(in, self);
        const double x = m.num(m.get(a[0], "x")), y = m.num(m.get(a[0], "y"));
        return newPoint(in, Value(v[0] * x + v[2] * y), Value(v[1] * x + v[3] * y));
    });
}

// Four multipliers then four offsets; the indices match ColorData::v and the constructor's
// argument order.
const char *const kColorNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset", "greenOffset", "blueOffset", "alphaOffset"};

struct ColorData : HostData {
    // The defaults are the identity colour transform: multipliers 1 and offsets 0.
    double v[8] = {1, 1, 1, 1, 0, 0, 0, 0};
};

ColorData *colorOf(const Value &self)
{
    // Gives null for a non-object and for an object whose host data is not ColorData, so the
    // methods below do nothing on such values.
    return self.type == Value::Obj ? self.o->hostAs<ColorData>() : nullptr;
}

void installColorTransform(Interpreter &in, const ObjectPtr &geom)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        if (self.type != Value::Obj)
            return {};
        // Each construction installs fresh colour data; with any argument present, all eight
        // values are converted to numbers.
        auto data = std::make_shared<ColorData>();
        if (a.size())
            for (size_t i = 0; i < 8; ++i)
                data->v[i] = in.toNumber(a[i]);
        self.o->host = data;
        return {};
    }, proto);
    in.define(geom, QStringLiteral("ColorTransform"), Value(ctor), Attr::DontEnum);
    // Ordinary properties of the prototype (for..in lists them), each
    // kept as a number.
    const int order[] = {3, 0, 1, 2, 7, 4, 5, 6};
    for (int i : order)
        in.defineGetter(proto, QLatin1String(kColorNames[i]), [i](Interpreter &, const Value &self, Args &) -> Value {
            const ColorData *c = colorOf(self);
            // The getters read the host data, not stored properties, so an object without colour
            // data reads undefined.
            return c ? Value(c->v[i]) : Value();
        }, [i](Interpreter &in, const Value &self, Args &a) -> Value {
            if (ColorData *c = colorOf(self))
                c->v[i] = in.toNumber(a[0]);
            return {};
        }, 0);
    in.defineGetter(proto, QStringLiteral("rgb"), [](Interpreter &, const Value &self, Args &) -> Value {
        const ColorData *c = colorOf(self);
        if (!c)
            return {};
        auto ch = [&](int i) { return toInt32(c->v[i]) & 0xFF; };
        // Each offset is truncated to a 32-bit integer and only its low 8 bits are kept: offsets
        // 255, 128 and 0 give 0xFF8000, that is 16744448.
        return Value(double((ch(4) << 16) | (ch(5) << 8) | ch(6)));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (ColorData *c = colorOf(self)) {
            const uint32_t v = uint32_t(in.toInt(a[0]));
            // Setting rgb zeroes the three colour multipliers and puts the channels into the
            // offsets, leaving alpha alone: 0x336699 gives offsets 51, 102 and 153.
            c->v[0] = c->v[1] = c->v[2] = 0;
            c->v[4] = double((v >> 16) & 0xFF);
            c->v[5] = double((v >> 8) & 0xFF);
            c->v[6] = double(v & 0xFF);
        }
        return {};
    }, 0);
    in.defineMethod(proto, QStringLiteral("concat"), [](Interpreter &, const Value &self, Args &a) -> Value {
        ColorData *c = colorOf(self);
        const ColorData *o = colorOf(a[0]);
        if (!c || !o)
            return {};
        for (int i = 0; i < 4; ++i) {
            // Each offset must be updated before its multiplier, because it uses the old one:
            // multiplier 2 and offset 10 concatenated with multiplier 3 and offset 5 give offset
            // 10 + 5 * 2 = 20 and multiplier 6.
            c->v[i + 4] += o->v[i + 4] * c->v[i];
            c->v[i] *= o->v[i];
        }
        return {};
    }, 0);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Arith m{in};
        QString s = QStringLiteral("(");
        for (size_t i = 0; i < 8; ++i)
            s += (i ? QStringLiteral(", ") : QString()) + QLatin1String(kColorNames[i]) + QLatin1Char('=') + m.str(m.get(self, kColorNames[i]));
        return Value(s + QLatin1Char(')'));
    }, 0);
}

} // namespace

// What a clip's transform shows, as script objects.
Value matrixValue(Interpreter &in, const QTransform &t)
{
    // The linear part is copied as it is and the translation is divided by 20; the matrix setter
    // multiplies it by 20 again, so values round-trip: dx 200 reads as tx 10.
    return in.construct(Value(geomClass(in, "Matrix")),
                        {Value(t.m11()), Value(t.m12()), Value(t.m21()), Value(t.m22()), Value(t.dx() / 20), Value(t.dy() / 20)});
}

// A clip holds its colour in 16-bit fields, multipliers in 8.8: values are
// floored into them and wrap.
ColorTransform heldColor(ColorTransform c)
{
    auto field = [](double &v, double scale) {
        // Each value is scaled, reduced mod 65536, floored and read back as a signed 16-bit
        // number: multiplier 1.3 becomes floor(332.8) / 256 = 1.296875, offset 40000 wraps to
        // -25536, offset -1.5 floors to -2, and a non-finite value becomes 0.
        v = std::isfinite(v * scale) ? double(int16_t(uint16_t(int64_t(std::floor(std::fmod(v * scale, 65536.0)))))) / scale : 0.0;
    };
    for (double *m : {&c.rm, &c.gm, &c.bm, &c.am})
        field(*m, 256);
    for (double *a : {&c.ra, &c.ga, &c.ba, &c.aa})
        field(*a, 1);
    return c;
}

Value colorTransformValue(Interpreter &in, const ColorTransform &c)
{
    return in.construct(Value(geomClass(in, "ColorTransform")),
                        {Value(c.rm), Value(c.gm), Value(c.bm), Value(c.am), Value(c.ra), Value(c.ga), Value(c.ba), Value(c.aa)});
}

namespace {

struct TransformData : HostData {
    // The clip's script object, not its display object; visit hands it on so whatever walks host
    // data reaches it.
    ObjectPtr clip; // the clip's script object
    void visit(const std::function<void(const ObjectPtr &)> &f) const override { f(clip); }
};

DisplayObject *transformed(const Value &self)
{
    const TransformData *t = self.type == Value::Obj ? self.o->hostAs<TransformData>() : nullptr;
    // Gives null unless the object has Transform data whose clip still has a display object that
    // has not been removed, so Transforms of removed clips read undefined and ignore writes.
    return t && t->clip && t->clip->display && !t->clip->display->removed ? t->clip->display : nullptr;
}

bool isInstance(Interpreter &in, const Value &v, const char *cls)
{
    // Checks against the current flash.geom class of that name.
    return v.type == Value::Obj && instanceOf(in, v, Value(geomClass(in, cls)));
}

void installTransform(Interpreter &in, const ObjectPtr &geom)
{
    ObjectPtr proto = in.newObject();
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // Only of a clip.
        if (self.type != Value::Obj || a[0].type != Value::Obj || !a[0].o->display) {
            if (a.construct)
                in.refuseConstruction();
            return {};
        }
        auto data = std::make_shared<TransformData>();
        data->clip = a[0].o;
        self.o->host = data;
        return {};
    }, proto);
    in.define(geom, QStringLiteral("Transform"), Value(ctor), Attr::DontEnum);
    in.defineGetter(proto, QStringLiteral("matrix"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = transformed(self);
        return d ? matrixValue(in, d->matrix) : Value();
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = transformed(self);
        // Only instances of the current Matrix class are taken; a plain object with the same six
        // values is ignored.
        if (!d || !isInstance(in, a[0], "Matrix"))
            return {};
        Arith m{in};
        double v[6];
        for (size_t i = 0; i < 6; ++i) {
            v[i] = m.num(m.get(a[0], kMatrixNames[i]));
            // A non-finite entry becomes 0 rather than reaching the display transform.
            if (!std::isfinite(v[i]))
                v[i] = 0;
        }
        d->setMatrixFromPlacement(QTransform(v[0], v[1], v[2], v[3], v[4] * 20, v[5] * 20));
        // transformFromScript is set after every accepted write, for the colour setter below as
        // well.
        d->transformFromScript = true;
        return {};
    });
    in.defineGetter(proto, QStringLiteral("colorTransform"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = transformed(self);
        return d ? colorTransformValue(in, d->cxform) : Value();
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = transformed(self);
        // The value must carry ColorTransform host data; an instance check is not enough, and a
        // plain object is ignored.
        const ColorData *c = colorOf(a[0]);
        if (!d || !c)
            return {};
        ColorTransform x;
        x.rm = c->v[0], x.gm = c->v[1], x.bm = c->v[2], x.am = c->v[3];
        x.ra = c->v[4], x.ga = c->v[5], x.ba = c->v[6], x.aa = c->v[7];
        // Values pass through heldColor, so reading them back gives the floored and wrapped
        // values, not the ones written.
        d->cxform = heldColor(x);
        d->transformFromScript = true;
        return {};
    });
    in.defineGetter(proto, QStringLiteral("concatenatedMatrix"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = transformed(self);
        // Built from the clip's world transform instead of its own matrix.
        return d ? matrixValue(in, d->worldTransform()) : Value();
    });
    in.defineGetter(proto, QStringLiteral("concatenatedColorTransform"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = transformed(self);
        if (!d)
            return {};
        ColorTransform c = d->cxform;
        // The chain is folded outward through every parent, using after and rounding with
        // heldColor at each level, so the result keeps the precision loss of each level.
        for (DisplayObject *p = d->parent; p; p = p->parent)
            c = heldColor(p->cxform.after(c));
        return colorTransformValue(in, c);
    });
    in.defineGetter(proto, QStringLiteral("pixelBounds"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = transformed(self);
        if (!d)
            return {};
        // The bounds are taken in the world transform and each component is divided by 20 and
        // rounded on its own.
        const QRectF b = in.player().boundsIn(d, d->worldTransform());
        return in.construct(Value(geomClass(in, "Rectangle")),
                            {Value(std::round(b.x() / 20)), Value(std::round(b.y() / 20)), Value(std::round(b.width() / 20)),
                             Value(std::round(b.height() / 20))});
    });
}

} // namespace

ORV_AVM1_INSTALL(FlashGeom, 40)
{
    // Reuses flash and flash.geom if they already exist as objects, so classes are added to
    // existing packages.
    const ObjectPtr flash = package(in, in.global(), "flash");
    const ObjectPtr geom = package(in, flash, "geom");
    installPoint(in, geom);
    installRectangle(in, geom);
    installMatrix(in, geom);
    installColorTransform(in, geom);
    installTransform(in, geom);
    // A clip's transform, made anew on each read; set from another's.
    const ObjectPtr clip = in.proto(QStringLiteral("MovieClip"));
    in.defineGetter(clip, QStringLiteral("transform"), [](Interpreter &in, const Value &self, Args &) -> Value {
        // A value with no display object reads undefined; every other read builds a new Transform,
        // so two reads give two different objects.
        if (!Interpreter::displayOf(self))
            return {};
        return in.construct(Value(geomClass(in, "Transform")), {self});
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        // A non-object value, or a this without a display object, is ignored.
        if (!Interpreter::displayOf(self) || a[0].type != Value::Obj)
            return {};
        const Value t = in.construct(Value(geomClass(in, "Transform")), {self});
        if (t.type == Value::Obj) {
            // Both properties are copied through the new Transform's setters, so any object with
            // matrix and colorTransform properties works, and each value still has to pass that
            // setter's checks.
            in.set(t.o, QStringLiteral("matrix"), in.get(a[0].o, QStringLiteral("matrix")));
            in.set(t.o, QStringLiteral("colorTransform"), in.get(a[0].o, QStringLiteral("colorTransform")));
        }
        return {};
    }, Attr::DontEnum | Attr::DontDelete | Attr::Version8);
}

} // namespace orv::flash::avm1
