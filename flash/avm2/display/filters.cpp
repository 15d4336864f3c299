// flash.filters: the filter classes and what the renderer makes of them.
#include "flash/avm2/display/runtime.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

// One setting of a filter class: its public variable name and the default value that variable
// starts with. A setting's position in the list is also its constructor argument position.
struct Param {
    const char *name;
    Value initial;
};

// A filter class: its settings as public variables, set by the
// constructor in order, and clone.
void filterClass(Vm &vm, const char *name, std::vector<Param> params)
{
    ClassBuilder b(vm, QStringLiteral("flash.filters::") + QLatin1String(name), QStringLiteral("flash.filters::BitmapFilter"));
    // The filter classes are marked final, so scripts cannot subclass them.
    b.final();
    for (const Param &p : params)
        b.var(QLatin1String(p.name), p.initial);
    // Both the constructor and clone lambdas capture this single shared list, so the parameter
    // order they use is always the same.
    auto shared = std::make_shared<std::vector<Param>>(std::move(params));
    // Each argument overwrites the matching variable by position, and the declared arity is the
    // parameter count. A missing or undefined argument leaves the variable at its initial value,
    // so new BlurFilter(8) gives blurX 8 with blurY still 4.
    b.ctor([shared](Vm &vm, const Value &self, Args a) {
        for (size_t i = 0; i < shared->size(); ++i)
            if (int(i) < a.size() && !a[int(i)].isUndefined())
                vm.set(self, QLatin1String((*shared)[i].name), a[int(i)]);
        return Value();
    }, int(shared->size()));
    b.method(QStringLiteral("clone"), [shared](Vm &vm, const Value &self, Args) {
        std::vector<Value> args;
        for (const Param &p : *shared) {
            Value v = vm.get(self, QLatin1String(p.name));
            // Array-valued settings are copied into a fresh array, so the clone and the original
            // never share one array object.
            if (auto *arr = v.as<ArrayObject>())
                v = Value(vm.newArray(arrayItems(vm, v)));
            args.push_back(v);
        }
        // The current values are passed positionally to the object's own class. Because they
        // follow the constructor's order, a clone starts with the same settings.
        return vm.constructClass(self.asObject()->klass(), Args(args));
    });
    b.done();
}

