// Drawing the display list with QPainter.
#include "flash/drawing.h"
#include "flash/player.h"
#include "flash/video.h"

#include <QFontDatabase>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

namespace orv::flash {

class Renderer {
public:
    Renderer(Player &p, QPainter &painter, Quality q) : player_(p), p_(painter), quality_(q) {}

    void drawClip(Clip *c, const QTransform &world, const ColorTransform &cx);
    void setRootView(const QTransform &v) { rootView_ = v; }

private:
    void drawObject(DisplayObject *o, const QTransform &world, const ColorTransform &cx);
    // Draws o as if its blend mode were normal, with its colour transform
    // already combined into `own`.
    void drawObject(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &parentCx,
                    const ColorTransform &own, double groupAlpha);
    void drawContent(DisplayObject *o, const QTransform &world, const ColorTransform &cx);
    bool inLayer_ = false;
    QTransform rootView_; // the view of the stage, for masks set by scripts
    DisplayObject *filtering_ = nullptr; // drawn without its filters (they come after)
    void drawShape(const ShapeData &data, const BuiltShape &built, const QTransform &world, const ColorTransform &cx);
    void drawText(const TextChar *t, const QTransform &world, const ColorTransform &cx);
    void drawEditText(DisplayObject *o, const EditTextChar *t, const QTransform &world, const ColorTransform &cx);
    bool drawEmbeddedText(const EditTextChar *t, const QString &text, const QTransform &world, const ColorTransform &cx);
    QBrush brushFor(const FillStyle &f, const ColorTransform &cx, const QTransform &world);
    const QImage *bitmap(uint16_t id, const ColorTransform &cx);
    QPainterPath clipPathOf(DisplayObject *o, const QTransform &world);
    const BuiltShape *morph(DisplayObject *o, const ShapeData **data);

