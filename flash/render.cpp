// Drawing the display list with QPainter.
#include "flash/drawing.h"
#include "flash/filters.h"
#include "flash/player.h"
#include "flash/renderkeys.h"
#include "flash/video.h"

#include <QFontDatabase>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>
#include <QThread>
#include <QThreadPool>
#include <array>
#include <bit>
#include <cstring>
#include <latch>

namespace orv::flash {

class Renderer {
public:
    Renderer(Player &p, QPainter &painter, Quality q) : player_(p), p_(painter), quality_(q) {}

    void drawClip(Clip *c, const QTransform &world, const ColorTransform &cx);
    void setRootView(const QTransform &v) { rootView_ = v; }
    // Only what meets this region (device pixels) is drawn; empty: all.
    void setCull(const QRegion &r) { cull_ = r; }
    void drawAlone(DisplayObject *o, const QTransform &world, const ColorTransform &cx) { drawContent(o, world, cx); }

private:
    void drawObject(DisplayObject *o, const QTransform &world, const ColorTransform &cx);
    // Draws o as if its blend mode were normal, with its colour transform
    // already combined into `own`.
    void drawObject(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &parentCx,
                    const ColorTransform &own, double groupAlpha);
    void drawContent(DisplayObject *o, const QTransform &world, const ColorTransform &cx);
    bool inLayer_ = false;
    bool keepPictures_ = true; // off while drawing a picture to keep
    QTransform rootView_; // the view of the stage, for masks set by scripts
    QRegion cull_;
    bool culled(const QRectF &device) const { return !cull_.isEmpty() && !cull_.intersects(device.toAlignedRect()); }
    double viewScale() const { return std::sqrt(std::fabs(rootView_.determinant())); }
    DisplayObject *filtering_ = nullptr; // drawn without its filters (they come after)
    // identity: when not 0, names what the paths show for the movie's
    // life (a shape character, a morph at one ratio), so their line
    // outlines are kept.
    void drawShape(const ShapeData &data, const BuiltShape &built, const QTransform &world, const ColorTransform &cx,
                   quint64 identity = 0);
    void drawText(const TextChar *t, const QTransform &world, const ColorTransform &cx);
    void drawEditText(DisplayObject *o, const EditTextChar *t, const QTransform &world, const ColorTransform &cx);
    bool drawEmbeddedText(const EditTextChar *t, const QString &text, const QTransform &world, const ColorTransform &cx);
    QBrush brushFor(const FillStyle &f, const ColorTransform &cx, const QTransform &world);
    const QImage *bitmap(uint16_t id, const ColorTransform &cx);
    const QImage *fillBitmap(const FillStyle &f, const ColorTransform &cx);
    QPainterPath clipPathOf(DisplayObject *o, const QTransform &world);
    const BuiltShape *morph(DisplayObject *o, const ShapeData **data);
    // Draws a shape, morph or text from the picture kept of it while it
    // looks the same; false when it is to be drawn as usual.
    bool drawKept(DisplayObject *o, const QTransform &world, const ColorTransform &cx);
    bool drawMoving(DisplayObject *o, const QRectF &localBounds, const QTransform &world, const ColorTransform &cx,
                    RenderCache &kept);
    // Draws o into a picture of `area` (device pixels) with this renderer's settings.
    QImage drawApart(DisplayObject *o, const QRect &area, const QTransform &parentWorld, const ColorTransform &parentCx,
                     bool filtering, bool layer = false, const ColorTransform *own = nullptr, double groupAlpha = 1);
    QRectF deviceRect() const { return QRectF(0, 0, p_.device()->width(), p_.device()->height()); }

    Player &player_;
    // The movie of the object being drawn: bitmaps and fonts by its ids.
    const Movie *movie_ = &player_.movie();
    QPainter &p_;
    Quality quality_;
};

namespace {

// The parent's transform moved so that an object drawn through it has its
// origin on a whole device pixel.
QTransform snappedParent(const QTransform &parentWorld, const QTransform &world)
{
    const double dx = std::round(world.dx()) - world.dx(), dy = std::round(world.dy()) - world.dy();
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return parentWorld;
    return parentWorld * QTransform::fromTranslate(dx, dy);
}

bool hasFiltersInside(DisplayObject *o)
{
    if (!o->filters.empty())
        return true;
    if (Clip *c = o->asClip())
        for (auto &[depth, ch] : c->children)
            if (!ch->removed && hasFiltersInside(ch.get()))
                return true;
    return false;
}

// The pixel bounds of a picture of `bounds`, or nothing when such a picture
// would be too large to keep or mostly off the device.
std::optional<QRect> keepableArea(const QRectF &bounds, const QRectF &device, double maxPixels)
{
    if (bounds.isEmpty() || !bounds.intersects(device))
        return std::nullopt;
    const QRectF seen = bounds.intersected(device);
    const double all = bounds.width() * bounds.height();
    if (all > maxPixels || all > 4 * seen.width() * seen.height() + 65536)
        return std::nullopt;
    return bounds.toAlignedRect();
}

// One blend mode on premultiplied channels in 0..1: the colour the object
// (s, sa) and what lies beneath (d, da) give where both are.
float blendChannel(int mode, float s, float sa, float d, float da)
{
    const float both = sa * da;
    switch (mode) {
    case 3: return s * d;                                             // multiply
    case 4: return s * da + d * sa - s * d;                           // screen
    case 5: return std::max(s * da, d * sa);                          // lighten
    case 6: return std::min(s * da, d * sa);                          // darken
    case 7: return std::abs(s * da - d * sa);                         // difference
    case 8: return std::min(both, s * da + d * sa);                   // add
    case 9: return std::max(0.0f, d * sa - s * da);                   // subtract
    case 10: return sa * (da - d);                                    // invert
    case 13: return 2 * d <= da ? 2 * s * d : both - 2 * (da - d) * (sa - s); // overlay
    case 14: return 2 * s <= sa ? 2 * s * d : both - 2 * (da - d) * (sa - s); // hard light
    default: return s * da;                                           // normal
    }
}

// `layer` laid onto `below` (both premultiplied, the same size) with a blend
// mode, into a picture that replaces what was below.
QImage blendOnto(const QImage &below, const QImage &layer, int mode)
{
    QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        const QRgb *dst = reinterpret_cast<const QRgb *>(below.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb sp = src[x], dp = dst[x];
            if (qAlpha(sp) == 0) {
                o[x] = dp;
                continue;
            }
            const float sa = qAlpha(sp) / 255.0f, da = qAlpha(dp) / 255.0f;
            auto ch = [&](int s8, int d8) {
                const float s = s8 / 255.0f, d = d8 / 255.0f;
                const float v = s * (1 - da) + d * (1 - sa) + blendChannel(mode, s, sa, d, da);
                return std::clamp(int(std::lround(v * 255)), 0, 255);
            };
            const int a = std::clamp(int(std::lround((sa + da - sa * da) * 255)), 0, 255);
            o[x] = qRgba(std::min(ch(qRed(sp), qRed(dp)), a), std::min(ch(qGreen(sp), qGreen(dp)), a),
                         std::min(ch(qBlue(sp), qBlue(dp)), a), a);
        }
    }
    return out;
}

// The colour ramp the player samples a gradient from: 256 entries, each
// between the two stops around it, the ends padded with the outer stops,
// mixed in linear light when the gradient asks for it.
std::array<QRgb, 256> gradientRamp(const FillStyle &f, const ColorTransform &cx)
{
    std::array<QRgb, 256> out{};
    const QGradientStops &st = f.stops;
    if (st.isEmpty())
        return out;
    std::vector<int> ratio(size_t(st.size()));
    for (qsizetype i = 0; i < st.size(); ++i)
        ratio[size_t(i)] = std::clamp(int(std::lround(st[i].first * 255)), 0, 255);
    // Ratios must rise: a stop at or below the one before takes the next
    // entry, so every stop of a run at one ratio shows (up to the end).
    for (size_t i = 1; i < ratio.size(); ++i)
        ratio[i] = std::min(255, std::max(ratio[i], ratio[i - 1] + 1));
    const bool linearLight = f.interpolation == 1;
    static const std::array<float, 256> toLinear = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    auto toSrgb = [](double c) {
        c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        return std::clamp(int(std::lround(c * 255)), 0, 255);
    };
    auto mix = [&](const QColor &a, const QColor &b, double t) {
        if (!linearLight)
            return lerp(a, b, t);
        auto ch = [&](int x, int y) { return toSrgb(toLinear[size_t(x)] * (1 - t) + toLinear[size_t(y)] * t); };
        return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                      int(std::lround(a.alpha() + (b.alpha() - a.alpha()) * t)));
    };
    const size_t n = ratio.size();
    size_t seg = 0; // the pair (seg, seg + 1) in use
    for (int i = 0; i < 256; ++i) {
        QColor c;
        if (n == 1 || i < ratio[0]) {
            c = st[0].second;
        } else if (i > ratio[n - 1]) {
            c = st[qsizetype(n - 1)].second;
        } else {
            while (seg + 1 < n && (ratio[seg + 1] < i || ratio[seg] == ratio[seg + 1]))
                ++seg;
            if (seg + 1 >= n)
                c = st[qsizetype(n - 1)].second;
            else if (i < ratio[seg])
                c = st[qsizetype(seg)].second;
            else
                c = mix(st[qsizetype(seg)].second, st[qsizetype(seg + 1)].second,
                        double(i - ratio[seg]) / double(ratio[seg + 1] - ratio[seg]));
        }
        out[size_t(i)] = (cx.isIdentity() ? c : cx.apply(c)).rgba();
    }
    return out;
}

