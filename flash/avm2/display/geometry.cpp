// flash.geom: Point, Rectangle, Matrix and ColorTransform.
#include "flash/avm2/display/runtime.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// Reads property k through the VM's generic get and coerces the result with toNumber, so whatever
// value is stored there is converted rather than checked.
double num(Vm &vm, const Value &o, const char *k)
{
    return vm.toNumber(vm.get(o, QLatin1String(k)));
}

// Writes each pair as a Number property in list order; callers compute every value from the old
// fields before any of them is written.
void setNums(Vm &vm, const Value &o, std::initializer_list<std::pair<const char *, double>> values)
{
    for (const auto &[k, v] : values)
        vm.set(o, QLatin1String(k), Value::fromDouble(v));
}

// Formats the pairs as "(k1=v1, k2=v2)" with the VM's string conversion, so a Point at 1, 2 prints
// "(x=1, y=2)".
QString describe(Vm &vm, std::initializer_list<std::pair<const char *, Value>> values)
{
    QStringList parts;
    for (const auto &[k, v] : values)
        parts << QLatin1String(k) + QLatin1Char('=') + vm.toString(v);
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Constructs a script instance through its class, passing the numbers as constructor arguments, so
// that class's ctor fills the fields.
Value construct(Vm &vm, const char *cls, std::vector<double> args)
{
    std::vector<Value> v;
    for (double d : args)
        v.push_back(Value::fromDouble(d));
    return vm.constructClass(vm.classByName(QLatin1String(cls)), Args(v));
}

// Declares each name as a class variable with a Number default.
void numberVars(ClassBuilder &b, std::initializer_list<std::pair<const char *, double>> vars)
{
    for (const auto &[k, v] : vars)
        b.var(QLatin1String(k), Value::fromDouble(v));
}

void installPoint(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.geom::Point"));
    numberVars(b, {{"x", 0}, {"y", 0}});
    b.ctor([](Vm &vm, const Value &self, Args a) {
        // Missing arguments default to 0.
        setNums(vm, self, {{"x", argNumber(vm, a, 0, 0)}, {"y", argNumber(vm, a, 1, 0)}});
        return Value();
    }, 2);
    // hypot gives the length without squaring overflow; a point at (3, 4) has length 5.
    b.getter(QStringLiteral("length"), [](Vm &vm, const Value &self, Args) { return Value(std::hypot(num(vm, self, "x"), num(vm, self, "y"))); });
    // add, subtract and clone return new Points built through makePoint and leave self unchanged.
    b.method(QStringLiteral("add"), [](Vm &vm, const Value &self, Args a) { return makePoint(vm, pointFrom(vm, self) + pointFrom(vm, a[0])); }, 1);
    b.method(QStringLiteral("subtract"), [](Vm &vm, const Value &self, Args a) { return makePoint(vm, pointFrom(vm, self) - pointFrom(vm, a[0])); }, 1);
    b.method(QStringLiteral("clone"), [](Vm &vm, const Value &self, Args) { return makePoint(vm, pointFrom(vm, self)); });
    b.method(QStringLiteral("equals"), [](Vm &vm, const Value &self, Args a) {
        // Compares with ==, so a NaN coordinate is never equal, not even to itself.
        return Value(num(vm, self, "x") == num(vm, a[0], "x") && num(vm, self, "y") == num(vm, a[0], "y"));
    }, 1);
    b.method(QStringLiteral("offset"), [](Vm &vm, const Value &self, Args a) {
        // Adds the deltas to the current fields; missing deltas are 0.
        setNums(vm, self, {{"x", num(vm, self, "x") + argNumber(vm, a, 0, 0)}, {"y", num(vm, self, "y") + argNumber(vm, a, 1, 0)}});
        return Value();
    }, 2);
    b.method(QStringLiteral("setTo"), [](Vm &vm, const Value &self, Args a) {
        setNums(vm, self, {{"x", argNumber(vm, a, 0, 0)}, {"y", argNumber(vm, a, 1, 0)}});
        return Value();
    }, 2);
    b.method(QStringLiteral("copyFrom"), [](Vm &vm, const Value &self, Args a) {
        setNums(vm, self, {{"x", num(vm, a[0], "x")}, {"y", num(vm, a[0], "y")}});
        return Value();
    }, 1);
    b.method(QStringLiteral("normalize"), [](Vm &vm, const Value &self, Args a) {
        const double x = num(vm, self, "x"), y = num(vm, self, "y");
        // Rescales to length want, which defaults to 1, keeping the direction: (3, 4) normalized
        // to 10 becomes (6, 8). A zero-length point is left unchanged.
        const double len = std::hypot(x, y), want = argNumber(vm, a, 0, 1);
        if (len > 0)
            setNums(vm, self, {{"x", x * want / len}, {"y", y * want / len}});
        return Value();
    }, 1);
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        return Value(describe(vm, {{"x", vm.get(self, QStringLiteral("x"))}, {"y", vm.get(self, QStringLiteral("y"))}}));
    });
    b.staticMethod(QStringLiteral("distance"), [](Vm &vm, const Value &, Args a) {
        // Non-object arguments count as the origin through pointFrom.
        const QPointF d = pointFrom(vm, a[0]) - pointFrom(vm, a[1]);
        return Value(std::hypot(d.x(), d.y()));
    }, 2);
    b.staticMethod(QStringLiteral("interpolate"), [](Vm &vm, const Value &, Args a) {
        const QPointF p = pointFrom(vm, a[0]), q = pointFrom(vm, a[1]);
        const double f = argNumber(vm, a, 2, 0);
        // Computes q + (p - q) * f, so f = 1 returns p and f = 0 returns q; p = (10, 0), q = (0,
        // 0), f = 0.25 gives (2.5, 0).
        return makePoint(vm, q + (p - q) * f);
    }, 3);
    b.staticMethod(QStringLiteral("polar"), [](Vm &vm, const Value &, Args a) {
        const double len = argNumber(vm, a, 0, 0), angle = argNumber(vm, a, 1, 0);
        // The angle is in radians: polar(2, π/2) gives about (0, 2).
        return makePoint(vm, QPointF(len * std::cos(angle), len * std::sin(angle)));
    }, 2);
    b.done();
}

