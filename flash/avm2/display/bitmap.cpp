// BitmapData and Bitmap: pictures scripts make, draw into and show.
#include "flash/avm2/display/bitmap.h"

#include "flash/avm2/display/graphics.h"
#include "flash/drawing.h"

#include <QPainter>
#include <climits>
#include <cmath>

namespace orv::flash::avm2 {

namespace {

// What all pictures of the movie may take together.
constexpr qint64 kPixelBudget = qint64(512) << 20;

// One byte counter per runtime, shared through the pointer with every picture's Budget, so each
// release or deleter subtracts from the same total.
std::shared_ptr<qint64> &pixelBytes(Vm &vm)
{
    return runtimeOf(vm).pixelBytes;
}

BitmapDataObject *thisData(Vm &vm, const Value &self)
{
    return thisAs<BitmapDataObject>(vm, self, "flash.display.BitmapData");
}

// The picture, or ArgumentError 2015 once disposed of.
QImage &image(Vm &vm, const Value &self)
{
    BitmapDataObject *b = thisData(vm, self);
    if (!b->image || b->image->isNull())
        vm.throwError(QStringLiteral("ArgumentError"), 2015);
    return *b->image;
}

// The rectangle is first clipped to ±1e7 so that toAlignedRect, which rounds outward to whole
// pixels, stays within int range. For example, (0.5, 0.5, 1, 1) becomes (0, 0, 2, 2) before being
// cut to the given bounds.
QRect clampedRect(Vm &vm, const Value &r, const QRect &within)
{
    return rectFrom(vm, r).intersected(QRectF(-1e7, -1e7, 2e7, 2e7)).toAlignedRect().intersected(within);
}

// Each pixel is unpremultiplied, then every channel becomes value times multiplier plus offset,
// rounded and clamped to 0..255, and the result is premultiplied again. For example, red 200 with
// rm 0.5 and ra 10 becomes 110. The area's right and bottom edges are inclusive.
void recolour(QImage &img, const QRect &area, const ColorTransform &cx)
{
    auto ch = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = qUnpremultiply(row[x]);
            row[x] = qPremultiply(qRgba(ch(qRed(px) * cx.rm + cx.ra), ch(qGreen(px) * cx.gm + cx.ga), ch(qBlue(px) * cx.bm + cx.ba),
                                        ch(qAlpha(px) * cx.am + cx.aa)));
        }
    }
}

// An opaque picture stays opaque whatever is drawn into it.
void flatten(QImage &img)
{
    // Alpha is forced to 255 while the stored colour channels are kept as they are.
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 255)
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255);
    }
}

// Runs after draw, copyPixels and applyFilter, once their painter has ended, so an opaque picture
// never keeps alpha that a draw brought in.
void finishDrawing(BitmapDataObject *b)
{
    if (!b->transparent)
        flatten(*b->image);
}

