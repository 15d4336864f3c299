// BitmapData's pixel transfers and per-pixel operations: getPixels and
// setPixels, vectors, histogram, threshold, channels, merge, palette maps,
// compare and encode.
#include "flash/avm2/display/bitmap.h"

#include "flash/avm2/lib/bytearray.h"

#include <QBuffer>

namespace orv::flash::avm2 {

namespace {

// Installs BitmapData's bulk pixel methods and the encoder option classes. Every method first gets
// its receiver through data(), which throws ArgumentError 2015 when the image is missing or
// emptied. Rectangle arguments are clipped to the image by area(). Reads go through argbAt, which
// gives straight ARGB, and writes go through setArgb, which keeps opaque bitmaps opaque and
// premultiplies again. threshold, copyChannel, merge and paletteMap snapshot their source and walk
// it with eachPair. eachPair maps each source pixel to destPoint plus its offset and skips
// destinations outside the target. The encoder option classes only hold settings that encode
// reads.
BitmapDataObject *data(Vm &vm, const Value &self)
{
    auto *b = thisAs<BitmapDataObject>(vm, self, "flash.display.BitmapData");
    if (!b->image || b->image->isNull())
        vm.throwError(QStringLiteral("ArgumentError"), 2015);
    return b;
}

QRect area(Vm &vm, const Value &rect, const QImage &img, const char *name = "rect")
{
    // A null or undefined rectangle is TypeError 2007 naming the argument; histogram tests for
    // null itself beforehand so that null there means the whole image.
    if (rect.isNullish())
        vm.throwError(QStringLiteral("TypeError"), 2007, {QLatin1String(name)});
    // Clamps to ±1e7 so that huge sizes stay in int range, rounds outward, then clips to the
    // image. For example, rect (-5, 2.5, 10, 3) on a 4×4 image covers x -5..5 and y 2..6, which
    // clips to (0, 2, 4, 2).
    return rectFrom(vm, rect).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(img.rect());
}

uint32_t argbAt(const QImage &img, int x, int y)
{
    // pixelColor un-premultiplies, so the result is straight 0xAARRGGBB as scripts see it.
    return img.pixelColor(x, y).rgba();
}

void setArgb(BitmapDataObject *b, int x, int y, uint32_t argb)
{
    // An opaque bitmap keeps alpha at 0xFF, whatever value the caller passes.
    if (!b->transparent)
        argb |= 0xFF000000u;
    // The image holds premultiplied pixels, so the straight value is converted before it is
    // stored.
    b->image->setPixel(x, y, qPremultiply(argb));
}

int channelShift(uint32_t channel)
{
    // Maps a single channel flag to the bit offset of its byte in 0xAARRGGBB. Any other value,
    // including combined flags such as 3, gives -1.
    switch (channel) {
    case 1: return 16; // red
    case 2: return 8;  // green
    case 4: return 0;  // blue
    case 8: return 24; // alpha
    default: return -1;
    }
}

QPoint pointArg(Vm &vm, const Value &p)
{
    if (p.isNullish())
        vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("destPoint")});
    const QPointF q = pointFrom(vm, p);
    // Clamps to ±1e7 and then floors, so (-0.5, 2.7) becomes (-1, 2) and far-off points stay in
    // int range.
    return QPoint(int(std::floor(std::clamp(q.x(), -1e7, 1e7))), int(std::floor(std::clamp(q.y(), -1e7, 1e7))));
}

// For each source pixel in rect, the destination pixel at point + offset.
template <class F>
void eachPair(const QImage &src, const QRect &from, const QImage &dst, QPoint to, F f)
{
    // Each pixel keeps its offset from the rect's corner: with from at (2, 3) and to at (10, 0),
    // source (4, 5) lands on (12, 2). Destinations outside dst are skipped, and area() has already
    // clipped the source side.
    for (int y = from.top(); y <= from.bottom(); ++y)
        for (int x = from.left(); x <= from.right(); ++x) {
            const int dx = to.x() + x - from.x(), dy = to.y() + y - from.y();
            if (dx >= 0 && dy >= 0 && dx < dst.width() && dy < dst.height())
                f(x, y, dx, dy);
        }
    (void)src;
}

} // namespace