QRectF rect(Vm &vm, const Value &v)
{
    return rectFrom(vm, v);
}

// Writes all four fields of self from a QRectF.
void storeRect(Vm &vm, const Value &self, const QRectF &r)
{
    setNums(vm, self, {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
}

void installRectangle(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.geom::Rectangle"));
    numberVars(b, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}});
    b.ctor([](Vm &vm, const Value &self, Args a) {
        setNums(vm, self, {{"x", argNumber(vm, a, 0, 0)}, {"y", argNumber(vm, a, 1, 0)}, {"width", argNumber(vm, a, 2, 0)},
                           {"height", argNumber(vm, a, 3, 0)}});
        return Value();
    }, 4);
    // Turns a getter and a one-value setter into a ClassBuilder property whose setter returns
    // undefined; b is captured by reference, and prop is only used while this function runs.
    auto prop = [&](const char *name, std::function<Value(Vm &, const Value &)> get, std::function<void(Vm &, const Value &, const Value &)> set) {
        b.property(QLatin1String(name), [get](Vm &vm, const Value &self, Args) { return get(vm, self); },
                   [set](Vm &vm, const Value &self, Args a) {
                       set(vm, self, a[0]);
                       return Value();
                   });
    };
    prop("left", [](Vm &vm, const Value &s) { return vm.get(s, QStringLiteral("x")); }, [](Vm &vm, const Value &s, const Value &v) {
        // Moving left keeps the right edge fixed: x = 10, width = 20 and left = 5 give x = 5,
        // width = 25.
        const double x = num(vm, s, "x"), w = num(vm, s, "width"), nx = vm.toNumber(v);
        setNums(vm, s, {{"width", w + x - nx}, {"x", nx}});
    });
    prop("top", [](Vm &vm, const Value &s) { return vm.get(s, QStringLiteral("y")); }, [](Vm &vm, const Value &s, const Value &v) {
        // Moving top keeps the bottom edge fixed, just as left does for the right edge.
        const double y = num(vm, s, "y"), h = num(vm, s, "height"), ny = vm.toNumber(v);
        setNums(vm, s, {{"height", h + y - ny}, {"y", ny}});
    });
    // Setting right or bottom moves only that edge, by changing width or height; x and y stay.
    prop("right", [](Vm &vm, const Value &s) { return Value::fromDouble(num(vm, s, "x") + num(vm, s, "width")); },
         [](Vm &vm, const Value &s, const Value &v) { setNums(vm, s, {{"width", vm.toNumber(v) - num(vm, s, "x")}}); });
    prop("bottom", [](Vm &vm, const Value &s) { return Value::fromDouble(num(vm, s, "y") + num(vm, s, "height")); },
         [](Vm &vm, const Value &s, const Value &v) { setNums(vm, s, {{"height", vm.toNumber(v) - num(vm, s, "y")}}); });
    prop("topLeft", [](Vm &vm, const Value &s) { return makePoint(vm, QPointF(num(vm, s, "x"), num(vm, s, "y"))); },
         [](Vm &vm, const Value &s, const Value &v) {
             const QPointF p = pointFrom(vm, v);
             // Setting topLeft keeps the old bottom-right corner fixed and recomputes width and
             // height from it.
             const double r = num(vm, s, "x") + num(vm, s, "width"), bt = num(vm, s, "y") + num(vm, s, "height");
             setNums(vm, s, {{"x", p.x()}, {"y", p.y()}, {"width", r - p.x()}, {"height", bt - p.y()}});
         });
    // The getter reads through QRectF, whose bottomRight is (x + width, y + height); the setter
    // changes only width and height.
    prop("bottomRight", [](Vm &vm, const Value &s) { return makePoint(vm, rect(vm, s).bottomRight()); },
         [](Vm &vm, const Value &s, const Value &v) {
             const QPointF p = pointFrom(vm, v);
             setNums(vm, s, {{"width", p.x() - num(vm, s, "x")}, {"height", p.y() - num(vm, s, "y")}});
         });
    prop("size", [](Vm &vm, const Value &s) { return makePoint(vm, QPointF(num(vm, s, "width"), num(vm, s, "height"))); },
         [](Vm &vm, const Value &s, const Value &v) {
             const QPointF p = pointFrom(vm, v);
             // size maps the point's x and y to width and height.
             setNums(vm, s, {{"width", p.x()}, {"height", p.y()}});
         });
    b.method(QStringLiteral("clone"), [](Vm &vm, const Value &self, Args) { return makeRectangle(vm, rect(vm, self)); });
    b.method(QStringLiteral("isEmpty"), [](Vm &vm, const Value &self, Args) {
        // Written as !(w > 0), so a zero, negative or NaN width or height each counts as empty.
        return Value(!(num(vm, self, "width") > 0) || !(num(vm, self, "height") > 0));
    });
    b.method(QStringLiteral("setEmpty"), [](Vm &vm, const Value &self, Args) {
        // QRectF() is all zeros, so x, y, width and height all become 0.
        storeRect(vm, self, QRectF());
        return Value();
    });
    b.method(QStringLiteral("setTo"), [](Vm &vm, const Value &self, Args a) {
        storeRect(vm, self, QRectF(argNumber(vm, a, 0, 0), argNumber(vm, a, 1, 0), argNumber(vm, a, 2, 0), argNumber(vm, a, 3, 0)));
        return Value();
    }, 4);
    b.method(QStringLiteral("copyFrom"), [](Vm &vm, const Value &self, Args a) {
        storeRect(vm, self, rect(vm, a[0]));
        return Value();
    }, 1);
    b.method(QStringLiteral("contains"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self);
        const double x = argNumber(vm, a, 0, 0), y = argNumber(vm, a, 1, 0);
        // Half-open test: the left and top edges are inside, the right and bottom ones are not, so
        // a 10-wide rectangle at x = 0 contains x = 0 but not x = 10.
        return Value(x >= r.x() && y >= r.y() && x < r.x() + r.width() && y < r.y() + r.height());
    }, 2);
    b.method(QStringLiteral("containsPoint"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self);
        const QPointF p = pointFrom(vm, a[0]);
        // Same half-open rule as contains, with the point's coordinates.
        return Value(p.x() >= r.x() && p.y() >= r.y() && p.x() < r.x() + r.width() && p.y() < r.y() + r.height());
    }, 1);
    b.method(QStringLiteral("containsRect"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self), o = rect(vm, a[0]);
        // Both branches require the argument's top-left corner and its far edges to lie within
        // self, edges included.
        if (!(o.width() > 0 && o.height() > 0))
            return Value(o.x() >= r.x() && o.y() >= r.y() && o.right() <= r.right() && o.bottom() <= r.bottom());
        return Value(o.x() >= r.x() && o.y() >= r.y() && o.x() + o.width() <= r.x() + r.width() && o.y() + o.height() <= r.y() + r.height());
    }, 1);
    b.method(QStringLiteral("equals"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self), o = rect(vm, a[0]);
        // Compares all four fields with ==, so any NaN field makes the rectangles unequal.
        return Value(r.x() == o.x() && r.y() == o.y() && r.width() == o.width() && r.height() == o.height());
    }, 1);
    b.method(QStringLiteral("intersects"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self), o = rect(vm, a[0]);
        // A rectangle without positive area intersects nothing; the strict comparisons below mean
        // edges that only touch do not count.
        if (!(r.width() > 0 && r.height() > 0 && o.width() > 0 && o.height() > 0))
            return Value(false);
        return Value(r.x() < o.x() + o.width() && o.x() < r.x() + r.width() && r.y() < o.y() + o.height() && o.y() < r.y() + r.height());
    }, 1);
    b.method(QStringLiteral("intersection"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self), o = rect(vm, a[0]);
        // The overlap runs from the larger left and top to the smaller right and bottom: (0, 0,
        // 10, 10) with (5, 5, 10, 10) gives (5, 5, 5, 5). No overlap, or an input without area,
        // gives an all-zero rectangle.
        const double x = std::max(r.x(), o.x()), y = std::max(r.y(), o.y());
        const double right = std::min(r.x() + r.width(), o.x() + o.width()), bottom = std::min(r.y() + r.height(), o.y() + o.height());
        if (!(r.width() > 0 && r.height() > 0 && o.width() > 0 && o.height() > 0) || right <= x || bottom <= y)
            return makeRectangle(vm, QRectF());
        return makeRectangle(vm, QRectF(x, y, right - x, bottom - y));
    }, 1);
    b.method(QStringLiteral("union"), [](Vm &vm, const Value &self, Args a) {
        const QRectF r = rect(vm, self), o = rect(vm, a[0]);
        // A rectangle without positive area is ignored, so an empty self returns a copy of the
        // argument even when that is empty too: (0, 0, 0, 0) with (1, 1, 2, 2) gives (1, 1, 2, 2).
        const bool re = !(r.width() > 0 && r.height() > 0), oe = !(o.width() > 0 && o.height() > 0);
        if (re)
            return makeRectangle(vm, o);
        if (oe)
            return makeRectangle(vm, r);
        // Otherwise the result is the bounding box of both: (0, 0, 2, 2) with (5, 5, 1, 1) gives
        // (0, 0, 6, 6).
        const double x = std::min(r.x(), o.x()), y = std::min(r.y(), o.y());
        const double right = std::max(r.x() + r.width(), o.x() + o.width()), bottom = std::max(r.y() + r.height(), o.y() + o.height());
        return makeRectangle(vm, QRectF(x, y, right - x, bottom - y));
    }, 1);
    b.method(QStringLiteral("offset"), [](Vm &vm, const Value &self, Args a) {
        setNums(vm, self, {{"x", num(vm, self, "x") + argNumber(vm, a, 0, 0)}, {"y", num(vm, self, "y") + argNumber(vm, a, 1, 0)}});
        return Value();
    }, 2);
    b.method(QStringLiteral("offsetPoint"), [](Vm &vm, const Value &self, Args a) {
        const QPointF p = pointFrom(vm, a[0]);
        // offsetPoint adds the point's coordinates, as offset adds its two numbers.
        setNums(vm, self, {{"x", num(vm, self, "x") + p.x()}, {"y", num(vm, self, "y") + p.y()}});
        return Value();
    }, 1);
    b.method(QStringLiteral("inflate"), [](Vm &vm, const Value &self, Args a) {
        const double dx = argNumber(vm, a, 0, 0), dy = argNumber(vm, a, 1, 0);
        // Grows by dx and dy on each side, so width gains 2 * dx: (0, 0, 10, 10) inflated by 1, 2
        // becomes (-1, -2, 12, 14).
        setNums(vm, self, {{"x", num(vm, self, "x") - dx}, {"y", num(vm, self, "y") - dy}, {"width", num(vm, self, "width") + 2 * dx},
                           {"height", num(vm, self, "height") + 2 * dy}});
        return Value();
    }, 2);
    b.method(QStringLiteral("inflatePoint"), [](Vm &vm, const Value &self, Args a) {
        const QPointF d = pointFrom(vm, a[0]);
        // inflatePoint takes dx and dy from the point.
        setNums(vm, self, {{"x", num(vm, self, "x") - d.x()}, {"y", num(vm, self, "y") - d.y()},
                           {"width", num(vm, self, "width") + 2 * d.x()}, {"height", num(vm, self, "height") + 2 * d.y()}});
        return Value();
    }, 1);
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        // Prints width and height under the labels w and h.
        return Value(describe(vm, {{"x", vm.get(self, QStringLiteral("x"))}, {"y", vm.get(self, QStringLiteral("y"))},
                                   {"w", vm.get(self, QStringLiteral("width"))}, {"h", vm.get(self, QStringLiteral("height"))}}));
    });
    b.done();
}