QBrush gradientBrush(const FillStyle &f, const std::array<QRgb, 256> &ramp)
{
    // Each entry is a band of its own, as the player looks entries up
    // rather than mixing neighbours.
    QGradientStops stops;
    stops.reserve(512);
    for (int i = 0; i < 256; ++i) {
        const QColor c = QColor::fromRgba(ramp[size_t(i)]);
        stops.append({i / 256.0, c});
        stops.append({(i + 1) / 256.0 - 1e-6, c});
    }
    const QGradient::Spread spread = f.spread == 1 ? QGradient::ReflectSpread : f.spread == 2 ? QGradient::RepeatSpread : QGradient::PadSpread;
    // Stops blend channel by channel, alpha apart, so a transparent stop
    // still lends its colour to the way there.
    if (f.type == FillStyle::Linear) {
        QLinearGradient g(-16384, 0, 16384, 0);
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        g.setStops(stops);
        g.setSpread(spread);
        return QBrush(g);
    }
    // The focal point lies on the x axis, a share of the radius from the centre.
    const double focal = f.type == FillStyle::Focal ? std::clamp(f.focal, -0.98, 0.98) : 0.0;
    QRadialGradient g(QPointF(0, 0), 16384, QPointF(focal * 16384, 0));
    g.setInterpolationMode(QGradient::ComponentInterpolation);
    g.setStops(stops);
    g.setSpread(spread);
    return QBrush(g);
}

// Whether a fill covers what is below wholly, colour transform included.
bool opaque(const FillStyle &f, const ColorTransform &cx)
{
    if (cx.am < 1 || cx.aa < 0)
        return false;
    if (f.type == FillStyle::Solid)
        return f.color.alpha() == 255;
    if (!f.isGradient())
        return false;
    return std::all_of(f.stops.begin(), f.stops.end(), [](const auto &st) { return st.second.alpha() == 255; });
}