void installBitmapData(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::BitmapData"));
    b.instances<BitmapDataObject>();
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *bd = self.as<BitmapDataObject>();
        // A missing receiver, or one that already holds pixels, is left untouched.
        if (!bd || bd->image)
            return Value();
        const bool transparent = argBool(a, 2, true);
        // A class linked to a picture of the movie starts with it.
        Runtime &rt = runtimeOf(vm);
        // When the class is linked to a movie bitmap, that picture is used and the width, height
        // and fill arguments are ignored.
        if (const uint16_t id = rt.symbolOf(bd->klass()))
            if (const Character *ch = rt.player.movie().character(id); ch && ch->kind == CharKind::Bitmap) {
                attachPixels(vm, bd, static_cast<const BitmapChar *>(ch)->image, transparent);
                return Value();
            }
        const double w = argNumber(vm, a, 0, 0), h = argNumber(vm, a, 1, 0);
        // Each side must be between 1 and 8191 and the area at most 16777215 pixels. So 4096×4096
        // (16777216) fails, while 8191×2048 passes. NaN fails every comparison and is rejected
        // too.
        if (!(w >= 1 && h >= 1 && w <= 8191 && h <= 8191 && w * h <= 16777215))
            vm.throwError(QStringLiteral("ArgumentError"), 2015);
        QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
        // The fill defaults to opaque white (0xFFFFFFFF). A refusal by attachPixels, for example
        // when the movie's 512 MiB pixel budget is exhausted, also reports 2015.
        img.fill(argbColour(argNumber(vm, a, 3, double(0xFFFFFFFFu)), transparent));
        if (!attachPixels(vm, bd, std::move(img), transparent))
            vm.throwError(QStringLiteral("ArgumentError"), 2015);
        return Value();
    }, 4);
    b.getter(QStringLiteral("width"), [](Vm &vm, const Value &self, Args) { return Value(image(vm, self).width()); });
    b.getter(QStringLiteral("height"), [](Vm &vm, const Value &self, Args) { return Value(image(vm, self).height()); });
    b.getter(QStringLiteral("transparent"), [](Vm &vm, const Value &self, Args) {
        // The image is read only so that a disposed picture throws.
        image(vm, self);
        return Value(thisData(vm, self)->transparent);
    });
    b.getter(QStringLiteral("rect"), [](Vm &vm, const Value &self, Args) { return makeRectangle(vm, QRectF(image(vm, self).rect())); });
    // Coordinates are truncated, so 2.7 reads pixel 2. NaN and out-of-range coordinates yield
    // nothing, which both getters report as 0. pixelColor gives unpremultiplied ARGB.
    auto pixelAt = [](Vm &vm, const Value &self, Args a) -> std::optional<QRgb> {
        QImage &img = image(vm, self);
        const double x = argNumber(vm, a, 0, -1), y = argNumber(vm, a, 1, -1);
        if (!(x >= 0 && y >= 0 && x < img.width() && y < img.height()))
            return std::nullopt;
        return img.pixelColor(int(x), int(y)).rgba();
    };
    b.method(QStringLiteral("getPixel"), [pixelAt](Vm &vm, const Value &self, Args a) {
        const auto c = pixelAt(vm, self, a);
        return Value(uint32_t(c ? *c & 0xFFFFFF : 0));
    }, 2);
    b.method(QStringLiteral("getPixel32"), [pixelAt](Vm &vm, const Value &self, Args a) {
        const auto c = pixelAt(vm, self, a);
        return Value(uint32_t(c ? *c : 0));
    }, 2);
    auto setPixel = [](Vm &vm, const Value &self, Args a, bool withAlpha) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        const double x = argNumber(vm, a, 0, -1), y = argNumber(vm, a, 1, -1);
        if (!(x >= 0 && y >= 0 && x < img.width() && y < img.height()))
            return Value();
        // The colour's alpha counts only for setPixel32 on a transparent picture. setPixel instead
        // copies the alpha the pixel already has.
        QColor c = argbColour(argNumber(vm, a, 2, 0), withAlpha && bd->transparent);
        if (!withAlpha) // the pixel's alpha stays
            c.setAlpha(img.pixelColor(int(x), int(y)).alpha());
        img.setPixelColor(int(x), int(y), c);
        return Value();
    };
    b.method(QStringLiteral("setPixel"), [setPixel](Vm &vm, const Value &self, Args a) { return setPixel(vm, self, a, false); }, 3);
    b.method(QStringLiteral("setPixel32"), [setPixel](Vm &vm, const Value &self, Args a) { return setPixel(vm, self, a, true); }, 3);
    b.method(QStringLiteral("fillRect"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        if (a[0].isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("rect")});
        QPainter painter(&img);
        // Source mode replaces pixels, alpha included, instead of blending over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rectFrom(vm, a[0]).intersected(QRectF(img.rect())), argbColour(argNumber(vm, a, 1, 0), bd->transparent));
        return Value();
    }, 2);
    b.method(QStringLiteral("draw"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        const Value source = a[0];
        if (source.isNullish())
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("source")});
        const QTransform m = matrixFrom(vm, a[1]);
        // The colour transform is used only when a display object is drawn. A BitmapData source is
        // painted without it.
        const ColorTransform cx = a[2].isObject() ? colorTransformFrom(vm, a[2]) : ColorTransform();
        QPainter painter(&img);
        if (a[4].isObject())
            painter.setClipRect(rectFrom(vm, a[4]));
        if (auto *src = source.as<BitmapDataObject>()) {
            // Copied apart first: a picture may be drawn into itself.
            const QImage copy = src->image ? src->image->copy() : QImage();
            painter.setTransform(m);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, argBool(a, 5, false));
            painter.drawImage(QPointF(0, 0), copy);
        } else if (DisplayObject *d = Runtime::displayOf(source)) {
            // Display objects are measured in twips, so the 0.05 scale turns them into pixels
            // before the caller's matrix applies.
            runtimeOf(vm).player.renderObject(d, painter, QTransform::fromScale(0.05, 0.05) * m, cx, Quality::High);
        }
        // The painter must end before finishDrawing touches the same image.
        painter.end();
        finishDrawing(bd);
        return Value();
    }, 6);
    b.method(QStringLiteral("copyPixels"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        // A missing source, rectangle or point makes the call do nothing. Only arguments 0, 1, 2
        // and 5 are read.
        if (!src || !src->image || !a[1].isObject() || !a[2].isObject())
            return Value();
        const QRect from = clampedRect(vm, a[1], src->image->rect());
        const QPointF to = pointFrom(vm, a[2]);
        if (from.isEmpty() || !std::isfinite(to.x()) || !std::isfinite(to.y()))
            return Value();
        const QImage part = src->image->copy(from);
        QPainter painter(&img);
        // Argument 5 chooses blending over the destination. Without it, copied pixels replace the
        // destination's, alpha included.
        painter.setCompositionMode(argBool(a, 5, false) ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
        // The destination is clamped to ±1e6 and floored, so (3.7, -0.2) lands at (3, -1).
        painter.drawImage(QPointF(std::floor(std::clamp(to.x(), -1e6, 1e6)), std::floor(std::clamp(to.y(), -1e6, 1e6))), part);
        painter.end();
        finishDrawing(bd);
        return Value();
    }, 6);
    b.method(QStringLiteral("clone"), [](Vm &vm, const Value &self, Args) {
        BitmapDataObject *bd = thisData(vm, self);
        // The copy is charged to the pixel budget and comes back as null when the budget refuses
        // it.
        return newBitmapData(vm, image(vm, self).copy(), bd->transparent);
    });
    b.method(QStringLiteral("dispose"), [](Vm &vm, const Value &self, Args) {
        thisData(vm, self)->release();
        return Value();
    });
    b.method(QStringLiteral("colorTransform"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        if (!a[0].isObject() || !a[1].isObject())
            return Value();
        const QRect area = clampedRect(vm, a[0], img.rect());
        ColorTransform cx = colorTransformFrom(vm, a[1]);
        // An opaque picture keeps its alpha whatever the transform says.
        if (!bd->transparent) {
            cx.am = 1;
            cx.aa = 0;
        }
        recolour(img, area, cx);
        return Value();
    }, 2);
    b.method(QStringLiteral("scroll"), [](Vm &vm, const Value &self, Args a) {
        QImage &img = image(vm, self);
        const double dx = argNumber(vm, a, 0, 0), dy = argNumber(vm, a, 1, 0);
        // A shift as large as the picture in either direction does nothing. Otherwise the copy is
        // painted at the truncated offset, and the strip it uncovers keeps its old pixels. For
        // example, dx 3 on a width of 10 moves columns 0..6 to 3..9 and leaves 0..2 as they were.
        if (std::fabs(dx) >= img.width() || std::fabs(dy) >= img.height())
            return Value();
        const QImage copy = img.copy();
        QPainter painter(&img);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(std::trunc(dx), std::trunc(dy)), copy);
        return Value();
    }, 2);
    b.method(QStringLiteral("applyFilter"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        auto *src = a[0].as<BitmapDataObject>();
        if (!src || !src->image || !a[1].isObject() || !a[3].isObject())
            return Value();
        const QRect from = clampedRect(vm, a[1], src->image->rect());
        const QPointF to = a[2].isObject() ? pointFrom(vm, a[2]) : QPointF();
        if (from.isEmpty() || !std::isfinite(to.x()) || !std::isfinite(to.y()))
            return Value();
        QImage part = src->image->copy(from);
        // The single filter is wrapped in a one-element array because filtersFrom reads a list.
        filterPicture(part, filtersFrom(vm, Value(vm.newArray({a[3]}))));
        QPainter painter(&img);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(std::floor(std::clamp(to.x(), -1e6, 1e6)), std::floor(std::clamp(to.y(), -1e6, 1e6))), part);
        painter.end();
        finishDrawing(bd);
        return Value();
    }, 4);
    b.method(QStringLiteral("hitTest"), [](Vm &vm, const Value &self, Args a) {
        QImage &img = image(vm, self);
        if (!a[0].isObject() || !a[2].isObject())
            return Value(false);
        const QPointF origin = pointFrom(vm, a[0]);
        // Argument 1 is this picture's alpha threshold and argument 4 the other's. Both are
        // clamped to 0..255, and solid treats any threshold below 1 as 1, so a fully clear pixel
        // never hits.
        const int threshold = int(std::clamp(argNumber(vm, a, 1, 1), 0.0, 255.0));
        const QRect own = img.rect().translated(int(std::floor(std::clamp(origin.x(), -1e7, 1e7))), int(std::floor(std::clamp(origin.y(), -1e7, 1e7))));
        auto solid = [&](const QImage &im, int x, int y, int limit) {
            return x >= 0 && y >= 0 && x < im.width() && y < im.height() && qAlpha(im.pixel(x, y)) >= std::max(limit, 1);
        };
        const Value second = a[2];
        // A Bitmap display object is tested through the BitmapData stored in its state.
        auto *other = second.as<BitmapDataObject>();
        if (!other)
            if (auto *node = second.as<DisplayNode>())
                other = node->state.count(QStringLiteral("bitmapData")) ? node->state[QStringLiteral("bitmapData")].as<BitmapDataObject>() : nullptr;
        // Two pictures are placed at their own points, and only their overlap is scanned, for a
        // pixel solid in both.
        if (other && other->image) {
            const QPointF at = a[3].isObject() ? pointFrom(vm, a[3]) : QPointF();
            const QRect theirs = other->image->rect().translated(int(std::floor(std::clamp(at.x(), -1e7, 1e7))), int(std::floor(std::clamp(at.y(), -1e7, 1e7))));
            const QRect both = own.intersected(theirs);
            const int limit = int(std::clamp(argNumber(vm, a, 4, 1), 0.0, 255.0));
            for (int y = both.top(); y <= both.bottom(); ++y)
                for (int x = both.left(); x <= both.right(); ++x)
                    if (solid(img, x - own.x(), y - own.y(), threshold) && solid(*other->image, x - theirs.x(), y - theirs.y(), limit))
                        return Value(true);
            return Value(false);
        }
        // A Rectangle is treated as an area in the same space as the origin point. Any solid pixel
        // of this picture inside it is a hit.
        if (second.asObject()->klass() && second.asObject()->klass()->name == QLatin1String("Rectangle")) {
            const QRect area = clampedRect(vm, second, own);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (solid(img, x - own.x(), y - own.y(), threshold))
                        return Value(true);
            return Value(false);
        }
        // Anything else is read as a point. For example, origin (10, 10) and point (12, 15) test
        // pixel (2, 5).
        const QPointF pt = pointFrom(vm, second) - QPointF(own.topLeft());
        return Value(solid(img, int(std::floor(std::clamp(pt.x(), -1e7, 1e7))), int(std::floor(std::clamp(pt.y(), -1e7, 1e7))), threshold));
    }, 5);
    b.method(QStringLiteral("noise"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        // The seed is scrambled and given +1, so seed 0 starts from state 1. A xorshift state of 0
        // would stay 0 forever. The same seed always gives the same noise.
        uint32_t state = uint32_t(argInt(vm, a, 0, 0)) * 2654435761u + 1;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        const int low = int(std::clamp(argNumber(vm, a, 1, 0), 0.0, 255.0)), high = int(std::clamp(argNumber(vm, a, 2, 255), 0.0, 255.0));
        // Bits 1, 2, 4 and 8 select the red, green, blue and alpha channels. Alpha noise applies
        // only to transparent pictures, and opaque pictures get alpha 255.
        const int channels = argInt(vm, a, 3, 7) & 15;
        const bool grey = argBool(a, 4, false);
        // If high is below low, the span is 1 and every level equals low. With low 10 and high 20,
        // the levels run from 10 to 20.
        const int span = std::max(0, high - low) + 1;
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                auto level = [&] { return low + int(next() % uint32_t(span)); };
                int r = 0, g = 0, bl = 0, al = 255;
                if (grey) {
                    r = g = bl = level();
                } else {
                    r = channels & 1 ? level() : 0;
                    g = channels & 2 ? level() : 0;
                    bl = channels & 4 ? level() : 0;
                }
                if (channels & 8 && bd->transparent)
                    al = level();
                row[x] = qPremultiply(qRgba(r, g, bl, al));
            }
        }
        return Value();
    }, 5);
    b.method(QStringLiteral("floodFill"), [](Vm &vm, const Value &self, Args a) {
        BitmapDataObject *bd = thisData(vm, self);
        QImage &img = image(vm, self);
        const double x0 = argNumber(vm, a, 0, -1), y0 = argNumber(vm, a, 1, -1);
        if (!(x0 >= 0 && y0 >= 0 && x0 < img.width() && y0 < img.height()))
            return Value();
        const QRgb from = img.pixel(int(x0), int(y0));
        const QRgb to = qPremultiply(argbColour(argNumber(vm, a, 2, 0), bd->transparent).rgba());
        // Filling with the colour already there would leave filled pixels still matching, so the
        // loop would never end. Pixels compare as stored, premultiplied.
        if (from == to)
            return Value();
        // Row by row: each run filled whole, the runs above and below it
        // waiting as one seed each.
        auto at = [&img](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(img.scanLine(y))[x]; };
        std::vector<QPoint> todo{QPoint(int(x0), int(y0))};
        while (!todo.empty()) {
            const QPoint q = todo.back();
            todo.pop_back();
            if (at(q.x(), q.y()) != from)
                continue;
            int left = q.x(), right = q.x();
            while (left > 0 && at(left - 1, q.y()) == from)
                --left;
            while (right + 1 < img.width() && at(right + 1, q.y()) == from)
                ++right;
            for (int x = left; x <= right; ++x)
                at(x, q.y()) = to;
            // In the rows above and below, each stretch of matching pixels under the filled run
            // gets one seed. The seed is at the run's left end, or at the stretch's first pixel.
            for (const int y : {q.y() - 1, q.y() + 1}) {
                if (y < 0 || y >= img.height())
                    continue;
                for (int x = left; x <= right; ++x)
                    if (at(x, y) == from && (x == left || at(x - 1, y) != from))
                        todo.emplace_back(x, y);
            }
        }
        return Value();
    }, 3);
    b.method(QStringLiteral("getColorBoundsRect"), [](Vm &vm, const Value &self, Args a) {
        QImage &img = image(vm, self);
        // Pixels are compared as unpremultiplied ARGB under the mask. With find true the bounds
        // cover matching pixels, with find false they cover non-matching ones, and no pixels gives
        // an empty rectangle. For example, mask and colour 0xFF000000 with find true give the
        // bounds of the fully opaque pixels.
        const uint32_t mask = vm.toUint32(a[0]), colour = vm.toUint32(a[1]);
        const bool find = argBool(a, 2, true);
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const uint32_t px = img.pixelColor(x, y).rgba();
                if (((px & mask) == (colour & mask)) == find) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        return makeRectangle(vm, right < 0 ? QRectF() : QRectF(left, top, right - left + 1, bottom - top + 1));
    }, 3);
    for (const char *n : {"lock", "unlock"})
        b.method(QLatin1String(n), [](Vm &vm, const Value &self, Args) {
            // Only the receiver is checked.
            thisData(vm, self);
            return Value();
        });
    installBitmapDataOps(b);
    b.done();
}