void storeMatrix(Vm &vm, const Value &self, const QTransform &t)
{
    // QTransform's m11, m12, m21, m22, dx and dy become a, b, c, d, tx and ty.
    setNums(vm, self, {{"a", t.m11()}, {"b", t.m12()}, {"c", t.m21()}, {"d", t.m22()}, {"tx", t.dx()}, {"ty", t.dy()}});
}

void installMatrix(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.geom::Matrix"));
    numberVars(b, {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}});
    b.ctor([](Vm &vm, const Value &self, Args a) {
        // With no arguments this stores the identity matrix.
        storeMatrix(vm, self, QTransform(argNumber(vm, a, 0, 1), argNumber(vm, a, 1, 0), argNumber(vm, a, 2, 0), argNumber(vm, a, 3, 1),
                                         argNumber(vm, a, 4, 0), argNumber(vm, a, 5, 0)));
        return Value();
    }, 6);
    // Each mutating method reads self as a QTransform, computes a new one and writes all six
    // fields back, returning undefined.
    auto change = [&](const char *name, int len, std::function<QTransform(Vm &, const QTransform &, Args)> f) {
        b.method(QLatin1String(name), [f](Vm &vm, const Value &self, Args a) {
            storeMatrix(vm, self, f(vm, matrixFrom(vm, self), a));
            return Value();
        }, len);
    };
    // QTransform maps row vectors, so t * X applies t first and X after it: scaling by 2, then
    // translate(5, 0) maps (1, 0) to (7, 0).
    change("translate", 2, [](Vm &vm, const QTransform &t, Args a) { return t * QTransform::fromTranslate(argNumber(vm, a, 0, 0), argNumber(vm, a, 1, 0)); });
    change("scale", 2, [](Vm &vm, const QTransform &t, Args a) { return t * QTransform::fromScale(argNumber(vm, a, 0, 1), argNumber(vm, a, 1, 1)); });
    change("rotate", 1, [](Vm &vm, const QTransform &t, Args a) {
        const double r = argNumber(vm, a, 0, 0), c = std::cos(r), s = std::sin(r);
        // Rotation by r radians in (m11, m12, m21, m22) order is (cos, sin, -sin, cos).
        return t * QTransform(c, s, -s, c, 0, 0);
    });
    change("concat", 1, [](Vm &vm, const QTransform &t, Args a) { return t * matrixFrom(vm, a[0]); });
    // copyFrom, identity and setTo ignore the current value and replace it whole.
    change("copyFrom", 1, [](Vm &vm, const QTransform &, Args a) { return matrixFrom(vm, a[0]); });
    change("identity", 0, [](Vm &, const QTransform &, Args) { return QTransform(); });
    change("setTo", 6, [](Vm &vm, const QTransform &, Args a) {
        return QTransform(argNumber(vm, a, 0, 1), argNumber(vm, a, 1, 0), argNumber(vm, a, 2, 0), argNumber(vm, a, 3, 1), argNumber(vm, a, 4, 0),
                          argNumber(vm, a, 5, 0));
    });
    change("invert", 0, [](Vm &, const QTransform &t, Args) {
        bool ok = false;
        const QTransform inv = t.inverted(&ok);
        // A singular matrix has no inverse; then a, b, c and d become 0 and the translation is
        // negated, so (0, 0, 0, 0, 3, 0) becomes (0, 0, 0, 0, -3, 0).
        return ok ? inv : QTransform(0, 0, 0, 0, -t.dx(), -t.dy());
    });
    change("createBox", 5, [](Vm &vm, const QTransform &, Args a) {
        const double sx = argNumber(vm, a, 0, 1), sy = argNumber(vm, a, 1, 1), r = argNumber(vm, a, 2, 0);
        const double c = std::cos(r), s = std::sin(r);
        // Scale, rotation and translation go into one matrix: sx = 2, sy = 1, r = 0, tx = 5 gives
        // a = 2, d = 1, tx = 5.
        return QTransform(c * sx, s * sy, -s * sx, c * sy, argNumber(vm, a, 3, 0), argNumber(vm, a, 4, 0));
    });
    change("createGradientBox", 5, [](Vm &vm, const QTransform &, Args a) {
        const double w = argNumber(vm, a, 0, 0), h = argNumber(vm, a, 1, 0), r = argNumber(vm, a, 2, 0);
        const double tx = argNumber(vm, a, 3, 0), ty = argNumber(vm, a, 4, 0);
        const double c = std::cos(r), s = std::sin(r);
        // Scales by w and h over 1638.4, rotates by r and centres at tx + w/2, ty + h/2: w = h =
        // 1638.4, r = 0 and no offset gives a = d = 1 with translation (819.2, 819.2).
        return QTransform(c * w / 1638.4, s * h / 1638.4, -s * w / 1638.4, c * h / 1638.4, tx + w / 2, ty + h / 2);
    });
    b.method(QStringLiteral("transformPoint"), [](Vm &vm, const Value &self, Args a) {
        return makePoint(vm, matrixFrom(vm, self).map(pointFrom(vm, a[0])));
    }, 1);
    b.method(QStringLiteral("deltaTransformPoint"), [](Vm &vm, const Value &self, Args a) {
        const QTransform t = matrixFrom(vm, self);
        // Zeroing tx and ty leaves only scale, rotation and skew applied to the point.
        return makePoint(vm, QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0).map(pointFrom(vm, a[0])));
    }, 1);
    b.method(QStringLiteral("clone"), [](Vm &vm, const Value &self, Args) { return makeMatrix(vm, matrixFrom(vm, self)); });
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        auto g = [&](const char *k) { return vm.get(self, QLatin1String(k)); };
        return Value(describe(vm, {{"a", g("a")}, {"b", g("b")}, {"c", g("c")}, {"d", g("d")}, {"tx", g("tx")}, {"ty", g("ty")}}));
    });
    b.done();
}

