// Developer tool: describe, render or time a movie without a display.
#include "flash/avm1/disasm.h"
#include "flash/player.h"
#include "flash/replay.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace orv::flash;

namespace {

// Returns 2 so that callers can write "return usage()" to exit with that code on any bad command
// line.
int usage()
{
    std::fprintf(stderr,
                 "usage: swfrender info FILE\n"
                 "       swfrender render FILE --frames N [--size WxH] [--quality low|medium|high] -o OUT.png\n"
                 "       swfrender bench FILE\n"
                 "       swfrender tree FILE --frames N\n"
                 "       swfrender trace FILE [--frames N] [--input EVENTS.json]\n"
                 "       swfrender actions FILE\n"
                 "options: --timeout SECONDS (default 120)\n");
    return 2;
}

// Reads the whole file and returns null after printing the reason if reading or parsing fails. On
// success it records the file's absolute folder and a file URL on the movie, so the movie knows
// where it was loaded from.
std::shared_ptr<Movie> loadMovie(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "swfrender: cannot read %s\n", qPrintable(path));
        return nullptr;
    }
    QString error;
    auto m = Movie::load(f.readAll(), &error);
    if (!m)
        std::fprintf(stderr, "swfrender: cannot load %s: %s\n", qPrintable(path), qPrintable(error));
    else
    {
        m->folder = QFileInfo(path).absolutePath();
        m->url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    }
    return m;
}

// Stretches the stage rectangle onto the whole image, scaling x and y independently, so aspect
// ratio is not kept. For example, a 550×400 stage drawn into a 1100×400 image is scaled 2 across
// and 1 down. An empty stage leaves the identity transform, and anything not drawn stays white.
QImage renderStage(Player &p, QSize size, Quality quality = Quality::High)
{
    const QRectF stage = p.movie().frameRect();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter painter(&img);
    QTransform view;
    if (stage.width() > 0 && stage.height() > 0)
        view = QTransform::fromTranslate(-stage.x(), -stage.y()) * QTransform::fromScale(size.width() / stage.width(), size.height() / stage.height());
    p.render(painter, view, quality);
    // The painter must be ended before the image is returned, so that all drawing is finished and
    // the image is no longer held as a paint device.
    painter.end();
    return img;
}

// One line per display object, indented by nesting.
void printTree(DisplayObject *o, int indent)
{
    // The names are indexed by the CharKind value, so their order must follow that enum. Any value
    // outside 0–9 prints "?".
    static const char *kinds[] = {"shape", "morph", "bitmap", "font", "text", "edittext", "sprite", "button", "sound", "other"};
    const int k = int(o->kind());
    const QTransform &m = o->matrix;
    const ColorTransform &c = o->cxform;
    std::printf("%*s%d %s #%d", indent * 2, "", o->depth, k >= 0 && k < 10 ? kinds[k] : "?", o->characterId());
    if (!o->name.isEmpty())
        std::printf(" name=%s", qPrintable(o->name));
    std::printf(" m=[%g %g %g %g %g %g]", m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy());
    if (!c.isIdentity())
        std::printf(" cx=[%g %g %g %g +%g %g %g %g]", c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa);
    if (o->blendMode > 1)
        std::printf(" blend=%d", o->blendMode);
    if (o->clipDepth)
        std::printf(" clipDepth=%d", o->clipDepth);
    if (!o->visible)
        std::printf(" hidden");
    if (!o->filters.empty())
        std::printf(" filters=%d", int(o->filters.size()));
    if (!o->scrollRect.isEmpty())
        std::printf(" scrollRect=%g,%g %gx%g", o->scrollRect.x(), o->scrollRect.y(), o->scrollRect.width(), o->scrollRect.height());
    // The static_cast is valid only because the kind check has just confirmed the character is a
    // shape.
    if (o->kind() == CharKind::Shape) {
        const ShapeData &d = static_cast<const ShapeChar *>(o->character)->data;
        std::printf(" bounds=%g,%g %gx%g", d.bounds.x(), d.bounds.y(), d.bounds.width(), d.bounds.height());
        for (const StyleGroup &g : d.groups)
            for (const FillStyle &f : g.fills) {
                std::printf(" fill=%02x", f.type);
                if (f.type == FillStyle::Solid)
                    std::printf(":%s", qPrintable(f.color.name(QColor::HexArgb)));
                for (const auto &st : f.stops)
                    std::printf(":%g%s", st.first, qPrintable(st.second.name(QColor::HexArgb)));
                if (f.isBitmap())
                    std::printf(":bitmap#%d", f.bitmapId);
            }
        for (const StyleGroup &g : d.groups)
            for (const LineStyle &l : g.lines)
                std::printf(" line=%g:%s%s%s", l.width, qPrintable(l.color.name(QColor::HexArgb)), l.noHScale ? ":noH" : "", l.noVScale ? ":noV" : "");
    }
    std::printf("\n");
    // Only clips have children. Removed children are skipped, and each nesting level adds two
    // spaces of indent.
    if (Clip *clip = o->asClip())
        for (auto &[d, ch] : clip->children)
            if (!ch->removed)
                printTree(ch.get(), indent + 1);
}