void installBitmap(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Bitmap"), QStringLiteral("flash.display::DisplayObject"));
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *n = self.as<DisplayNode>();
        if (!n)
            return Value();
        Runtime &rt = runtimeOf(vm);
        // A Bitmap built by a script gets a clip here so that showPixels has something to draw
        // into.
        if (!n->display)
            rt.newClip(n);
        Value data = a[0];
        // A picture of the movie linked to this class.
        if (!data.as<BitmapDataObject>()) {
            data = Value::null();
            if (const uint16_t id = rt.symbolOf(n->klass()))
                if (const Character *ch = rt.player.movie().character(id); ch && ch->kind == CharKind::Bitmap)
                    data = newBitmapData(vm, static_cast<const BitmapChar *>(ch)->image, true);
        }
        n->state[QStringLiteral("bitmapData")] = data;
        n->state[QStringLiteral("smoothing")] = Value(argBool(a, 2, false));
        n->state[QStringLiteral("pixelSnapping")] = Value(argString(vm, a, 1, QStringLiteral("auto")));
        showPixels(n);
        return Value();
    }, 3);
    // Each key gets its own getter and setter through the captured name. A missing key reads as
    // null. Smoothing is stored as a Boolean and the others as given, and every set redraws the
    // clip.
    for (const char *k : {"bitmapData", "smoothing", "pixelSnapping"}) {
        const QString key = QLatin1String(k);
        b.property(key, [key](Vm &vm, const Value &self, Args) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.Bitmap");
            auto it = n->state.find(key);
            return it == n->state.end() ? Value::null() : it->second;
        }, [key](Vm &vm, const Value &self, Args a) {
            auto *n = thisAs<DisplayNode>(vm, self, "flash.display.Bitmap");
            n->state[key] = key == QLatin1String("smoothing") ? Value(toBoolean(a[0])) : a[0];
            showPixels(n);
            return Value();
        });
    }
    b.done();
}

} // namespace