// The first four names are multipliers, defaulting to 1, and the last four offsets, defaulting to
// 0; the loops below rely on index < 4 for that split, and makeColorTransform passes its numbers
// in this same order.
const char *const colorFields[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset", "greenOffset", "blueOffset", "alphaOffset"};

void storeColor(Vm &vm, const Value &self, const ColorTransform &c)
{
    setNums(vm, self, {{"redMultiplier", c.rm}, {"greenMultiplier", c.gm}, {"blueMultiplier", c.bm}, {"alphaMultiplier", c.am},
                       {"redOffset", c.ra}, {"greenOffset", c.ga}, {"blueOffset", c.ba}, {"alphaOffset", c.aa}});
}

void installColorTransform(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.geom::ColorTransform"));
    for (int i = 0; i < 8; ++i)
        b.var(QLatin1String(colorFields[i]), Value(i < 4 ? 1 : 0));
    b.ctor([](Vm &vm, const Value &self, Args a) {
        for (int i = 0; i < 8; ++i)
            vm.set(self, QLatin1String(colorFields[i]), Value::fromDouble(argNumber(vm, a, i, i < 4 ? 1 : 0)));
        return Value();
    }, 8);
    b.property(QStringLiteral("color"), [](Vm &vm, const Value &self, Args) {
        // Each RGB offset is converted to int32 and masked to its low byte, then packed as
        // 0xRRGGBB: offsets 255, 128 and 0 give 0xFF8000, and -1 reads as 255.
        auto channel = [&](const char *k) { return uint32_t(vm.toInt32(vm.get(self, QLatin1String(k)))) & 0xFF; };
        return Value(channel("redOffset") << 16 | channel("greenOffset") << 8 | channel("blueOffset"));
    }, [](Vm &vm, const Value &self, Args a) {
        // Setting color zeroes the three RGB multipliers and puts each byte into the matching
        // offset, so 0x336699 gives offsets 51, 102 and 153; both alpha fields stay as they were.
        const uint32_t rgb = vm.toUint32(a[0]);
        setNums(vm, self, {{"redMultiplier", 0}, {"greenMultiplier", 0}, {"blueMultiplier", 0}, {"redOffset", double(rgb >> 16 & 0xFF)},
                           {"greenOffset", double(rgb >> 8 & 0xFF)}, {"blueOffset", double(rgb & 0xFF)}});
        return Value();
    });
    b.method(QStringLiteral("concat"), [](Vm &vm, const Value &self, Args a) {
        // Combines the two through ColorTransform::after with the argument as receiver and stores
        // the result into self.
        storeColor(vm, self, colorTransformFrom(vm, a[0]).after(colorTransformFrom(vm, self)));
        return Value();
    }, 1);
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        QStringList parts;
        for (const char *k : colorFields)
            parts << QLatin1String(k) + QLatin1Char('=') + vm.toString(vm.get(self, QLatin1String(k)));
        return Value(QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
    });
    b.done();
}

} // namespace

