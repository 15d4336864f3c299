// Draws the shipped skins: every picture a skin carries, in two colour
// schemes, so that they can be changed here and made again.
#include "imaging/gif.h"
#include "player/core/records.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

using namespace orv;

namespace {

// One colour scheme and its skin. file names the skin file, and its pictures go into a folder
// named after it with "s" added. title is the smaller second line on the logo. dark, mid and light
// shade faces, borders and gradients. accent colours the slider and the logo. text draws the
// glyphs and is stored as the text colour. back is stored as the back colour and fills the music
// list well.
struct Scheme {
    QString file;
    QColor dark, mid, light, accent, text, back;
    QString title;
};

// Packs the colour with red in the low byte, green next and blue above, e.g. (0x10, 0x18, 0x24)
// gives 0x10 + 0x18·256 + 0x24·65536 = 0x241810.
int platformColour(const QColor &c)
{
    return c.red() + c.green() * 256 + c.blue() * 65536;
}

// The gradient covers the whole image, running from a at the top to b at the bottom, or from left
// to right when vertical is false.
QImage gradient(int w, int h, const QColor &a, const QColor &b, bool vertical = true)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, vertical ? 0 : w, vertical ? h : 0);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    return img;
}

// A bevelled button face with a glyph drawn by `glyph`.
QImage button(int w, int h, const Scheme &s, const std::function<void(QPainter &, QRectF)> &glyph)
{
    // The face shades from light at the top to mid at the bottom. A glyph, if given, gets a
    // round-capped pen and a fill in the text colour, plus the full button rectangle to place
    // itself in.
    QImage img = gradient(w, h, s.light, s.mid);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.dark, 1));
    // Half-pixel offsets put each 1-pixel line on whole pixels, so under antialiasing the frame
    // and the highlight below it stay sharp.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.setPen(QPen(s.light.lighter(130), 1));
    p.drawLine(QPointF(1.5, 1.5), QPointF(w - 2.5, 1.5));
    // An empty function, as passed for the key faces, leaves a plain face.
    if (glyph) {
        p.setPen(QPen(s.text, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(s.text);
        glyph(p, QRectF(0, 0, w, h));
    }
    return img;
}

// The closed path is outlined with the painter's pen and filled with its brush, so the caller's
// brush decides whether the triangle is solid.
void triangle(QPainter &p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.drawPath(path);
}

// The music window: a rounded plate with the button faces, the slider
// groove and, in the full form, the list well; the rest white.
QImage musicPicture(const Scheme &s, int height, bool withList)
{
    // The height argument is the screen part below the caption, so musicPicture(s, 250, true)
    // makes a 290 × 276 picture.
    const int w = 290, strip = 26; // the caption strip may sit above the screen
    height += strip;
    QImage img(w, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, s.mid);
    g.setColorAt(1, s.dark);
    p.setPen(QPen(s.dark.darker(130), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, height - 2), 12, 12);
    {
        QFont f(QStringLiteral("WenQuanYi Micro Hei"), 9, QFont::Bold);
        p.setFont(f);
        p.setPen(s.light.lighter(140));
        p.drawText(QRect(12, 4, 200, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("音乐模式"));
        p.setPen(QPen(s.light, 1));
        p.drawLine(QPointF(10, strip - 1.5), QPointF(w - 10, strip - 1.5));
    }
    // From here on, y counts from the top of the screen area under the strip.
    p.translate(0, strip);
    // A rounded face 20 pixels high and bw wide at (x, y); its gradient spans only its own height.
    auto face = [&](int x, int y, int bw) {
        QLinearGradient f(0, y, 0, y + 20);
        f.setColorAt(0, s.light);
        f.setColorAt(1, s.mid.lighter(120));
        p.setPen(QPen(s.dark, 1));
        p.setBrush(f);
        p.drawRoundedRect(QRectF(x + 0.5, y + 0.5, bw - 1, 19), 3, 3);
    };
    // Ten faces 22 wide on a 24-pixel pitch, with wider gaps after 82 and 162 that split them into
    // groups. The narrower last face ends at 284, six pixels short of the right edge.
    for (int x : {10, 34, 58, 82, 114, 138, 162, 196, 220, 244})
        face(x, 8, 22);
    face(266, 8, 18);
    // The slider groove from the knob's first to its last position.
    p.setPen(QPen(s.dark.darker(140), 1));
    p.setBrush(s.back.darker(150));
    p.drawRoundedRect(QRectF(17.5, 41.5, 255, 5), 2, 2);
    // The strip under the name and the volume control.
    p.setPen(Qt::NoPen);
    p.setBrush(s.back);
    p.drawRoundedRect(QRectF(8, 55, 274, 18), 4, 4);
    // Only the full window gets the list well and the two faces below it at y 222. Those faces end
    // at 242, inside its 250-pixel screen; the bar form, 76 high, ends just below the name strip.
    if (withList) {
        p.setPen(QPen(s.dark.darker(140), 1));
        p.setBrush(s.back);
        p.drawRect(QRectF(9.5, 77.5, 271, 139));
        face(10, 222, 22);
        face(34, 222, 22);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"), 9);
        p.setFont(f);
        p.setPen(s.light.lighter(140));
        p.drawText(QRect(64, 222, 210, 20), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Orvane 音乐模式"));
    }
    return img;
}

// Returns false once any record or picture fails. Because save tests ok first, pictures after a
// failure are still drawn but not written.
bool writeSkin(const QString &skins, const Scheme &s)
{
    const QString file = skins + QLatin1Char('/') + s.file;
    // The old skin file is removed before the two colour records are written into it.
    QFile::remove(file);
    bool ok = records::write(file, SkinFile::TextColour, RecordValue::int32(platformColour(s.text)))
           && records::write(file, SkinFile::BackColour, RecordValue::int32(platformColour(s.back)));
    // E.g. Classic.skin keeps its pictures in Classic.skins beside it.
    const QString dir = file + QLatin1Char('s');
    QDir().mkpath(dir);
    auto save = [&](const QString &name, const QImage &img) { ok = ok && img.save(dir + QLatin1Char('/') + name, "JPEG", 95); };

    const auto cross = [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
    };
    const auto minus = [](QPainter &p, QRectF r) { p.drawLine(QPointF(r.center().x() - 5, r.bottom() - 6), QPointF(r.center().x() + 5, r.bottom() - 6)); };
    const auto box = [](QPainter &p, QRectF r) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.center() - QPointF(5, 4), QSizeF(10, 8)));
    };
    const auto pin = [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawEllipse(c + QPointF(0, -3), 3, 3);
        p.drawLine(c, c + QPointF(0, 6));
    };
    // The four glyphs serve the 20 × 20 title buttons and, in reverse order, the 20 × 25 menu
    // buttons; menu4 is a smaller cross.
    save(QStringLiteral("!END.jpg"), button(20, 20, s, cross));
    save(QStringLiteral("!min.jpg"), button(20, 20, s, minus));
    save(QStringLiteral("!max.jpg"), button(20, 20, s, box));
    save(QStringLiteral("!top.jpg"), button(20, 20, s, pin));
    save(QStringLiteral("menu0.jpg"), button(20, 25, s, pin));
    save(QStringLiteral("menu1.jpg"), button(20, 25, s, box));
    save(QStringLiteral("menu2.jpg"), button(20, 25, s, minus));
    save(QStringLiteral("menu3.jpg"), button(20, 25, s, cross));
    save(QStringLiteral("menu4.jpg"), button(16, 16, s, cross));
    save(QStringLiteral("top.jpg"), gradient(64, 10, s.mid, s.dark));
    save(QStringLiteral("left.jpg"), gradient(10, 64, s.mid, s.dark, false));
    save(QStringLiteral("title.jpg"), gradient(120, 24, s.light, s.mid));
    save(QStringLiteral("main.jpg"), gradient(120, 400, s.back, s.back.darker(108)));
    save(QStringLiteral("key-01.jpg"), button(30, 20, s, nullptr));
    save(QStringLiteral("key-00.jpg"), button(60, 24, s, nullptr));
    // play is a right-pointing triangle, pt two bars and stop a square; bk and fd are pairs of
    // triangles pointing left and right.
    save(QStringLiteral("play.jpg"), button(30, 22, s, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        triangle(p, c + QPointF(-4, -6), c + QPointF(6, 0), c + QPointF(-4, 6));
    }));
    save(QStringLiteral("pt.jpg"), button(30, 22, s, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawRect(QRectF(c + QPointF(-5, -6), QSizeF(3, 12)));
        p.drawRect(QRectF(c + QPointF(2, -6), QSizeF(3, 12)));
    }));
    save(QStringLiteral("stop.jpg"), button(30, 22, s, [](QPainter &p, QRectF r) { p.drawRect(QRectF(r.center() - QPointF(5, 5), QSizeF(10, 10))); }));
    save(QStringLiteral("bk.jpg"), button(30, 22, s, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        triangle(p, c + QPointF(0, -5), c + QPointF(-7, 0), c + QPointF(0, 5));
        triangle(p, c + QPointF(7, -5), c + QPointF(0, 0), c + QPointF(7, 5));
    }));
    save(QStringLiteral("fd.jpg"), button(30, 22, s, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        triangle(p, c + QPointF(0, -5), c + QPointF(7, 0), c + QPointF(0, 5));
        triangle(p, c + QPointF(-7, -5), c + QPointF(0, 0), c + QPointF(-7, 5));
    }));
    save(QStringLiteral("slider.jpg"), gradient(64, 6, s.accent.lighter(130), s.accent));
    save(QStringLiteral("mainbar.jpg"), gradient(360, 22, s.mid, s.dark));
    // The status area carries labels in the text colour: a light face.
    save(QStringLiteral("bar.jpg"), gradient(420, 22, s.back.lighter(104), s.back.darker(112)));

    // Music mode's two window shapes: white is cut away, so they are kept
    // loss-free.
    auto saveExact = [&](const QString &name, const QImage &img) { ok = ok && img.save(dir + QLatin1Char('/') + name, "BMP"); };
    // The full window with the list, and the 76-pixel bar without it.
    saveExact(QStringLiteral("music.bmp"), musicPicture(s, 250, true));
    saveExact(QStringLiteral("musicbar.bmp"), musicPicture(s, 76, false));

    // The logo is 550 × 400: a ring of radius 70 round a filled triangle, the program name below
    // it and the scheme's title under that.
    QImage logo = gradient(550, 400, s.mid, s.dark);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.accent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(275, 165), 70, 70);
    p.setBrush(s.accent);
    triangle(p, QPointF(255, 130), QPointF(310, 165), QPointF(255, 200));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"), 30, QFont::Bold);
    p.setFont(f);
    p.setPen(s.light.lighter(150));
    p.drawText(QRect(0, 250, 550, 60), Qt::AlignCenter, QStringLiteral("Orvane 播放器"));
    f.setPointSize(13);
    f.setBold(false);
    p.setFont(f);
    p.setPen(s.light);
    p.drawText(QRect(0, 310, 550, 40), Qt::AlignCenter, s.title);
    // The painter is ended so the drawing is complete before the image is saved.
    p.end();
    save(QStringLiteral("logo.jpg"), logo);
    return ok;
}