// The image is emptied in place, so every fill sharing it stops drawing. std::exchange zeroes the
// recorded bytes, so whichever of this and the image's deleter runs second subtracts nothing.
void BitmapDataObject::release()
{
    if (image)
        *image = QImage();
    if (counted)
        *counted->total -= std::exchange(counted->bytes, 0);
}

bool attachPixels(Vm &vm, BitmapDataObject *o, QImage image, bool transparent)
{
    // These are the same limits as the constructor, applied here to any image a caller brings.
    if (image.isNull() || image.width() > 8191 || image.height() > 8191 || qint64(image.width()) * image.height() > 16777215)
        return false;
    // The cost is 4 bytes per pixel. For example, 1000×1000 costs 4000000 bytes against the
    // 536870912-byte budget.
    const qint64 bytes = qint64(image.width()) * image.height() * 4;
    std::shared_ptr<qint64> total = pixelBytes(vm);
    if (*total + bytes > kPixelBudget)
        return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    o->counted = std::make_shared<BitmapDataObject::Budget>(BitmapDataObject::Budget{total, bytes});
    // The deleter holds the Budget, so the bytes are returned when the last holder of the image
    // lets go, even after this object has gone.
    o->image = std::shared_ptr<QImage>(new QImage(std::move(image)), [counted = o->counted](QImage *img) {
        *counted->total -= std::exchange(counted->bytes, 0);
        delete img;
    });
    o->transparent = transparent;
    *total += bytes;
    return true;
}