    Player &player_;
    QPainter &p_;
    Quality quality_;
};

namespace {

// Separable box blur on premultiplied pixels, `passes` times.
void boxBlur(QImage &img, int rx, int ry, int passes)
{
    const int w = img.width(), h = img.height();
    std::vector<QRgb> line(size_t(std::max(w, h)));
    auto blur1d = [&](QRgb *px, int n, int stride, int r) {
        if (r < 1 || n < 2)
            return;
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = px[i * stride];
        int sa = 0, sr = 0, sg = 0, sb = 0;
        const int win = 2 * r + 1;
        auto at = [&](int i) { return i < 0 || i >= n ? QRgb(0) : line[size_t(i)]; };
        for (int i = -r; i <= r; ++i) {
            const QRgb c = at(i);
            sa += qAlpha(c); sr += qRed(c); sg += qGreen(c); sb += qBlue(c);
        }
        for (int i = 0; i < n; ++i) {
            px[i * stride] = qRgba(sr / win, sg / win, sb / win, sa / win);
            const QRgb out = at(i - r), in = at(i + r + 1);
            sa += qAlpha(in) - qAlpha(out);
            sr += qRed(in) - qRed(out);
            sg += qGreen(in) - qGreen(out);
            sb += qBlue(in) - qBlue(out);
        }
    };
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < h; ++y)
            blur1d(reinterpret_cast<QRgb *>(img.scanLine(y)), w, 1, rx);
        const int stride = int(img.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            blur1d(reinterpret_cast<QRgb *>(img.bits()) + x, h, stride, ry);
    }
}

// The layer's alpha (or its inverse) as a grey picture, blurred.
QImage blurredAlpha(const QImage &layer, bool inverse, int rx, int ry, int passes)
{
    QImage a(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(a.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const int v = inverse ? 255 - qAlpha(src[x]) : qAlpha(src[x]);
            dst[x] = qRgba(v, v, v, v);
        }
    }
    boxBlur(a, rx, ry, passes);
    return a;
}

int alphaAt(const QImage &img, int x, int y)
{
    return x < 0 || y < 0 || x >= img.width() || y >= img.height() ? 0 : qAlpha(reinterpret_cast<const QRgb *>(img.constScanLine(y))[x]);
}

// Inner shadow or glow: the blurred outside, shifted, seen only inside.
QImage innerShadow(const QImage &layer, const Filter &f, int rx, int ry, int passes, double distance)
{
    const QImage outside = blurredAlpha(layer, true, rx, ry, passes);
    const int dx = int(std::lround(std::cos(f.angle) * distance)), dy = int(std::lround(std::sin(f.angle) * distance));
    const double strength = std::clamp(f.strength, 0.0, 255.0) * f.colour.alphaF();
    QImage out = f.knockout ? QImage(layer.size(), QImage::Format_ARGB32_Premultiplied) : layer.copy();
    if (f.knockout)
        out.fill(Qt::transparent);
    QPainter p(&out);
    QImage shade(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(shade.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            // Beyond the picture lies the outside too.
            const int sx = x - dx, sy = y - dy;
            const int o = sx < 0 || sy < 0 || sx >= layer.width() || sy >= layer.height() ? 255 : alphaAt(outside, sx, sy);
            const int a = std::min(255, int(o * strength)) * qAlpha(src[x]) / 255;
            dst[x] = qRgba(f.colour.red() * a / 255, f.colour.green() * a / 255, f.colour.blue() * a / 255, a);
        }
    }
    p.drawImage(0, 0, shade);
    return out;
}

// Bevel: the lit and shaded sides of the edges, from the blurred shape
// shifted against itself, inside, outside or on both sides of the edge.
QImage bevel(const QImage &layer, const Filter &f, int rx, int ry, int passes, double distance)
{
    const QImage blurred = blurredAlpha(layer, false, rx, ry, passes);
    const int dx = int(std::lround(std::cos(f.angle) * distance)), dy = int(std::lround(std::sin(f.angle) * distance));
    const double strength = std::clamp(f.strength, 0.0, 255.0);
    QImage edges(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(edges.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const int lit = alphaAt(blurred, x + dx, y + dy), dark = alphaAt(blurred, x - dx, y - dy);
            const int a = qAlpha(src[x]);
            const int mask = f.onTop ? 255 : f.inner ? a : 255 - a;
            const int h = std::min(255, int(std::max(0, lit - dark) * strength)) * mask / 255 * f.highlight.alpha() / 255;
            const int s = std::min(255, int(std::max(0, dark - lit) * strength)) * mask / 255 * f.colour.alpha() / 255;
            const QColor &c = h >= s ? f.highlight : f.colour;
            const int v = std::max(h, s);
            dst[x] = qRgba(c.red() * v / 255, c.green() * v / 255, c.blue() * v / 255, v);
        }
    }
    QImage out = f.knockout ? QImage(layer.size(), QImage::Format_ARGB32_Premultiplied) : layer.copy();
    if (f.knockout)
        out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, edges);
    return out;
}