void installFilters(Vm &vm)
{
    // The base class is created only when the global object does not already own it. Its clone
    // returns null.
    if (!vm.builtinGlobal()->ownDynamic(QStringLiteral("flash.filters::BitmapFilter"))) {
        ClassBuilder base(vm, QStringLiteral("flash.filters::BitmapFilter"));
        base.method(QStringLiteral("clone"), [](Vm &, const Value &, Args) { return Value::null(); });
        base.done();
    }
    const Value t(true), f(false);
    auto n = [](double d) { return Value::fromDouble(d); };
    filterClass(vm, "BlurFilter", {{"blurX", n(4)}, {"blurY", n(4)}, {"quality", n(1)}});
    filterClass(vm, "GlowFilter", {{"color", n(0xFF0000)}, {"alpha", n(1)}, {"blurX", n(6)}, {"blurY", n(6)}, {"strength", n(2)},
                                   {"quality", n(1)}, {"inner", f}, {"knockout", f}});
    filterClass(vm, "DropShadowFilter", {{"distance", n(4)}, {"angle", n(45)}, {"color", n(0)}, {"alpha", n(1)}, {"blurX", n(4)},
                                         {"blurY", n(4)}, {"strength", n(1)}, {"quality", n(1)}, {"inner", f}, {"knockout", f},
                                         {"hideObject", f}});
    filterClass(vm, "BevelFilter", {{"distance", n(4)}, {"angle", n(45)}, {"highlightColor", n(0xFFFFFF)}, {"highlightAlpha", n(1)},
                                    {"shadowColor", n(0)}, {"shadowAlpha", n(1)}, {"blurX", n(4)}, {"blurY", n(4)}, {"strength", n(1)},
                                    {"quality", n(1)}, {"type", Value(QStringLiteral("inner"))}, {"knockout", f}});
    filterClass(vm, "ColorMatrixFilter", {{"matrix", Value::null()}});
    filterClass(vm, "ConvolutionFilter", {{"matrixX", n(0)}, {"matrixY", n(0)}, {"matrix", Value::null()}, {"divisor", n(1)},
                                          {"bias", n(0)}, {"preserveAlpha", t}, {"clamp", t}, {"color", n(0)}, {"alpha", n(0)}});
    filterClass(vm, "DisplacementMapFilter", {{"mapBitmap", Value::null()}, {"mapPoint", Value::null()}, {"componentX", n(0)},
                                              {"componentY", n(0)}, {"scaleX", n(0)}, {"scaleY", n(0)},
                                              {"mode", Value(QStringLiteral("wrap"))}, {"color", n(0)}, {"alpha", n(0)}});
    filterClass(vm, "GradientGlowFilter", {{"distance", n(4)}, {"angle", n(45)}, {"colors", Value::null()}, {"alphas", Value::null()},
                                           {"ratios", Value::null()}, {"blurX", n(4)}, {"blurY", n(4)}, {"strength", n(1)},
                                           {"quality", n(1)}, {"type", Value(QStringLiteral("inner"))}, {"knockout", f}});
    filterClass(vm, "GradientBevelFilter", {{"distance", n(4)}, {"angle", n(45)}, {"colors", Value::null()}, {"alphas", Value::null()},
                                            {"ratios", Value::null()}, {"blurX", n(4)}, {"blurY", n(4)}, {"strength", n(1)},
                                            {"quality", n(1)}, {"type", Value(QStringLiteral("inner"))}, {"knockout", f}});
    filterClass(vm, "ShaderFilter", {{"shader", Value::null()}});
    // A colour matrix filter with no matrix has the identity.
    Class *cm = vm.classByName(QStringLiteral("flash.filters::ColorMatrixFilter"));
    // Keeps the constructor that filterClass just built so the wrapper can run it first. This must
    // come after ColorMatrixFilter has been created.
    Ref<MethodDef> init = cm->init;
    cm->init = make<NativeMethod>(QStringLiteral("ColorMatrixFilter"), [init](Vm &vm, const Value &self, Args a) {
        init->invoke(vm, self, a);
        if (!a.has(0) || a[0].isNullish()) {
            std::vector<Value> identity;
            for (int k = 0; k < 20; ++k)
                identity.push_back(Value(k % 6 == 0 ? 1 : 0));
            vm.set(self, QStringLiteral("matrix"), Value(vm.newArray(std::move(identity))));
        } else {
            // Stores a new array built from the argument's items rather than the argument itself.
            vm.set(self, QStringLiteral("matrix"), Value(vm.newArray(arrayItems(vm, a[0]))));
        }
        return Value();
    }, 1);
}

} // namespace