void installBitmapDataOps(ClassBuilder &b)
{
    b.method(QStringLiteral("getPixels"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        QByteArray out;
        // Writes four bytes per pixel, row by row: alpha, red, green, blue, so each pixel is
        // big-endian 0xAARRGGBB. A rect clipped to nothing gives an empty ByteArray.
        out.reserve(qsizetype(r.width()) * r.height() * 4);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const uint32_t p = argbAt(*bd->image, x, y);
                out.append(char(p >> 24)).append(char(p >> 16)).append(char(p >> 8)).append(char(p));
            }
        return Value(newByteArray(vm, out));
    }, 1);
    b.method(QStringLiteral("copyPixelsToByteArray"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        auto *ba = a[1].as<ByteArrayObject>();
        if (!ba)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("data")});
        // Each pixel goes through the ByteArray's own four-byte writer, row by row, so the byte
        // order follows that writer.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ba->writeUnsigned(vm, argbAt(*bd->image, x, y), 4);
        return Value();
    }, 2);
    b.method(QStringLiteral("setPixels"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        auto *ba = a[1].as<ByteArrayObject>();
        if (!ba)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("inputByteArray")});
        // Takes one 32-bit value per pixel of the clipped rect, row by row, so pixels outside the
        // image take no input.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                setArgb(bd, x, y, uint32_t(ba->readUnsigned(vm, 4)));
        return Value();
    }, 2);
    b.method(QStringLiteral("getVector"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        // One uint per pixel of the clipped rect, in row-major order.
        Ref<Object> o = vm.allocate(vm.vectorType(vm.uintClass));
        auto *v = static_cast<VectorObject *>(o.get());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                v->items.push_back(Value(argbAt(*bd->image, x, y)));
        return Value(o);
    }, 1);
    b.method(QStringLiteral("setVector"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        auto *v = a[1].as<VectorObject>();
        if (!v)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("inputVector")});
        size_t i = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                // Pixels before the shortfall are already written when RangeError 1125 is thrown;
                // vector items left over after the rect is filled are ignored.
                if (i >= v->items.size())
                    vm.throwError(QStringLiteral("RangeError"), 1125, {QString::number(i), QString::number(v->items.size())});
                setArgb(bd, x, y, vm.toUint32(v->items[i++]));
            }
        return Value();
    }, 2);
    b.method(QStringLiteral("histogram"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        // Here a null rect means the whole image, whereas the other methods treat null as a
        // TypeError.
        const QRect r = a[0].isNullish() ? bd->image->rect() : area(vm, a[0], *bd->image);
        // Flat table: red counts at 0–255, green at 256–511, blue at 512–767 and alpha at
        // 768–1023, the same order as the returned vectors.
        std::vector<double> counts(4 * 256, 0);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const uint32_t p = argbAt(*bd->image, x, y);
                counts[(p >> 16) & 0xFF] += 1;
                counts[256 + ((p >> 8) & 0xFF)] += 1;
                counts[512 + (p & 0xFF)] += 1;
                counts[768 + (p >> 24)] += 1;
            }
        Class *numbers = vm.vectorType(vm.numberClass);
        // The result is a Vector of four Vector.<Number>, each holding 256 counts.
        Ref<Object> outer = vm.allocate(vm.vectorType(numbers));
        for (int c = 0; c < 4; ++c) {
            Ref<Object> inner = vm.allocate(numbers);
            for (int i = 0; i < 256; ++i)
                static_cast<VectorObject *>(inner.get())->items.push_back(Value::fromDouble(counts[size_t(c * 256 + i)]));
            static_cast<VectorObject *>(outer.get())->items.push_back(Value(inner));
        }
        return Value(outer);
    }, 1);
    b.method(QStringLiteral("threshold"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        if (!src)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("sourceBitmapData")});
        const QRect from = area(vm, a[1], *src->image, "sourceRect");
        const QPoint to = pointArg(vm, a[2]);
        const QString op = vm.toString(a[3]);
        static const char *ops[] = {"<", "<=", ">", ">=", "==", "!="};
        int which = -1;
        for (int i = 0; i < 6; ++i)
            if (op == QLatin1String(ops[i]))
                which = i;
        // op must equal one of the six operator strings exactly; anything else is ArgumentError
        // 2005.
        if (which < 0)
            vm.throwError(QStringLiteral("ArgumentError"), 2005, {QStringLiteral("3"), QStringLiteral("Function")});
        // Without a mask all 32 bits are compared. colour defaults to 0, which setArgb turns into
        // opaque black on an opaque bitmap.
        const uint32_t threshold = vm.toUint32(a[4]), colour = argInt(vm, a, 5, 0), mask = a.has(6) ? vm.toUint32(a[6]) : 0xFFFFFFFFu;
        const bool copySource = argBool(a, 7, false);
        // Snapshot so that when the source is this same bitmap, later pixels are tested against
        // their original values rather than ones already overwritten in this pass.
        const QImage source = src->image->copy();
        uint32_t changed = 0;
        eachPair(source, from, *bd->image, to, [&](int x, int y, int dx, int dy) {
            const uint32_t p = source.pixelColor(x, y).rgba();
            // Both sides are masked before the unsigned compare: with "<", threshold 0x80000000
            // and mask 0xFF000000, a pixel hits when its alpha is below 0x80.
            const uint32_t v = p & mask, t = threshold & mask;
            const bool hit = which == 0 ? v < t : which == 1 ? v <= t : which == 2 ? v > t : which == 3 ? v >= t : which == 4 ? v == t : v != t;
            // Only hits are counted in the return value. A miss is copied from the source when
            // copySource is set and is otherwise left alone.
            if (hit) {
                setArgb(bd, dx, dy, colour);
                ++changed;
            } else if (copySource) {
                setArgb(bd, dx, dy, p);
            }
        });
        return Value(changed);
    }, 8);
    b.method(QStringLiteral("copyChannel"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        if (!src)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("sourceBitmapData")});
        const QRect from = area(vm, a[1], *src->image, "sourceRect");
        const QPoint to = pointArg(vm, a[2]);
        const int in = channelShift(vm.toUint32(a[3])), out = channelShift(vm.toUint32(a[4]));
        // A channel argument that is not a single flag makes the call do nothing.
        if (in < 0 || out < 0)
            return Value();
        // Snapshot, for the same reason as in threshold.
        const QImage source = src->image->copy();
        eachPair(source, from, *bd->image, to, [&](int x, int y, int dx, int dy) {
            const uint32_t v = (source.pixelColor(x, y).rgba() >> in) & 0xFF;
            uint32_t p = argbAt(*bd->image, dx, dy);
            // Clears the destination byte and puts the source byte in its place. For example, red
            // (shift 16) copied into alpha (shift 24) replaces the top byte with the source's red.
            p = (p & ~(0xFFu << out)) | (v << out);
            setArgb(bd, dx, dy, p);
        });
        return Value();
    }, 5);
    b.method(QStringLiteral("merge"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        if (!src)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("sourceBitmapData")});
        const QRect from = area(vm, a[1], *src->image, "sourceRect");
        const QPoint to = pointArg(vm, a[2]);
        // Multipliers are in red, green, blue, alpha order, each taken out of 256.
        const uint32_t mult[4] = {vm.toUint32(a[3]), vm.toUint32(a[4]), vm.toUint32(a[5]), vm.toUint32(a[6])};
        const QImage source = src->image->copy();
        eachPair(source, from, *bd->image, to, [&](int x, int y, int dx, int dy) {
            const uint32_t s = source.pixelColor(x, y).rgba(), d = argbAt(*bd->image, dx, dy);
            uint32_t out = 0;
            const int shifts[4] = {16, 8, 0, 24};
            for (int c = 0; c < 4; ++c) {
                const uint32_t sv = (s >> shifts[c]) & 0xFF, dv = (d >> shifts[c]) & 0xFF;
                // Weighted blend per channel: source 200, destination 100 and multiplier 128 give
                // (25600 + 12800) / 256 = 150. The min below caps the result at 255.
                const uint32_t v = (sv * mult[c] + dv * (256 - mult[c])) / 256;
                out |= std::min(v, 255u) << shifts[c];
            }
            setArgb(bd, dx, dy, out);
        });
        return Value();
    }, 7);
    b.method(QStringLiteral("paletteMap"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        if (!src)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("sourceBitmapData")});
        const QRect from = area(vm, a[1], *src->image, "sourceRect");
        const QPoint to = pointArg(vm, a[2]);
        std::vector<uint32_t> maps[4];
        const int shifts[4] = {16, 8, 0, 24};
        for (int c = 0; c < 4; ++c) {
            // Entries past the end of the array, or all 256 when the array is empty, get the
            // identity value i shifted into that table's own channel.
            const std::vector<Value> items = arrayItems(vm, a[3 + c]);
            for (int i = 0; i < 256; ++i)
                maps[c].push_back(i < int(items.size()) ? vm.toUint32(items[size_t(i)]) : uint32_t(i) << shifts[c]);
            if (items.empty())
                for (int i = 0; i < 256; ++i)
                    maps[c][size_t(i)] = uint32_t(i) << shifts[c];
        }
        const QImage source = src->image->copy();
        eachPair(source, from, *bd->image, to, [&](int x, int y, int dx, int dy) {
            const uint32_t s = source.pixelColor(x, y).rgba();
            uint32_t r = 0, g = 0, bl = 0, al = 0;
            r = maps[0][(s >> 16) & 0xFF];
            g = maps[1][(s >> 8) & 0xFF];
            bl = maps[2][s & 0xFF];
            al = maps[3][s >> 24];
            // Each channel's table gives a whole colour; the sums are kept
            // per channel, as the reference adds them.
            uint32_t out = 0;
            // Each byte wraps mod 256, so 0x90 + 0x80 gives 0x10. With identity tables only one
            // table feeds each byte, so the pixel comes back unchanged.
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = ((r >> shifts[c]) & 0xFF) + ((g >> shifts[c]) & 0xFF) + ((bl >> shifts[c]) & 0xFF) + ((al >> shifts[c]) & 0xFF);
                out |= (sum & 0xFF) << shifts[c];
            }
            setArgb(bd, dx, dy, out);
        });
        return Value();
    }, 7);
    b.method(QStringLiteral("compare"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        auto *other = a[0].as<BitmapDataObject>();
        if (!other)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("otherBitmapData")});
        // A disposed other is an error. Size mismatches are returned as codes instead: -3 for
        // width, checked first, then -4 for height.
        if (!other->image || other->image->isNull())
            vm.throwError(QStringLiteral("ArgumentError"), 2015);
        if (other->image->width() != bd->image->width())
            return Value(-3);
        if (other->image->height() != bd->image->height())
            return Value(-4);
        QImage diff(bd->image->size(), QImage::Format_ARGB32_Premultiplied);
        bool same = true;
        for (int y = 0; y < diff.height(); ++y)
            for (int x = 0; x < diff.width(); ++x) {
                const uint32_t p = argbAt(*bd->image, x, y), q = argbAt(*other->image, x, y);
                uint32_t d = 0;
                // Where RGB differs, each diff channel is (this − other) mod 256 and alpha is
                // 0xFF; for example, red 0x10 against 0x30 gives 0xE0. Where only alpha differs,
                // RGB is 0xFFFFFF and alpha holds the alpha difference. Equal pixels give 0.
                if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
                    const int shifts[3] = {16, 8, 0};
                    for (int c : shifts)
                        d |= uint32_t((int((p >> c) & 0xFF) - int((q >> c) & 0xFF)) & 0xFF) << c;
                    d |= 0xFF000000u;
                } else if ((p >> 24) != (q >> 24)) {
                    d = 0x00FFFFFFu | (uint32_t((int(p >> 24) - int(q >> 24)) & 0xFF) << 24);
                }
                if (d)
                    same = false;
                diff.setPixel(x, y, qPremultiply(d));
            }
        // Returns 0 when no pixel differs; otherwise returns the diff as a new transparent
        // BitmapData.
        if (same)
            return Value(0);
        return newBitmapData(vm, diff, true);
    }, 1);
    b.method(QStringLiteral("encode"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = data(vm, self);
        const QRect r = area(vm, a[0], *bd->image);
        if (a[1].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("compressor")});
        // The compressor is identified only by its class name. JPEGEncoderOptions gives JPEG; any
        // other class, PNGEncoderOptions and JPEGXREncoderOptions included, gives PNG.
        const QString kind = a[1].asObject() && a[1].asObject()->klass() ? a[1].asObject()->klass()->name : QString();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Opaque bitmaps are saved without alpha. For JPEG, quality is read from the options
        // object and clamped to 1–100.
        const QImage part = bd->image->copy(r).convertToFormat(bd->transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (kind == QLatin1String("JPEGEncoderOptions"))
            part.save(&buffer, "JPG", std::clamp(vm.toInt32(vm.get(a[1], QStringLiteral("quality"))), 1, 100));
        else
            part.save(&buffer, "PNG");
        // When the third argument is a ByteArray, the bytes go into it through put and that same
        // array is returned; otherwise a new ByteArray is returned.
        if (auto *ba = a[2].as<ByteArrayObject>()) {
            ba->put(vm, bytes);
            return Value(ba);
        }
        return Value(newByteArray(vm, bytes));
    }, 3);
}