quint64 cxKey(uint16_t id, const ColorTransform &c)
{
    quint64 h = id;
    for (double v : {c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa})
        h = h * 1000003u ^ quint64(qint64(v * 4096));
    return h;
}
// A picture seen through a colour transform.
QImage tinted(const QImage &img, const ColorTransform &cx)
{
    QImage t = img.convertToFormat(QImage::Format_ARGB32);
    // Per channel: value * multiplier + addition, in 8.8 fixed point.
    const int rm = int(cx.rm * 256), gm = int(cx.gm * 256), bm = int(cx.bm * 256), am = int(cx.am * 256);
    const int ra = int(cx.ra * 256), ga = int(cx.ga * 256), ba = int(cx.ba * 256), aa = int(cx.aa * 256);
    auto ch = [](int v) { return std::clamp(v >> 8, 0, 255); };
    for (int y = 0; y < t.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(t.scanLine(y));
        for (int x = 0; x < t.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(ch(qRed(p) * rm + ra), ch(qGreen(p) * gm + ga), ch(qBlue(p) * bm + ba), ch(qAlpha(p) * am + aa));
        }
    }
    return t.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// What the renderer keeps of one object between frames: its last picture
// and the digest of what that picture shows.
struct RenderCache {
    ~RenderCache()
    {
        drop();
        dropMoving();
    }
    void dropMoving()
    {
        if (counter)
            *counter -= moving.sizeInBytes();
        moving = QImage();
    }
    void keepMoving(QImage img, const std::shared_ptr<qint64> &bytes)
    {
        dropMoving();
        if (counter && counter != bytes)
            drop();
        counter = bytes;
        moving = std::move(img);
        *counter += moving.sizeInBytes();
    }
    void drop()
    {
        if (counter)
            *counter -= picture.sizeInBytes();
        picture = QImage();
    }
    void keep(QImage img, const std::shared_ptr<qint64> &bytes)
    {
        drop();
        if (counter && counter != bytes)
            dropMoving();
        counter = bytes;
        picture = std::move(img);
        *counter += picture.sizeInBytes();
    }
    quint64 key = 0;
    QImage picture;
    std::shared_ptr<qint64> counter;
    // While an object turns or moves from frame to frame: its picture
    // unturned at its own scale, and where that picture's origin lies.
    quint64 movingKey = 0;
    QImage moving;
    QPointF movingAt;
    // A filtered or bitmap-cached object's finished picture, apart from the
    // pictures of its own content above.
    std::unique_ptr<RenderCache> layer;
};

namespace {
// Pictures kept for all objects of one player together stay under this.
constexpr qint64 kCacheBudget = qint64(192) << 20;
// Unturned pictures shared by what they show, and the largest one shared.
constexpr qint64 kSharedBudget = qint64(64) << 20;
constexpr qint64 kSharedPicture = qint64(1) << 20;

RenderCache &cacheOf(DisplayObject *o)
{
    if (!o->renderCache)
        o->renderCache = std::make_shared<RenderCache>();
    return *o->renderCache;
}

RenderCache &layerCacheOf(DisplayObject *o)
{
    RenderCache &c = cacheOf(o);
    if (!c.layer)
        c.layer = std::make_unique<RenderCache>();
    return *c.layer;
}
} // namespace

const QImage *Renderer::bitmap(uint16_t id, const ColorTransform &cx)
{
    const Character *c = movie_->character(id);
    if (!c || c->kind != CharKind::Bitmap)
        return nullptr;
    const QImage &img = static_cast<const BitmapChar *>(c)->image;
    if (cx.isIdentity())
        return &img;
    const quint64 k = cxKey(id, cx) ^ (movie_ == &player_.movie() ? 0 : quint64(quintptr(movie_)) * 0x9E3779B97F4A7C15ull);
    auto &cache = player_.tintCache();
    auto it = cache.find(k);
    if (it != cache.end())
        return &it.value();
    if (cache.size() > 64)
        cache.clear();
    return &cache.insert(k, tinted(img, cx)).value();
}

const QImage *Renderer::fillBitmap(const FillStyle &f, const ColorTransform &cx)
{
    if (!f.image)
        return bitmap(f.bitmapId, cx);
    if (cx.isIdentity())
        return f.image.get();
    // A script's picture changes in place; its cache key follows it.
    Digest d;
    d.add(quint64(f.image->cacheKey()));
    d.add(cx);
    auto &cache = player_.tintCache();
    auto it = cache.find(d.h);
    if (it != cache.end())
        return &it.value();
    if (cache.size() > 64)
        cache.clear();
    return &cache.insert(d.h, tinted(*f.image, cx)).value();
}

QBrush Renderer::brushFor(const FillStyle &f, const ColorTransform &cx, const QTransform &)
{
    if (f.type == FillStyle::Solid)
        return QBrush(cx.apply(f.color));
    if (f.isGradient()) {
        Digest d;
        d.add(int(f.type) | int(f.spread) << 8 | int(f.interpolation) << 16);
        d.add(f.focal);
        for (const auto &st : f.stops) {
            d.add(st.first);
            d.add(quint64(st.second.rgba()));
        }
        d.add(cx);
        auto &cache = player_.gradientCache();
        auto it = cache.find(d.h);
        if (it == cache.end()) {
            if (cache.size() > 512)
                cache.clear();
            it = cache.insert(d.h, gradientBrush(f, gradientRamp(f, cx)));
        }
        QBrush b = it.value();
        b.setTransform(f.matrix);
        return b;
    }
    if (f.isBitmap()) {
        const QImage *img = fillBitmap(f, cx);
        if (!img)
            return QBrush(Qt::NoBrush);
        QBrush b(*img);
        b.setTransform(f.matrix);
        return b;
    }
    return QBrush(Qt::NoBrush);
}

void Renderer::drawShape(const ShapeData &data, const BuiltShape &built, const QTransform &world, const ColorTransform &cx,
                         quint64 identity)
{
    p_.setTransform(world);
    const double scale = std::sqrt(std::fabs(world.determinant()));
    for (size_t g = 0; g < built.groups.size() && g < data.groups.size(); ++g) {
        const StyleGroup &styles = data.groups[g];
        const BuiltGroup &paths = built.groups[g];
        const size_t fills = std::min(paths.fills.size(), styles.fills.size());
        {
            QPainter &p = p_;
            const QTransform &to = world;
            for (size_t i = 0; i < fills; ++i) {
                if (paths.fills[i].isEmpty())
                    continue;
                const FillStyle &f = styles.fills[i];
                p.setRenderHint(QPainter::SmoothPixmapTransform, quality_ == Quality::High && f.smoothed());
                if (f.isBitmap() && !f.repeats()) {
                    const QImage *img = fillBitmap(f, cx);
                    if (!img)
                        continue;
                    p.save();
                    p.setClipPath(paths.fills[i], Qt::IntersectClip);
                    p.setTransform(f.matrix * to);
                    p.drawImage(QPointF(0, 0), *img);
                    p.restore();
                    continue;
                }
                const QBrush brush = brushFor(f, cx, to);
                p.fillPath(paths.fills[i], brush);
                // Where a later fill meets this one, each edge pixel would
                // get both only in part and let what is below show through
                // (a seam). An opaque fill reaches a little under the later
                // one, whose own edge then decides the pixel.
                if (i < paths.seams.size() && !paths.seams[i].isEmpty() && p.testRenderHint(QPainter::Antialiasing) && opaque(f, cx)) {
                    QPen pen(brush, 1.0);
                    pen.setCosmetic(true);
                    p.strokePath(paths.seams[i], pen);
                }
            }
        }
        for (size_t i = 0; i < paths.lines.size() && i < styles.lines.size(); ++i) {
            if (paths.lines[i].isEmpty())
                continue;
            const LineStyle &l = styles.lines[i];
            QPen pen(l.hasFill && l.fill.type != FillStyle::Solid ? brushFor(l.fill, cx, world) : QBrush(cx.apply(l.color)), l.width);
            const Qt::PenCapStyle caps[] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap};
            const Qt::PenJoinStyle joins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
            pen.setCapStyle(caps[std::min<int>(l.startCap, 2)]);
            pen.setJoinStyle(joins[std::min<int>(l.join, 2)]);
            pen.setMiterLimit(l.miterLimit);
            if (l.noHScale || l.noVScale) {
                // Strokes that do not scale keep their stage width at any
                // zoom; one that scales along one axis only follows the
                // other's scale.
                const double view = rootView_.isIdentity() ? scale : std::sqrt(std::fabs(rootView_.determinant()));
                double w = l.width * view;
                if (!l.noVScale)
                    w = l.width * std::hypot(world.m21(), world.m22());
                else if (!l.noHScale)
                    w = l.width * std::hypot(world.m11(), world.m12());
                pen.setCosmetic(true);
                pen.setWidthF(std::max(1.0, w));
            } else if (l.width * scale < 1.0) {
                // Hairlines stay one pixel wide.
                pen.setCosmetic(true);
                pen.setWidthF(1.0);
            }
            if (!pen.isCosmetic()) {
                // The outline is made with curves as fine as a quarter pixel
                // at this zoom level (Qt's own stroking is far finer and
                // slower), then filled like any area. Shapes that stay the
                // same (a character's own, a morph at one ratio) keep it.
                const int level = std::clamp(int(std::floor(std::log2(std::max(scale, 1e-6)))), -30, 30);
                auto outlineOf = [&] {
                    QPainterPathStroker stroker(pen);
                    stroker.setCurveThreshold(0.25 / std::ldexp(1.0, level));
                    QPainterPath outline = stroker.createStroke(paths.lines[i]);
                    outline.setFillRule(Qt::WindingFill);
                    return outline;
                };
                QPainterPath made;
                const QPainterPath *outline = &made;
                if (identity) {
                    Digest d;
                    d.add(identity);
                    d.add(quint64(g) << 32 | quint64(i));
                    d.add(l.width);
                    d.add(l.miterLimit);
                    d.add(int(pen.capStyle()) | int(pen.joinStyle()) << 8 | level << 16);
                    auto &cache = player_.strokeCache();
                    auto it = cache.find(d.h);
                    if (it == cache.end()) {
                        if (cache.size() > 4096)
                            cache.clear();
                        it = cache.insert(d.h, outlineOf());
                    }
                    outline = &it.value();
                } else {
                    made = outlineOf();
                }
                p_.fillPath(*outline, pen.brush());
            } else {
                p_.strokePath(paths.lines[i], pen);
            }
        }
    }
}