QRectF rectFrom(Vm &vm, const Value &r)
{
    // A non-object gives an all-zero rectangle; fields are read by name, so any object with x, y,
    // width and height works.
    if (!r.isObject())
        return QRectF();
    return QRectF(num(vm, r, "x"), num(vm, r, "y"), num(vm, r, "width"), num(vm, r, "height"));
}

QPointF pointFrom(Vm &vm, const Value &p)
{
    // A non-object gives (0, 0).
    if (!p.isObject())
        return QPointF();
    return QPointF(num(vm, p, "x"), num(vm, p, "y"));
}

Value makePoint(Vm &vm, QPointF p)
{
    return construct(vm, "flash.geom::Point", {p.x(), p.y()});
}

Value makeRectangle(Vm &vm, const QRectF &r)
{
    return construct(vm, "flash.geom::Rectangle", {r.x(), r.y(), r.width(), r.height()});
}

QTransform matrixFrom(Vm &vm, const Value &m)
{
    if (!m.isObject())
        return QTransform();
    auto at = [&](const char *k, double fallback) {
        const double x = num(vm, m, k);
        // A field that is not finite, or whose magnitude is 1e9 or more, falls back to the
        // identity value: a = NaN reads as 1 and tx = 2e9 reads as 0.
        return std::isfinite(x) && std::fabs(x) < 1e9 ? x : fallback;
    };
    return QTransform(at("a", 1), at("b", 0), at("c", 0), at("d", 1), at("tx", 0), at("ty", 0));
}