// Converts the header frame from twips to pixels (20 per pixel), rounding and clamping each side
// to 1–4096. An 11000×8000 twip frame gives 550×400.
QSize nativeSize(const Movie &m)
{
    return QSize(std::clamp(int(std::lround(m.header.frame.width() / 20.0)), 1, 4096),
                 std::clamp(int(std::lround(m.header.frame.height() / 20.0)), 1, 4096));
}

} // namespace

int main(int argc, char **argv)
{
    // Unlike the player demo, this forces offscreen drawing whenever no platform is named, even
    // with a display, because no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeout = 120;
    // The timeout is taken out of the argument list first so that the per-command parsers never
    // see it. For example, "render a.swf --timeout 30 -o x.png" becomes "render a.swf -o x.png". A
    // non-numeric value gives 0, which the watchdog raises to 1 second.
    if (int i = int(args.indexOf(QStringLiteral("--timeout"))); i >= 0 && i + 1 < args.size()) {
        timeout = args[i + 1].toInt();
        args.remove(i, 2);
    }
    // A guard against any movie that would keep us forever.
    std::thread([timeout] {
        std::this_thread::sleep_for(std::chrono::seconds(std::max(1, timeout)));
        std::fprintf(stderr, "swfrender: timed out\n");
        _exit(3);
    }).detach();
    if (args.size() < 2)
        return usage();
    const QString cmd = args[0];
    // The movie is loaded before the command is checked, so an unknown command with a readable
    // file still parses it before printing usage.
    auto movie = loadMovie(args[1]);
    if (!movie)
        return 1;
    if (cmd == QLatin1String("info")) {
        const auto &h = movie->header;
        const QColor bg = movie->background;
        // Width and height are in pixels. frame_count is the header's declared count, while frames
        // is the number of frames actually parsed on the root timeline, and the two can differ.
        std::printf("signature=%s\nversion=%d\nwidth=%g\nheight=%g\nframe_rate=%g\nframe_count=%d\nframes=%d\nbackground=#%02X%02X%02X\n",
                    h.signature.constData(), h.version, h.frame.width() / 20.0, h.frame.height() / 20.0, h.frameRate,
                    h.frameCount, int(movie->root.frames.size()), bg.red(), bg.green(), bg.blue());
        return 0;
    }
    if (cmd == QLatin1String("trace")) {
        int frames = 1;
        QString inputPath;
        // Any option other than --frames or --input stops the trace command with usage. The render
        // command below ignores unknown options instead.
        for (int i = 2; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
                frames = std::max(1, args[++i].toInt());
            else if (args[i] == QLatin1String("--input") && i + 1 < args.size())
                inputPath = args[++i];
            else
                return usage();
        }
        InputReplay input;
        if (!inputPath.isEmpty()) {
            QFile f(inputPath);
            QString error;
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "swfrender: cannot read %s\n", qPrintable(inputPath));
                return 1;
            }
            if (!input.parse(f.readAll(), &error)) {
                std::fprintf(stderr, "swfrender: %s: %s\n", qPrintable(inputPath), qPrintable(error));
                return 1;
            }
        }
        // Each line as soon as it is known, so a movie that is stopped
        // still shows what it printed.
        // As the player's log writes it: carriage returns end lines, and
        // halves of broken pairs show as the replacement character.
        auto utf8 = [](const QString &t) {
            // Example: "a\rb" becomes "a\nb". A high surrogate followed by a low one is copied as
            // a pair, while a lone half of either kind becomes U+FFFD.
            QString clean;
            clean.reserve(t.size());
            for (qsizetype i = 0; i < t.size(); ++i) {
                const QChar c = t[i];
                if (c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
                    clean += c;
                    clean += t[++i];
                } else if (c.isSurrogate())
                    clean += QChar(0xFFFD);
                else
                    clean += c == QLatin1Char('\r') ? QLatin1Char('\n') : c;
            }
            return clean.toUtf8();
        };
        // Writes each pending trace line as UTF-8 and flushes stdout after every batch, so output
        // reaches the reader even if the watchdog later kills the process.
        auto flush = [&utf8](Player &p) {
            for (const QString &t : p.takeTraces()) {
                const QByteArray line = utf8(t);
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                std::fputc('\n', stdout);
            }
            std::fflush(stdout);
        };
        Player p(movie);
        // This first flush prints traces produced while the player set up its first frame.
        flush(p);
        // With --frames 3 there are two ticks. Before each tick, replayed input is delivered up to
        // its next wait, with traces flushed around every step.
        for (int i = 1; i < frames; ++i) {
            input.deliverUntilWait(p);
            flush(p);
            p.tick();
            flush(p);
        }
        return 0;
    }
    if (cmd == QLatin1String("actions")) {
        auto print = [](const QString &title, QByteArrayView code) {
            std::printf("%s\n", qPrintable(title));
            for (const QString &l : avm1::disassemble(code, 1))
                std::printf("%s\n", l.toUtf8().constData());
        };
        // Walks every frame's control tags and prints frame numbers one-based. Frame actions come
        // from DoAction tags, and clip event handlers come from parsing PlaceObject2 and
        // PlaceObject3 placements.
        std::function<void(const Timeline &, const QString &)> timeline = [&](const Timeline &tl, const QString &who) {
            for (size_t f = 0; f < tl.frames.size(); ++f)
                for (const ControlTag &t : tl.frames[f].tags) {
                    if (t.code == orv::swf::TagCode::DoAction)
                        print(QStringLiteral("%1 frame %2").arg(who).arg(f + 1), t.body);
                    else if (t.code == orv::swf::TagCode::PlaceObject2 || t.code == orv::swf::TagCode::PlaceObject3) {
                        const Placement pl = Player::parsePlacementOf(*movie, t);
                        for (const ClipAction &a : pl.actions)
                            print(QStringLiteral("%1 frame %2 depth %3 clip event 0x%4").arg(who).arg(f + 1).arg(pl.depth).arg(a.events, 0, 16), a.actions);
                    }
                }
        };
        // Output order is init actions, then the root timeline, then each sprite's timeline and
        // each button's actions, in the order of the characters container.
        for (const auto &[id, code] : movie->initActions)
            print(QStringLiteral("init actions of %1").arg(id), code);
        timeline(movie->root, QStringLiteral("root"));
        for (const auto &[id, ch] : movie->characters) {
            if (ch->kind == CharKind::Sprite)
                timeline(static_cast<const SpriteChar *>(ch.get())->timeline, QStringLiteral("sprite %1").arg(id));
            else if (ch->kind == CharKind::Button)
                for (const ButtonAction &a : static_cast<const ButtonChar *>(ch.get())->actions)
                    print(QStringLiteral("button %1 condition 0x%2").arg(id).arg(a.conditions, 0, 16), a.actions);
        }
        return 0;
    }
    if (cmd == QLatin1String("tree")) {
        int frames = 1;
        // Unlike trace and render, this looks for --frames anywhere in the arguments and ignores
        // everything else. The root is printed after frames − 1 ticks.
        if (int i = int(args.indexOf(QStringLiteral("--frames"))); i >= 0 && i + 1 < args.size())
            frames = std::max(1, args[i + 1].toInt());
        Player p(movie);
        for (int i = 1; i < frames; ++i)
            p.tick();
        printTree(&p.root(), 0);
        return 0;
    }
    if (cmd == QLatin1String("render")) {
        int frames = 1;
        QSize size = nativeSize(*movie);
        QString out;
        Quality quality = Quality::High;
        // A --size value without exactly one "x" keeps the native size. Each side is clamped to
        // 1–8192, and any --quality word other than low or medium means High.
        for (int i = 2; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
                frames = std::max(1, args[++i].toInt());
            else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
                const QStringList wh = args[++i].split(QLatin1Char('x'));
                if (wh.size() == 2)
                    size = QSize(std::clamp(wh[0].toInt(), 1, 8192), std::clamp(wh[1].toInt(), 1, 8192));
            } else if (args[i] == QLatin1String("--quality") && i + 1 < args.size()) {
                const QString q = args[++i];
                quality = q == QLatin1String("low") ? Quality::Low : q == QLatin1String("medium") ? Quality::Medium : Quality::High;
            } else if (args[i] == QLatin1String("-o") && i + 1 < args.size())
                out = args[++i];
        }
        // The -o output path is the only required option.
        if (out.isEmpty())
            return usage();
        Player p(movie);
        for (int i = 1; i < frames; ++i)
            p.tick();
        // Traces here go through qPrintable, without the line-ending and surrogate cleanup used by
        // the trace command.
        for (const QString &t : p.takeTraces())
            std::printf("%s\n", qPrintable(t));
        // With no format given, QImage::save picks one from the file suffix and returns false if
        // it cannot write.
        if (!renderStage(p, size, quality).save(out)) {
            std::fprintf(stderr, "swfrender: cannot write %s\n", qPrintable(out));
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("bench")) {
        Player p(movie);
        const QSize size = nativeSize(*movie);
        // Runs at least 60 frames, and the timing covers both ticking and rendering at native
        // size. A movie rendered at 120 frames per second with a 30 fps header reports
        // realtime_ratio 4.00. A zero rate is treated as 12.
        const int frames = std::max(60, p.totalFrames());
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            p.tick();
            renderStage(p, size);
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double fps = frames / std::max(secs, 1e-9);
        const double rate = movie->header.frameRate > 0 ? movie->header.frameRate : 12;
        std::printf("frames=%d\nseconds=%.3f\nframes_per_second=%.1f\nrealtime_ratio=%.2f\n", frames, secs, fps, fps / rate);
        return 0;
    }
    // Any command name not handled above prints usage and exits with code 2.
    return usage();
}