const BuiltShape *Renderer::morph(DisplayObject *o, const ShapeData **data)
{
    const auto *m = static_cast<const MorphChar *>(o->character);
    if (o->builtRatio != o->ratio || !o->morphBuilt) {
        // Built once per morph and ratio, for every instance and every
        // time a looping tween comes back to it.
        auto &cache = player_.morphCache();
        const quint64 key = quint64(quintptr(m)) * 65537u ^ quint64(o->ratio);
        auto it = cache.find(key);
        if (it == cache.end() || it->morph != m || it->ratio != o->ratio) {
            if (cache.size() > 512)
                cache.clear();
            Player::BuiltMorph b{m, o->ratio, std::make_shared<ShapeData>(morphAt(m->data, o->ratio / 65535.0)), nullptr};
            b.built = std::make_shared<BuiltShape>(buildShape(*b.shape));
            it = cache.insert(key, b);
        }
        o->morphShape = it->shape;
        o->morphBuilt = it->built;
        o->builtRatio = o->ratio;
    }
    *data = o->morphShape.get();
    return o->morphBuilt.get();
}

void Renderer::drawText(const TextChar *t, const QTransform &world, const ColorTransform &cx)
{
    const QTransform tw = t->matrix * world;
    for (const TextRecord &rec : t->records) {
        const Character *fc = movie_->character(rec.fontId);
        if (!fc || fc->kind != CharKind::Font)
            continue;
        const auto *font = static_cast<const FontChar *>(fc);
        const double s = rec.height / font->unitsPerEm;
        double x = rec.x;
        const QBrush brush(cx.apply(rec.color));
        for (const auto &[idx, adv] : rec.glyphs) {
            if (idx >= 0 && size_t(idx) < font->glyphs.size()) {
                p_.setTransform(QTransform(s, 0, 0, s, x, rec.y) * tw);
                p_.fillPath(font->glyphs[size_t(idx)].path, brush);
            }
            x += adv;
        }
    }
}

namespace {
QString plainFromHtml(const QString &html)
{
    QString s = html;
    s.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("\n"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" ")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s;
}

QString deviceFamily(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("_sans"))
        return QStringLiteral("Sans");
    if (name == QLatin1String("_serif"))
        return QStringLiteral("Serif");
    if (name == QLatin1String("_typewriter"))
        return QStringLiteral("Monospace");
    return name;
}
} // namespace

bool Renderer::drawEmbeddedText(const EditTextChar *t, const QString &text, const QTransform &world, const ColorTransform &cx)
{
    // Text set in the movie's own outlines: every character needs a glyph.
    const Character *fc = movie_->character(t->fontId);
    if (!t->useOutlines || !fc || fc->kind != CharKind::Font)
        return false;
    const auto *font = static_cast<const FontChar *>(fc);
    if (font->glyphs.empty())
        return false;
    const double scale = t->height / font->unitsPerEm;
    auto glyphOf = [&](QChar ch) { return font->glyphForCode.value(ch.unicode(), -1); };
    auto advanceOf = [&](int g) {
        const Glyph &gl = font->glyphs[size_t(g)];
        const double adv = font->hasLayout && gl.advance > 0 ? gl.advance : gl.path.boundingRect().right() + font->unitsPerEm / 10;
        return adv * scale;
    };
    const double width = t->bounds.width() - 80 - t->leftMargin - t->rightMargin;
    // Lines: hard breaks, then word wrap by advance widths.
    QStringList lines;
    const QStringList paragraphs = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (!t->wordWrap) {
            lines << para;
            continue;
        }
        QString line;
        double w = 0;
        for (QChar ch : para) {
            const int g = glyphOf(ch);
            const double a = g >= 0 ? advanceOf(g) : t->height / 2;
            if (w + a > width && !line.isEmpty()) {
                const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
                if (space > 0) {
                    lines << line.left(space);
                    line = line.mid(space + 1);
                } else {
                    lines << line;
                    line.clear();
                }
                w = 0;
                for (QChar c2 : line) {
                    const int g2 = glyphOf(c2);
                    w += g2 >= 0 ? advanceOf(g2) : t->height / 2;
                }
            }
            line += ch;
            w += a;
        }
        lines << line;
    }
    if (!t->multiline && !lines.isEmpty())
        lines = lines.mid(0, 1);
    const double ascent = font->hasLayout && font->ascent > 0 ? font->ascent * scale : t->height * 0.8;
    const double lineHeight = (font->hasLayout && font->ascent + font->descent > 0 ? (font->ascent + font->descent) * scale : t->height) + t->leading;
    const QBrush brush(cx.apply(t->color));
    p_.save();
    p_.setTransform(world);
    p_.setClipRect(t->bounds, Qt::IntersectClip);
    double y = t->bounds.top() + 40 + ascent;
    for (const QString &line : lines) {
        double lineWidth = 0;
        for (QChar ch : line) {
            const int g = glyphOf(ch);
            lineWidth += g >= 0 ? advanceOf(g) : t->height / 2;
        }
        double x = t->bounds.left() + 40 + t->leftMargin;
        if (t->align == 1)
            x = t->bounds.right() - 40 - t->rightMargin - lineWidth;
        else if (t->align == 2)
            x += (width - lineWidth) / 2;
        for (QChar ch : line) {
            const int g = glyphOf(ch);
            if (g >= 0) {
                p_.setTransform(QTransform(scale, 0, 0, scale, x, y) * world);
                p_.fillPath(font->glyphs[size_t(g)].path, brush);
                x += advanceOf(g);
            } else {
                x += t->height / 2;
            }
        }
        y += lineHeight;
    }
    p_.restore();
    return true;
}