// Five picture frames laid over the movie by the overlay effect; the
// magenta centre is the transparent colour.
bool writeFrames(const QString &skins)
{
    const QString dir = skins + QStringLiteral("/§Frame§");
    QDir().mkpath(dir);
    const QColor key(255, 0, 255);
    bool ok = true;
    // Frame i has a border of 12 + 4i pixels, from 16 for the first up to 32 for the fifth. Odd
    // frames cut a rounded window with corner radius 8i, even frames an elliptic one.
    for (int i = 1; i <= 5; ++i) {
        QImage img(550, 400, QImage::Format_RGB32);
        img.fill(key);
        QPainter p(&img);
        // Without antialiasing no pixel mixes frame and magenta, so the key colour stays exact
        // wherever it shows.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor colours[] = {QColor(0x99, 0x66, 0x33), QColor(0xCC, 0xCC, 0xCC), QColor(0x33, 0x66, 0x99), QColor(0x66, 0x99, 0x33), QColor(0x99, 0x33, 0x33)};
        const QColor c = colours[i - 1];
        const int border = 12 + 4 * i;
        QPainterPath outer, inner;
        outer.addRect(0, 0, 550, 400);
        if (i % 2)
            inner.addRoundedRect(border, border, 550 - 2 * border, 400 - 2 * border, 8 * i, 8 * i);
        else
            inner.addEllipse(QRectF(border, border, 550 - 2 * border, 400 - 2 * border));
        // Only the ring between the image edge and the window is filled; the inner edge then gets
        // a lighter 3-pixel outline.
        p.fillPath(outer.subtracted(inner), c);
        p.setPen(QPen(c.lighter(150), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
        p.end();
        GIF gif;
        // After one failure, the later frames are still drawn but not saved.
        ok = ok && gif.SaveGIF(img, dir + QStringLiteral("/Frame%1.gif").arg(i), true, colourNumber(key.rgb()));
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkskins SKINS-FOLDER\n");
        return 2;
    }
    // Text drawing needs a QGuiApplication, and the offscreen platform lets one start without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString skins = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(skins);
    // Each entry lists file, dark, mid, light, accent, text, back and title, in that order.
    const Scheme schemes[] = {
        {QStringLiteral("Classic.skin"), QColor(0x16, 0x2B, 0x48), QColor(0x2C, 0x4E, 0x7A), QColor(0x8F, 0xB3, 0xDE),
         QColor(0x4A, 0x9B, 0xF0), QColor(0x10, 0x18, 0x24), QColor(0xE6, 0xEE, 0xF8), QStringLiteral("经典蓝 · 拖入 SWF 文件开始播放")},
        {QStringLiteral("青竹.skin"), QColor(0x1E, 0x3B, 0x26), QColor(0x3A, 0x6B, 0x45), QColor(0xA8, 0xD5, 0xA2),
         QColor(0x6C, 0xC0, 0x5A), QColor(0x14, 0x24, 0x16), QColor(0xEE, 0xF6, 0xEA), QStringLiteral("青竹 · 拖入 SWF 文件开始播放")},
    };
    // Frames go first. A failure stops the run with exit code 1 and leaves the later skins
    // unwritten; a wrong argument count gives 2.
    if (!writeFrames(skins)) {
        std::fprintf(stderr, "mkskins: could not write the overlay frames\n");
        return 1;
    }
    for (const Scheme &s : schemes)
        if (!writeSkin(skins, s)) {
            std::fprintf(stderr, "mkskins: could not write %s\n", qPrintable(s.file));
            return 1;
        }
    return 0;
}