Value makeMatrix(Vm &vm, const QTransform &t)
{
    return construct(vm, "flash.geom::Matrix", {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});
}

ColorTransform colorTransformFrom(Vm &vm, const Value &v)
{
    ColorTransform c;
    if (!v.isObject())
        return c;
    auto at = [&](const char *k, double fallback, double limit) {
        const double x = num(vm, v, k);
        // A non-finite field falls back to its default, and finite ones are clamped, multipliers
        // to ±256 and offsets to ±1024, so a redOffset of 5000 becomes 1024.
        return std::isfinite(x) ? std::clamp(x, -limit, limit) : fallback;
    };
    c.rm = at("redMultiplier", 1, 256), c.gm = at("greenMultiplier", 1, 256), c.bm = at("blueMultiplier", 1, 256);
    c.am = at("alphaMultiplier", 1, 256);
    c.ra = at("redOffset", 0, 1024), c.ga = at("greenOffset", 0, 1024), c.ba = at("blueOffset", 0, 1024);
    c.aa = at("alphaOffset", 0, 1024);
    return c;
}

Value makeColorTransform(Vm &vm, const ColorTransform &c)
{
    return construct(vm, "flash.geom::ColorTransform", {c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa});
}

QColor argbColour(double v, bool transparent)
{
    const uint32_t c = doubleToUint32(v);
    // Reads v as a uint32 0xAARRGGBB; alpha comes from the top byte only when transparent is true,
    // otherwise 255, so 0x80FF0000 gives red with alpha 128 or 255.
    return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF), transparent ? int(c >> 24) : 255);
}

AVM2_REGISTER("flash.geom::Point", installPoint);
AVM2_REGISTER("flash.geom::Rectangle", installRectangle);
AVM2_REGISTER("flash.geom::Matrix", installMatrix);
AVM2_REGISTER("flash.geom::ColorTransform", installColorTransform);

} // namespace orv::flash::avm2