void Renderer::drawEditText(DisplayObject *o, const EditTextChar *t, const QTransform &world, const ColorTransform &cx)
{
    QString text = player_.interpreter().fieldText(o);
    if (t->html)
        text = plainFromHtml(text);
    if (t->password)
        text = QString(text.size(), QLatin1Char('*'));
    p_.setTransform(world);
    if (t->border) {
        p_.setPen(QPen(cx.apply(Qt::black), 0));
        p_.setBrush(cx.apply(Qt::white));
        p_.drawRect(t->bounds);
    }
    if (text.isEmpty())
        return;
    if (drawEmbeddedText(t, text, world, cx))
        return;
    QString family;
    bool bold = false, italic = false;
    if (const Character *fc = movie_->character(t->fontId); fc && fc->kind == CharKind::Font) {
        const auto *f = static_cast<const FontChar *>(fc);
        family = deviceFamily(f->name);
        bold = f->bold;
        italic = f->italic;
    } else {
        family = QStringLiteral("Sans");
    }
    if (!t->deviceFont.isEmpty())
        family = deviceFamily(t->deviceFont);
    if (t->bold >= 0)
        bold = t->bold;
    if (t->italic >= 0)
        italic = t->italic;
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    // Chinese text falls back to a CJK font through fontconfig.
    font.setFamilies({family, QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans")});
    font.setPixelSize(std::max(1, int(std::lround(t->height))));
    font.setBold(bold);
    font.setItalic(italic);
    p_.setFont(font);
    p_.setPen(cx.apply(t->color));
    const QRectF box = t->bounds.adjusted(40 + t->leftMargin, 40, -40 - t->rightMargin, 0);
    int flags = Qt::AlignTop;
    flags |= t->align == 1 ? Qt::AlignRight : t->align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (t->wordWrap)
        flags |= Qt::TextWordWrap;
    p_.save();
    p_.setClipRect(t->bounds, Qt::IntersectClip);
    p_.drawText(box, flags, t->multiline ? text : text.section(QLatin1Char('\n'), 0, 0).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    p_.restore();
}

QPainterPath Renderer::clipPathOf(DisplayObject *o, const QTransform &world)
{
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    if (!o->scrollRect.isEmpty()) {
        // Inside a mask the player shifts content by the rectangle's corner
        // but does not cut it to the rectangle.
        const QRectF sr = o->scrollRect;
        o->scrollRect = QRectF();
        QPainterPath content = clipPathOf(o, o->matrix.inverted() * QTransform::fromTranslate(-sr.x(), -sr.y()) * o->matrix * world);
        o->scrollRect = sr;
        return content;
    }
    const QTransform w = o->matrix * world;
    if (!o->character && !o->asClip())
        return out;
    const CharKind k = o->kind();
    if (k == CharKind::Shape) {
        const auto *s = static_cast<const ShapeChar *>(o->character);
        for (const auto &g : s->built.groups)
            for (const auto &p : g.fills)
                out.addPath(w.map(p));
    } else if (k == CharKind::Morph) {
        const ShapeData *d = nullptr;
        const BuiltShape *b = morph(o, &d);
        for (const auto &g : b->groups)
            for (const auto &p : g.fills)
                out.addPath(w.map(p));
    } else if (k == CharKind::Text) {
        const auto *t = static_cast<const TextChar *>(o->character);
        out.addRect(QRectF(0, 0, 0, 0));
        out.addPath((t->matrix * w).map([&] {
            QPainterPath pp;
            pp.addRect(t->bounds);
            return pp;
        }()));
    } else if (Clip *c = o->asClip()) {
        if (c->drawing)
            for (const auto &g : c->drawing->built().groups)
                for (const auto &p : g.fills)
                    out.addPath(w.map(p));
        for (auto &[d, ch] : c->children)
            if (!ch->removed)
                out.addPath(clipPathOf(ch.get(), w));
    }
    return out;
}

void Renderer::drawObject(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &parentCx)
{
    if (!o->visible || o->removed || o->maskUsers > 0)
        return;
    QTransform world = o->matrix * parentWorld;
    const ColorTransform cx = parentCx.after(o->cxform);
    if ((!o->filters.empty() || o->cacheAsBitmap) && o != filtering_) {
        // Drawn apart around its bounds, filtered, then laid down. Filtered
        // objects are cached as bitmaps, like those that ask to be, which
        // the player lays on whole pixels: the origin is snapped to the
        // nearest one. The picture is kept while the object, its filters
        // and its place (but for whole pixels) stay the same.
        const QTransform snapped = snappedParent(parentWorld, world);
        world = o->matrix * snapped;
        const QRectF bounds = player_.boundsIn(o, world);
        const double scale = std::sqrt(std::fabs(rootView_.determinant())) * 20;
        double grow = 2;
        for (const Filter &f : o->filters)
            grow = std::max(grow, (std::max(f.blurX, f.blurY) * std::clamp(f.passes, 1, 3) + f.distance) * scale + 2);
        const QRectF full = bounds.adjusted(-grow, -grow, grow, grow);
        const QRectF dev = full.intersected(deviceRect());
        if (dev.isEmpty() || dev.width() * dev.height() > 16e6 || culled(dev))
            return;
        const std::optional<QRect> whole = keepableArea(full, deviceRect(), 4e6);
        const QRect area = whole ? *whole : dev.toAlignedRect();
        quint64 key = 0;
        if (Digest d; whole && p_.compositionMode() == QPainter::CompositionMode_SourceOver && digestTree(o, d, false)) {
            // The object's own place counts only as where it lies in the
            // picture, so moving it by whole pixels keeps the picture.
            for (double v : {world.m11(), world.m12(), world.m21(), world.m22()})
                d.add(v);
            d.add(quint64(std::llround(world.dx() - area.x())) << 32 ^ quint64(std::llround(world.dy() - area.y())));
            d.add(parentCx);
            d.add(scale);
            // Only antialiasing counts: the other hints are whatever the
            // last fill left, and the layer's drawing sets its own.
            d.add(int(quality_) | int(p_.testRenderHint(QPainter::Antialiasing)) << 4);
            d.add(quint64(area.width()) << 32 | quint64(area.height()));
            key = d.h | 1;
        }
        RenderCache *kept = key ? &layerCacheOf(o) : nullptr;
        QImage layer;
        if (kept && kept->key == key && !kept->picture.isNull()) {
            layer = kept->picture;
        } else {
            layer = drawApart(o, area, snapped, parentCx, true);
            applyFilters(layer, o->filters, scale);
            if (kept) {
                kept->key = key;
                if (*player_.renderCacheBytes() + layer.sizeInBytes() <= kCacheBudget)
                    kept->keep(layer, player_.renderCacheBytes());
                else
                    kept->drop();
            } else if (o->renderCache && o->renderCache->layer) {
                o->renderCache->layer->drop();
                o->renderCache->layer->key = 0;
            }
        }
        p_.save();
        p_.resetTransform();
        p_.drawImage(area.topLeft(), layer);
        p_.restore();
        return;
    }
    DisplayObject *mask = o->maskObject ? o->maskObject->display : o->scriptMask;
    if ((mask && !mask->removed) || !o->scrollRect.isEmpty()) {
        // A script mask or a scroll rectangle: clip, then draw as usual.
        p_.save();
        p_.setTransform(QTransform()); // clip paths below are in device pixels
        if (mask && !mask->removed)
            p_.setClipPath(clipPathOf(mask, mask->parent ? mask->parent->worldTransform() * rootView_ : rootView_), Qt::IntersectClip);
        if (!o->scrollRect.isEmpty()) {
            p_.setTransform(world);
            p_.setClipRect(QRectF(0, 0, o->scrollRect.width(), o->scrollRect.height()), Qt::IntersectClip);
            world = QTransform::fromTranslate(-o->scrollRect.x(), -o->scrollRect.y()) * world;
        }
        const avm1::ObjectPtr keepMask = o->maskObject;
        DisplayObject *keepScriptMask = o->scriptMask;
        const QRectF keepScroll = o->scrollRect;
        o->maskObject = nullptr;
        o->scriptMask = nullptr;
        o->scrollRect = QRectF();
        drawObject(o, o->matrix.inverted() * world, parentCx);
        o->maskObject = keepMask;
        o->scriptMask = keepScriptMask;
        o->scrollRect = keepScroll;
        p_.restore();
        return;
    }
    if (cx.am <= 0 && cx.aa <= 0)
        return;
    if (o->opaqueBackground.isValid()) {
        const QRectF b = player_.boundsIn(o, QTransform());
        if (!b.isEmpty()) {
            p_.setTransform(world);
            p_.fillRect(b, cx.apply(o->opaqueBackground));
        }
    }
    if ((o->blendMode == 11 || o->blendMode == 12) && inLayer_) {
        // Alpha and erase act on the layer beneath, where the object lies.
        p_.save();
        p_.setTransform(QTransform());
        p_.setClipPath(clipPathOf(o, parentWorld), Qt::IntersectClip);
        p_.setCompositionMode(o->blendMode == 11 ? QPainter::CompositionMode_DestinationIn : QPainter::CompositionMode_DestinationOut);
        drawObject(o, parentWorld, parentCx, cx, 1);
        p_.restore();
        return;
    }
    if (o->blendMode >= 2 && o->blendMode != 11 && o->blendMode != 12 && o->blendMode <= 14) {
        // Drawn apart around its bounds, then laid onto what is below with
        // the blend mode. Alpha and erase inside act on this picture.
        const QRectF device = deviceRect();
        const QRectF bounds = hasFiltersInside(o) ? device : player_.boundsIn(o, world).adjusted(-2, -2, 2, 2).intersected(device);
        if (bounds.isEmpty() || culled(bounds))
            return;
        const QRect area = bounds.toAlignedRect().intersected(device.toAlignedRect());
        ColorTransform inner = cx;
        double groupAlpha = 1;
        if (o->blendMode == 2) {
            // A layer takes its alpha as a whole.
            groupAlpha = std::clamp(cx.am, 0.0, 1.0);
            inner.am = 1;
        }
        QImage layer = drawApart(o, area, parentWorld, parentCx, false, true, &inner, groupAlpha);
        QPaintDevice *dev = p_.device();
        p_.save();
        p_.resetTransform();
        if (o->blendMode == 2 || dev->devType() != QInternal::Image) {
            // Without the pixels below at hand, the nearest of the painter's own modes.
            static const QPainter::CompositionMode modes[] = {
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver,
                QPainter::CompositionMode_Multiply, QPainter::CompositionMode_Screen, QPainter::CompositionMode_Lighten,
                QPainter::CompositionMode_Darken, QPainter::CompositionMode_Difference, QPainter::CompositionMode_Plus,
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Exclusion, QPainter::CompositionMode_SourceOver,
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Overlay, QPainter::CompositionMode_HardLight};
            p_.setOpacity(groupAlpha);
            p_.setCompositionMode(modes[o->blendMode]);
            p_.drawImage(area.topLeft(), layer);
        } else {
            const QImage below = static_cast<QImage *>(dev)->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The result replaces what was below, through the painter's clip.
            p_.setCompositionMode(QPainter::CompositionMode_Source);
            p_.drawImage(area.topLeft(), blendOnto(below, layer, o->blendMode));
        }
        p_.restore();
        return;
    }
    drawContent(o, world, cx);
}

void Renderer::drawObject(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &, const ColorTransform &own,
                          double)
{
    drawContent(o, o->matrix * parentWorld, own);
}

QImage Renderer::drawApart(DisplayObject *o, const QRect &area, const QTransform &parentWorld, const ColorTransform &parentCx,
                           bool filtering, bool layer, const ColorTransform *own, double groupAlpha)
{
    QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter lp(&img);
    lp.setRenderHints(p_.renderHints());
    Renderer sub(player_, lp, quality_);
    const QTransform shift = QTransform::fromTranslate(-area.x(), -area.y());
    sub.rootView_ = rootView_ * shift;
    sub.inLayer_ = layer;
    if (filtering)
        sub.filtering_ = o;
    if (own)
        sub.drawObject(o, parentWorld * shift, parentCx, *own, groupAlpha);
    else
        sub.drawObject(o, parentWorld * shift, parentCx);
    lp.end();
    return img;
}

bool Renderer::drawKept(DisplayObject *o, const QTransform &world, const ColorTransform &cx)
{
    // Pictures are kept in device pixels; on a scaled (high density) device
    // they would lose sharpness.
    if (!keepPictures_ || p_.compositionMode() != QPainter::CompositionMode_SourceOver || p_.opacity() < 1
        || p_.device()->devicePixelRatio() != 1)
        return false;
    // Strokes that keep their width at any zoom may reach past the bounds.
    const CharKind kind = o->kind();
    if ((kind != CharKind::Shape && kind != CharKind::Morph && kind != CharKind::Text) || hasUnscaledLines(o))
        return false;
    // What the shape really covers: declared bounds are often loose, and
    // every pixel of a kept picture costs when drawn.
    const QRectF localBounds = leafBounds(o);
    QRectF bounds = world.mapRect(localBounds);
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return false; // declared bounds not to be trusted
    // Antialiased edges and one-pixel hairlines lie just outside.
    bounds.adjust(-2, -2, 2, 2);
    if (!bounds.intersects(deviceRect()))
        return true; // nothing of it shows
    const std::optional<QRect> area = keepableArea(bounds, deviceRect(), 1.5e6);
    if (!area) {
        if (o->renderCache)
            o->renderCache->drop();
        return false;
    }
    const QTransform shift = QTransform::fromTranslate(-area->x(), -area->y());
    const QTransform local = world * shift;
    Digest d;
    d.add(quint64(quintptr(o->character)));
    d.add(o->kind() == CharKind::Morph ? o->ratio : 0);
    for (double v : {local.m11(), local.m12(), local.m21(), local.m22()})
        d.add(v);
    d.addFine(local.dx());
    d.addFine(local.dy());
    d.add(cx);
    d.add(int(quality_) | int(p_.testRenderHint(QPainter::Antialiasing)) << 4);
    d.add(quint64(area->width()) << 32 | quint64(area->height()));
    const quint64 key = d.h | 1;
    RenderCache &kept = cacheOf(o);
    if (kept.key == 0) {
        // Seen for the first time: drawn as usual. Making a picture costs
        // more than drawing once, and hand-drawn animation shows most of
        // its shapes for one frame only.
        kept.key = key;
        return false;
    }
    if (kept.key != key) {
        // Seen in a new way: drawn from its unturned picture while it
        // changes (a tween turning or moving it), kept again once it shows
        // the same way twice.
        kept.key = key;
        kept.drop();
        return drawMoving(o, localBounds, world, cx, kept);
    }
    kept.dropMoving();
    if (kept.picture.isNull()) {
        if (*player_.renderCacheBytes() + qint64(area->width()) * area->height() * 4 > kCacheBudget)
            return false;
        QImage img(area->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter lp(&img);
        lp.setRenderHints(p_.renderHints());
        Renderer sub(player_, lp, quality_);
        sub.rootView_ = rootView_ * shift;
        sub.inLayer_ = inLayer_;
        sub.keepPictures_ = false;
        sub.drawContent(o, local, cx);
        lp.end();
        kept.keep(std::move(img), player_.renderCacheBytes());
    }
    p_.save();
    p_.resetTransform();
    p_.drawImage(area->topLeft(), kept.picture);
    p_.restore();
    return true;
}

bool Renderer::drawMoving(DisplayObject *o, const QRectF &localBounds, const QTransform &world, const ColorTransform &cx,
                          RenderCache &kept)
{
    // Only turns and scales without skew: the picture is drawn at the
    // object's own scale along its axes, then turned into place.
    const double wx = std::hypot(world.m11(), world.m12()), wy = std::hypot(world.m21(), world.m22());
    if (!(wx > 1e-6 && wy > 1e-6) || std::fabs(world.m11() * world.m21() + world.m12() * world.m22()) > 1e-3 * wx * wy)
        return false;
    // Turned, the scale goes in steps of a fifth of a percent, so rounding
    // in the movie's matrices does not make a new picture each frame (the
    // turned picture is filtered anyway). Unturned, it is exact, so an
    // object that only moves or changes colour shows as sharp as drawn.
    const bool upright = std::fabs(world.m12()) < 1e-9 * wx && std::fabs(world.m21()) < 1e-9 * wy && world.m11() > 0 && world.m22() > 0;
    const int qx = upright ? 0 : int(std::lround(std::log2(wx) * 512)), qy = upright ? 0 : int(std::lround(std::log2(wy) * 512));
    const double sx = upright ? wx : std::exp2(qx / 512.0), sy = upright ? wy : std::exp2(qy / 512.0);
    const QTransform scaleOnly = QTransform::fromScale(sx, sy);
    const QRect area = scaleOnly.mapRect(localBounds).adjusted(-2, -2, 2, 2).toAlignedRect();
    if (area.isEmpty() || double(area.width()) * area.height() > 1e6)
        return false;
    Digest d;
    d.add(quint64(quintptr(o->character)));
    d.add(o->kind() == CharKind::Morph ? o->ratio : 0);
    d.add(sx);
    d.add(sy);
    d.add(cx);
    d.add(int(quality_) | int(p_.testRenderHint(QPainter::Antialiasing)) << 4 | int(inLayer_) << 8);
    const quint64 key = d.h | 1;
    auto &shared = player_.sharedPictures();
    const qint64 size = qint64(area.width()) * area.height() * 4;
    // Whether a picture of this size may join the shared ones. Past the
    // budget, none join (a loop longer than the budget would otherwise
    // push out each picture before it comes again), until most lookups miss
    // and the pictures are those of a scene gone by.
    auto room = [&] {
        if (size > kSharedPicture)
            return false;
        if (shared.bytes + size <= kSharedBudget)
            return true;
        if (shared.misses < 1000 || shared.misses < 4 * shared.hits)
            return false;
        shared = {};
        return true;
    };
    if (kept.movingKey != key) {
        // The first picture is made at once; a new scale or ratio is drawn
        // as usual the first time it is seen, so an object that changes
        // every frame is not drawn twice, and kept when it comes again.
        const bool first = kept.movingKey == 0;
        kept.movingKey = key;
        kept.dropMoving();
        if (const auto it = shared.pictures.constFind(key); it != shared.pictures.constEnd()) {
            ++shared.hits;
            kept.keepMoving(it->image, player_.renderCacheBytes());
            kept.movingAt = it->at;
        } else {
            ++shared.misses;
            if (!first) {
                if (shared.seen.size() > 65536)
                    shared.seen.clear();
                if (!shared.seen.contains(key)) {
                    shared.seen.insert(key);
                    return false;
                }
                if (!room())
                    return false;
            }
        }
    }
    if (kept.moving.isNull()) {
        if (*player_.renderCacheBytes() + qint64(area.width()) * area.height() * 4 > kCacheBudget)
            return false;
        QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter lp(&img);
        lp.setRenderHints(p_.renderHints());
        Renderer sub(player_, lp, quality_);
        sub.rootView_ = rootView_;
        sub.inLayer_ = inLayer_;
        sub.keepPictures_ = false;
        sub.drawContent(o, scaleOnly * QTransform::fromTranslate(-area.x(), -area.y()), cx);
        lp.end();
        if (!shared.pictures.contains(key) && room()) {
            shared.pictures.insert(key, {img, area.topLeft()});
            shared.bytes += size;
        }
        kept.keepMoving(std::move(img), player_.renderCacheBytes());
        kept.movingAt = area.topLeft();
    }
    const QTransform to = QTransform::fromTranslate(kept.movingAt.x(), kept.movingAt.y()) * scaleOnly.inverted() * world;
    p_.save();
    p_.setTransform(to);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, quality_ != Quality::Low);
    p_.drawImage(QPointF(0, 0), kept.moving);
    p_.restore();
    return true;
}

void Renderer::drawContent(DisplayObject *o, const QTransform &world, const ColorTransform &cx)
{
    movie_ = &player_.movieOf(o);
    if (Clip *c = o->asClip()) {
        drawClip(c, world, cx);
        return;
    }
    if (!o->character || culled(leafDeviceBounds(o, world, viewScale())))
        return;
    switch (o->character->kind) {
    case CharKind::Shape: {
        if (drawKept(o, world, cx))
            break;
        const auto *s = static_cast<const ShapeChar *>(o->character);
        drawShape(s->data, s->built, world, cx, quint64(quintptr(&s->built)));
        break;
    }
    case CharKind::Morph: {
        if (drawKept(o, world, cx))
            break;
        const ShapeData *d = nullptr;
        const BuiltShape *b = morph(o, &d);
        Digest at;
        at.add(quint64(quintptr(o->character)));
        at.add(o->ratio);
        drawShape(*d, *b, world, cx, at.h | 1);
        break;
    }
    case CharKind::Text:
        if (drawKept(o, world, cx))
            break;
        drawText(static_cast<const TextChar *>(o->character), world, cx);
        break;
    case CharKind::EditText:
        drawEditText(o, static_cast<const EditTextChar *>(o->character), world, cx);
        break;
    case CharKind::Video: {
        const auto *v = static_cast<const VideoChar *>(o->character);
        if (!o->video)
            o->video = std::make_shared<VideoDecoder>(*v);
        const QImage &img = o->video->frame(o->ratio);
        if (img.isNull())
            break;
        // The picture fills the stream's declared size, whatever it decoded to.
        p_.setTransform(world);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, v->smoothing && quality_ != Quality::Low);
        p_.drawImage(QRectF(0, 0, v->width * 20.0, v->height * 20.0), cx.isIdentity() ? img : tinted(img, cx));
        break;
    }
    case CharKind::Bitmap:
        if (const QImage *img = bitmap(o->character->id, cx)) {
            p_.setTransform(QTransform::fromScale(20, 20) * world);
            // Set here: otherwise it would be whatever the last fill left.
            p_.setRenderHint(QPainter::SmoothPixmapTransform, quality_ == Quality::High);
            p_.drawImage(QPointF(0, 0), *img);
        }
        break;
    default:
        break;
    }
}

void Renderer::drawClip(Clip *c, const QTransform &world, const ColorTransform &cx)
{
    if (c->drawing && !c->drawing->isEmpty() && !culled(drawingDeviceBounds(*c->drawing, world, viewScale())))
        drawShape(c->drawing->shape(), c->drawing->built(), world, cx);
    struct Mask {
        int until;
        QPainterPath path; // device coordinates
    };
    std::vector<Mask> masks;
    for (auto &[d, child] : c->children) {
        if (child->removed)
            continue;
        masks.erase(std::remove_if(masks.begin(), masks.end(), [d = d](const Mask &m) { return d > m.until; }), masks.end());
        if (child->clipDepth > 0) {
            masks.push_back({child->clipDepth, clipPathOf(child.get(), world)});
            continue;
        }
        if (masks.empty()) {
            drawObject(child.get(), world, cx);
            continue;
        }
        p_.save();
        p_.setTransform(QTransform());
        for (const Mask &m : masks)
            p_.setClipPath(m.path, Qt::IntersectClip);
        drawObject(child.get(), world, cx);
        p_.restore();
    }
}

void Player::renderObject(DisplayObject *o, QPainter &p, const QTransform &view, const ColorTransform &cx, Quality q)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, q != Quality::Low);
    p.setRenderHint(QPainter::SmoothPixmapTransform, q == Quality::High);
    Renderer r(*this, p, q);
    r.setRootView(view);
    r.drawAlone(o, view, cx);
    p.restore();
}