// Converts a script-side filters value into renderer Filter records, one per recognised filter
// object, keeping the list order.
std::vector<Filter> filtersFrom(Vm &vm, const Value &list)
{
    std::vector<Filter> out;
    // A value that is not an object, such as null or a number, yields no filters.
    if (!list.isObject())
        return out;
    const std::vector<Value> items = arrayItems(vm, list);
    // At most the first 16 entries are read, and any entries after those are ignored.
    for (size_t i = 0; i < items.size() && i < 16; ++i) {
        const Value &f = items[i];
        Object *o = f.asObject();
        // Entries that are not objects, or have no class, are skipped.
        if (!o || !o->klass())
            continue;
        const QString kind = o->klass()->name;
        auto at = [&](const char *k, double lo, double hi) {
            const double x = vm.toNumber(vm.get(f, QLatin1String(k)));
            // Reads a setting as a number and clamps it to [lo, hi]. NaN or infinity gives lo, so
            // a NaN blurX becomes 0.
            return std::isfinite(x) ? std::clamp(x, lo, hi) : lo;
        };
        auto rgba = [&](const char *c, const char *a) {
            // The colour is clamped to 0..0xFFFFFF and split into bytes. For example, 0xFF8000
            // gives red 255, green 128 and blue 0. An alpha of 0.5 becomes lround(127.5), which is
            // 128.
            const uint32_t rgb = uint32_t(int64_t(at(c, 0, 16777215)));
            return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), int(std::lround(at(a, 0, 1) * 255)));
        };
        Filter fl;
        if (kind == QLatin1String("BlurFilter") || kind == QLatin1String("GlowFilter") || kind == QLatin1String("DropShadowFilter")
            || kind == QLatin1String("BevelFilter")) {
            fl.blurX = at("blurX", 0, 255);
            fl.blurY = at("blurY", 0, 255);
            // Quality is clamped to 1..15 and then truncated, so 2.7 gives 2 passes.
            fl.passes = int(at("quality", 1, 15));
        }
        if (kind == QLatin1String("BlurFilter")) {
            fl.type = Filter::Blur;
        } else if (kind == QLatin1String("GlowFilter") || kind == QLatin1String("DropShadowFilter")) {
            fl.type = kind == QLatin1String("GlowFilter") ? Filter::Glow : Filter::DropShadow;
            fl.colour = rgba("color", "alpha");
            fl.strength = at("strength", 0, 255);
            fl.inner = toBoolean(vm.get(f, QStringLiteral("inner")));
            fl.knockout = toBoolean(vm.get(f, QStringLiteral("knockout")));
            if (fl.type == Filter::DropShadow) {
                // The angle is converted from degrees to radians, so 45 gives about 0.785.
                fl.angle = at("angle", -1e6, 1e6) * M_PI / 180;
                fl.distance = at("distance", -1e4, 1e4);
            }
        } else if (kind == QLatin1String("BevelFilter")) {
            fl.type = Filter::Bevel;
            fl.highlight = rgba("highlightColor", "highlightAlpha");
            fl.colour = rgba("shadowColor", "shadowAlpha");
            fl.strength = at("strength", 0, 255);
            fl.angle = at("angle", -1e6, 1e6) * M_PI / 180;
            fl.distance = at("distance", -1e4, 1e4);
            const QString type = vm.toString(vm.get(f, QStringLiteral("type")));
            // Any type other than "outer" counts as inner, including "inner" and "full". Only
            // "full" also sets onTop.
            fl.inner = type != QLatin1String("outer");
            fl.onTop = type == QLatin1String("full");
            fl.knockout = toBoolean(vm.get(f, QStringLiteral("knockout")));
        } else if (kind == QLatin1String("ColorMatrixFilter")) {
            fl.type = Filter::ColorMatrix;
            const std::vector<Value> m = arrayItems(vm, vm.get(f, QStringLiteral("matrix")));
            for (int k = 0; k < 20; ++k) {
                // A matrix shorter than 20 entries is padded with 0, and entries beyond index 19
                // are ignored.
                const double v = k < int(m.size()) ? vm.toNumber(m[size_t(k)]) : 0;
                fl.matrix[k] = float(std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0);
            }
        } else {
            // Every other filter kind, such as convolution, displacement map, gradient or shader,
            // produces no Filter record and is dropped.
            continue;
        }
        out.push_back(fl);
    }
    return out;
}

// Registers installFilters as the installer for all eleven filter class names listed here.
AVM2_REGISTER("flash.filters::BitmapFilter flash.filters::BlurFilter flash.filters::GlowFilter flash.filters::DropShadowFilter "
              "flash.filters::BevelFilter flash.filters::ColorMatrixFilter flash.filters::ConvolutionFilter "
              "flash.filters::DisplacementMapFilter flash.filters::GradientGlowFilter flash.filters::GradientBevelFilter "
              "flash.filters::ShaderFilter",
              installFilters);

} // namespace orv::flash::avm2