Value newBitmapData(Vm &vm, QImage image, bool transparent)
{
    Ref<Object> o = vm.allocate(vm.classByName(QStringLiteral("flash.display::BitmapData")));
    auto *bd = static_cast<BitmapDataObject *>(o.get());
    if (!attachPixels(vm, bd, std::move(image), transparent))
        return Value::null();
    return Value(o);
}

void showPixels(DisplayNode *n)
{
    Clip *c = n->display ? n->display->asClip() : nullptr;
    if (!c)
        return;
    // The drawing is always replaced, so a null or disposed bitmapData leaves the clip empty.
    c->drawing = std::make_shared<Drawing>();
    auto it = n->state.find(QStringLiteral("bitmapData"));
    auto *bd = it == n->state.end() ? nullptr : it->second.as<BitmapDataObject>();
    if (!bd || !bd->image || bd->image->isNull())
        return;
    FillStyle f;
    auto sm = n->state.find(QStringLiteral("smoothing"));
    f.type = sm != n->state.end() && toBoolean(sm->second) ? FillStyle::BitmapClip : FillStyle::BitmapClipHard;
    f.image = bd->image;
    // Clip drawings are in twips, so the picture is scaled by 20. A 100-pixel width becomes 2000
    // twips.
    f.matrix = QTransform::fromScale(20, 20);
    QPainterPath area;
    area.addRect(QRectF(0, 0, bd->image->width() * 20.0, bd->image->height() * 20.0));
    c->drawing->beginFill(f);
    c->drawing->addFigure(area);
    c->drawing->endFill();
}

std::optional<FillStyle> bitmapFillFrom(Vm &vm, Args a)
{
    auto *bd = a[0].as<BitmapDataObject>();
    if (!bd || !bd->image || bd->image->isNull())
        return std::nullopt;
    // Repeat defaults to true when argument 2 is missing or undefined. Smoothing defaults to
    // false.
    const bool repeat = !a.has(2) || a[2].isUndefined() || toBoolean(a[2]);
    const bool smooth = argBool(a, 3, false);
    FillStyle f;
    f.type = repeat ? (smooth ? FillStyle::BitmapRepeat : FillStyle::BitmapRepeatHard) : (smooth ? FillStyle::BitmapClip : FillStyle::BitmapClipHard);
    f.image = bd->image;
    // The caller's matrix acts on pixel coordinates first, and the result is then scaled to twips.
    f.matrix = matrixFrom(vm, a[1]) * QTransform::fromScale(20, 20);
    return f;
}

AVM2_REGISTER("flash.display::BitmapData", installBitmapData);
AVM2_REGISTER("flash.display::Bitmap", installBitmap);

} // namespace orv::flash::avm2