void Player::render(QPainter &p, const QTransform &view, Quality q, bool drawBackground)
{
    // A painter clipped to a region of the device (the parts of a kept frame
    // drawn again): what lies wholly outside it is left out.
    const QRegion cull = p.hasClipping() && p.transform().isIdentity() ? p.clipRegion() : QRegion();
    auto draw = [&] {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, q != Quality::Low);
        p.setRenderHint(QPainter::SmoothPixmapTransform, q == Quality::High);
        if (drawBackground) {
            p.setTransform(view);
            p.fillRect(movie_->frameRect(), movie_->background);
        }
        Renderer r(*this, p, q);
        r.setRootView(view);
        r.setCull(cull);
        for (Clip *l : levels())
            if (l == root_.get() || l->visible)
                r.drawClip(l, l->matrix * view, l->cxform);
        p.restore();
    };
    // Qt splits every large fill across its global thread pool and waits
    // for the pieces; with hundreds of fills a frame the hand-offs cost more
    // than they save. Drawn from one of the pool's own threads, each fill
    // stays whole. Only pictures in memory may be drawn from another thread.
    QThreadPool *pool = QThreadPool::globalInstance();
    if (drawFromPool && p.device() && p.device()->devType() == QInternal::Image && !pool->contains(QThread::currentThread())) {
        std::latch done(1);
        if (pool->tryStart([&] {
                draw();
                done.count_down();
            })) {
            done.wait();
            return;
        }
    }
    draw();
}

} // namespace orv::flash