namespace {

// Defines three final option classes. The PNG and JPEG constructors take their one setting, with
// fastCompression false and quality 80 by default; JPEGXR has default fields only and no
// constructor.
void installEncoders(Vm &vm)
{
    ClassBuilder png(vm, QStringLiteral("flash.display::PNGEncoderOptions"));
    png.final();
    png.var(QStringLiteral("fastCompression"), Value(false));
    png.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("fastCompression"), Value(argBool(a, 0, false)));
        return Value();
    }, 1);
    png.done();
    ClassBuilder jpg(vm, QStringLiteral("flash.display::JPEGEncoderOptions"));
    jpg.final();
    jpg.var(QStringLiteral("quality"), Value(80));
    jpg.ctor([](Vm &vm, const Value &self, Args a) {
        vm.set(self, QStringLiteral("quality"), Value(uint32_t(argInt(vm, a, 0, 80))));
        return Value();
    }, 1);
    jpg.done();
    ClassBuilder xr(vm, QStringLiteral("flash.display::JPEGXREncoderOptions"));
    xr.final();
    xr.var(QStringLiteral("quantization"), Value(20));
    xr.var(QStringLiteral("colorSpace"), Value(QStringLiteral("auto")));
    xr.var(QStringLiteral("trimFlexBits"), Value(0));
    xr.done();
}

} // namespace

// Ties installEncoders to the three option class names.
AVM2_REGISTER("flash.display::PNGEncoderOptions flash.display::JPEGEncoderOptions flash.display::JPEGXREncoderOptions", installEncoders);

} // namespace orv::flash::avm2