void applyFilters(QImage &layer, const std::vector<Filter> &filters, double scale)
{
    for (const Filter &f : filters) {
        const int rx = std::clamp(int(f.blurX * scale / 2), 0, 255), ry = std::clamp(int(f.blurY * scale / 2), 0, 255);
        const int passes = std::clamp(f.passes, 1, 3);
        if (f.type == Filter::Blur) {
            boxBlur(layer, rx, ry, passes);
        } else if ((f.type == Filter::DropShadow || f.type == Filter::Glow) && f.inner) {
            layer = innerShadow(layer, f, rx, ry, passes, f.type == Filter::DropShadow ? f.distance * scale : 0);
        } else if (f.type == Filter::Bevel) {
            layer = bevel(layer, f, rx, ry, passes, f.distance * scale);
        } else if (f.type == Filter::DropShadow || f.type == Filter::Glow) {
            QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
            const double strength = std::clamp(f.strength, 0.0, 255.0);
            for (int y = 0; y < layer.height(); ++y) {
                const QRgb *src = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
                QRgb *dst = reinterpret_cast<QRgb *>(shadow.scanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    const int a = std::min(255, int(qAlpha(src[x]) * f.colour.alphaF() * strength));
                    dst[x] = qRgba(f.colour.red() * a / 255, f.colour.green() * a / 255, f.colour.blue() * a / 255, a);
                }
            }
            boxBlur(shadow, rx, ry, passes);
            QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter p(&out);
            const double d = f.type == Filter::DropShadow ? f.distance * scale : 0;
            p.drawImage(QPointF(std::cos(f.angle) * d, std::sin(f.angle) * d), shadow);
            p.setCompositionMode(f.knockout ? QPainter::CompositionMode_DestinationOut : QPainter::CompositionMode_SourceOver);
            p.drawImage(0, 0, layer);
            p.end();
            layer = out;
        } else if (f.type == Filter::ColorMatrix) {
            const float *m = f.matrix;
            for (int y = 0; y < layer.height(); ++y) {
                QRgb *px = reinterpret_cast<QRgb *>(layer.scanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    const int a = qAlpha(px[x]);
                    const double r = a ? qRed(px[x]) * 255.0 / a : 0, g = a ? qGreen(px[x]) * 255.0 / a : 0, b = a ? qBlue(px[x]) * 255.0 / a : 0;
                    auto ch = [](double v) { return std::clamp(int(v), 0, 255); };
                    const int na = ch(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
                    const int nr = ch(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
                    const int ng = ch(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
                    const int nb = ch(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
                    px[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
                }
            }
        }
    }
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

const QImage *Renderer::bitmap(uint16_t id, const ColorTransform &cx)
{
    const Character *c = player_.movie().character(id);
    if (!c || c->kind != CharKind::Bitmap)
        return nullptr;
    const QImage &img = static_cast<const BitmapChar *>(c)->image;
    if (cx.isIdentity())
        return &img;
    const quint64 k = cxKey(id, cx);
    auto &cache = player_.tintCache();
    auto it = cache.find(k);
    if (it != cache.end())
        return &it.value();
    if (cache.size() > 64)
        cache.clear();
    return &cache.insert(k, tinted(img, cx)).value();
}

QBrush Renderer::brushFor(const FillStyle &f, const ColorTransform &cx, const QTransform &)
{
    if (f.type == FillStyle::Solid)
        return QBrush(cx.apply(f.color));
    if (f.isGradient()) {
        QGradientStops stops;
        for (const auto &s : f.stops)
            stops.append({std::clamp(s.first, 0.0, 1.0), cx.apply(s.second)});
        // Runs of equal ratios: at the start the last one counts, at the end
        // the first, in between the run is a hard step.
        QGradientStops merged;
        for (int i = 0; i < stops.size();) {
            int j = i;
            while (j + 1 < stops.size() && stops[j + 1].first == stops[i].first)
                ++j;
            if (stops[i].first <= 0.0)
                merged.append(stops[j]);
            else if (stops[i].first >= 1.0)
                merged.append(stops[i]);
            else {
                merged.append(stops[i]);
                if (j > i)
                    merged.append(stops[j]);
            }
            i = j + 1;
        }
        stops = merged;
        if (f.interpolation == 1 && stops.size() > 1) {
            // Linear-light interpolation: sample it finely in sRGB stops.
            auto toLinear = [](double c) { c /= 255; return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            auto toSrgb = [](double c) { c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; return std::clamp(int(std::lround(c * 255)), 0, 255); };
            QGradientStops fine;
            for (int i = 0; i + 1 < stops.size(); ++i) {
                const auto &a = stops[i], &b = stops[i + 1];
                for (int k = 0; k < 16; ++k) {
                    const double t = k / 16.0;
                    const QColor ca = a.second, cb = b.second;
                    const QColor c(toSrgb(toLinear(ca.red()) * (1 - t) + toLinear(cb.red()) * t),
                                   toSrgb(toLinear(ca.green()) * (1 - t) + toLinear(cb.green()) * t),
                                   toSrgb(toLinear(ca.blue()) * (1 - t) + toLinear(cb.blue()) * t),
                                   int(std::lround(ca.alpha() * (1 - t) + cb.alpha() * t)));
                    fine.append({a.first + (b.first - a.first) * t, c});
                }
            }
            fine.append(stops.last());
            stops = fine;
        }
        // Equal ratios would collapse in Qt; nudge them apart.
        for (int i = 1; i < stops.size(); ++i)
            if (stops[i].first <= stops[i - 1].first)
                stops[i].first = std::min(1.0, stops[i - 1].first + 1e-6);
        QGradient::Spread spread = f.spread == 1 ? QGradient::ReflectSpread : f.spread == 2 ? QGradient::RepeatSpread : QGradient::PadSpread;
        QBrush b;
        // Stops blend channel by channel, alpha apart, so a transparent
        // stop still lends its colour to the way there.
        if (f.type == FillStyle::Linear) {
            QLinearGradient g(-16384, 0, 16384, 0);
            g.setInterpolationMode(QGradient::ComponentInterpolation);
            g.setStops(stops);
            g.setSpread(spread);
            b = QBrush(g);
        } else {
            QRadialGradient g(QPointF(0, 0), 16384, QPointF(std::clamp(f.focal, -0.98, 0.98) * 16384, 0));
            g.setInterpolationMode(QGradient::ComponentInterpolation);
            g.setStops(stops);
            g.setSpread(spread);
            b = QBrush(g);
        }
        b.setTransform(f.matrix);
        return b;
    }
    if (f.isBitmap()) {
        const QImage *img = bitmap(f.bitmapId, cx);
        if (!img)
            return QBrush(Qt::NoBrush);
        QBrush b(*img);
        b.setTransform(f.matrix);
        return b;
    }
    return QBrush(Qt::NoBrush);
}

void Renderer::drawShape(const ShapeData &data, const BuiltShape &built, const QTransform &world, const ColorTransform &cx)
{
    p_.setTransform(world);
    const double scale = std::sqrt(std::fabs(world.determinant()));
    for (size_t g = 0; g < built.groups.size() && g < data.groups.size(); ++g) {
        const StyleGroup &styles = data.groups[g];
        const BuiltGroup &paths = built.groups[g];
        for (size_t i = 0; i < paths.fills.size() && i < styles.fills.size(); ++i) {
            if (paths.fills[i].isEmpty())
                continue;
            const FillStyle &f = styles.fills[i];
            p_.setRenderHint(QPainter::SmoothPixmapTransform, quality_ == Quality::High && f.smoothed());
            if (f.isBitmap() && !f.repeats()) {
                const QImage *img = bitmap(f.bitmapId, cx);
                if (!img)
                    continue;
                p_.save();
                p_.setClipPath(paths.fills[i], Qt::IntersectClip);
                p_.setTransform(f.matrix * world);
                p_.drawImage(QPointF(0, 0), *img);
                p_.restore();
                continue;
            }
            p_.fillPath(paths.fills[i], brushFor(f, cx, world));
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
            p_.strokePath(paths.lines[i], pen);
        }
    }
}

const BuiltShape *Renderer::morph(DisplayObject *o, const ShapeData **data)
{
    const auto *m = static_cast<const MorphChar *>(o->character);
    if (o->builtRatio != o->ratio || !o->morphBuilt) {
        o->morphShape = std::make_shared<ShapeData>(morphAt(m->data, o->ratio / 65535.0));
        o->morphBuilt = std::make_shared<BuiltShape>(buildShape(*o->morphShape));
        o->builtRatio = o->ratio;
    }
    *data = o->morphShape.get();
    return o->morphBuilt.get();
}

void Renderer::drawText(const TextChar *t, const QTransform &world, const ColorTransform &cx)
{
    const QTransform tw = t->matrix * world;
    for (const TextRecord &rec : t->records) {
        const Character *fc = player_.movie().character(rec.fontId);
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
    const Character *fc = player_.movie().character(t->fontId);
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
    if (const Character *fc = player_.movie().character(t->fontId); fc && fc->kind == CharKind::Font) {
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
    if (!o->filters.empty() && o != filtering_) {
        // Drawn apart around its bounds, filtered, then laid down.
        QRectF dev = player_.boundsIn(o, world);
        const double scale = std::sqrt(std::fabs(rootView_.determinant())) * 20;
        double grow = 2;
        for (const Filter &f : o->filters)
            grow = std::max(grow, (std::max(f.blurX, f.blurY) * std::clamp(f.passes, 1, 3) + f.distance) * scale + 2);
        dev = dev.adjusted(-grow, -grow, grow, grow).intersected(QRectF(0, 0, p_.device()->width(), p_.device()->height()));
        if (dev.isEmpty() || dev.width() * dev.height() > 16e6)
            return;
        const QRect area = dev.toAlignedRect();
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHints(p_.renderHints());
            Renderer sub(player_, lp, quality_);
            sub.rootView_ = rootView_ * QTransform::fromTranslate(-area.x(), -area.y());
            sub.filtering_ = o;
            sub.drawObject(o, parentWorld * QTransform::fromTranslate(-area.x(), -area.y()), parentCx);
        }
        applyFilters(layer, o->filters, scale);
        p_.save();
        p_.resetTransform();
        p_.drawImage(area.topLeft(), layer);
        p_.restore();
        return;
    }
    DisplayObject *mask = o->maskObject ? o->maskObject->clip : nullptr;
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
        const as::ObjectPtr keepMask = o->maskObject;
        const QRectF keepScroll = o->scrollRect;
        o->maskObject = nullptr;
        o->scrollRect = QRectF();
        drawObject(o, o->matrix.inverted() * world, parentCx);
        o->maskObject = keepMask;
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
    if (o->blendMode >= 2 && o->blendMode != 11 && o->blendMode != 12 && !inLayer_) {
        // Drawn apart, then laid onto what is below with the blend mode.
        QPaintDevice *dev = p_.device();
        QImage layer(dev->width(), dev->height(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHints(p_.renderHints());
            Renderer sub(player_, lp, quality_);
            sub.inLayer_ = true;
            ColorTransform inner = cx;
            double groupAlpha = 1;
            if (o->blendMode == 2) {
                groupAlpha = std::clamp(cx.am, 0.0, 1.0);
                inner.am = 1;
            }
            sub.drawObject(o, parentWorld, parentCx.isIdentity() && o->blendMode == 2 ? ColorTransform() : parentCx, inner, groupAlpha);
            lp.end();
            p_.save();
            p_.resetTransform();
            p_.setOpacity(groupAlpha);
            static const QPainter::CompositionMode modes[] = {
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver,
                QPainter::CompositionMode_Multiply, QPainter::CompositionMode_Screen, QPainter::CompositionMode_Lighten,
                QPainter::CompositionMode_Darken, QPainter::CompositionMode_Difference, QPainter::CompositionMode_Plus,
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Exclusion, QPainter::CompositionMode_SourceOver,
                QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Overlay, QPainter::CompositionMode_HardLight};
            p_.setCompositionMode(o->blendMode < 15 ? modes[o->blendMode] : QPainter::CompositionMode_SourceOver);
            p_.drawImage(0, 0, layer);
            p_.restore();
        }
        return;
    }
    drawContent(o, world, cx);
}

void Renderer::drawObject(DisplayObject *o, const QTransform &parentWorld, const ColorTransform &, const ColorTransform &own,
                          double)
{
    drawContent(o, o->matrix * parentWorld, own);
}

void Renderer::drawContent(DisplayObject *o, const QTransform &world, const ColorTransform &cx)
{
    if (Clip *c = o->asClip()) {
        drawClip(c, world, cx);
        return;
    }
    if (!o->character)
        return;
    switch (o->character->kind) {
    case CharKind::Shape: {
        const auto *s = static_cast<const ShapeChar *>(o->character);
        drawShape(s->data, s->built, world, cx);
        break;
    }
    case CharKind::Morph: {
        const ShapeData *d = nullptr;
        const BuiltShape *b = morph(o, &d);
        drawShape(*d, *b, world, cx);
        break;
    }
    case CharKind::Text:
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
            p_.drawImage(QPointF(0, 0), *img);
        }
        break;
    default:
        break;
    }
}

void Renderer::drawClip(Clip *c, const QTransform &world, const ColorTransform &cx)
{
    if (c->drawing && !c->drawing->isEmpty())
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

void Player::render(QPainter &p, const QTransform &view, Quality q, bool drawBackground)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, q != Quality::Low);
    p.setRenderHint(QPainter::SmoothPixmapTransform, q == Quality::High);
    if (drawBackground) {
        p.setTransform(view);
        p.fillRect(movie_->frameRect(), movie_->background);
    }
    Renderer r(*this, p, q);
    r.setRootView(view);
    r.drawClip(root_.get(), root_->matrix * view, root_->cxform);
    p.restore();
}

} // namespace orv::flash
