// fxsheet IN OUT.png: every filter of the filter dialog, at its start values,
// applied to one picture and laid out on a labelled contact sheet, so that the
// effects can be judged at a glance.
#include "fx/catalog.h"

#include <QCommandLineParser>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace orv::fx;

namespace {

// Stand-in for the dialog's overlay: a coloured frame on white, which the
// overlay filter treats as transparent.
QImage makeOverlay(QSize size)
{
    QImage o(size, QImage::Format_RGB32);
    o.fill(Qt::white);
    QPainter p(&o);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The frame bars are one twenty-fourth of the width thick, but at least 4 pixels; a 320-wide
    // cell gives 13.
    const int b = std::max(4, size.width() / 24);
    p.fillRect(0, 0, size.width(), b, QColor(200, 30, 40));
    p.fillRect(0, size.height() - b, size.width(), b, QColor(200, 30, 40));
    p.fillRect(0, 0, b, size.height(), QColor(30, 60, 200));
    p.fillRect(size.width() - b, 0, b, size.height(), QColor(30, 60, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 0));
    const int r = size.height() / 6;
    // The yellow disc has radius height / 6 and sits in the top-right corner, 2b clear of the
    // edges; for 320 x 240 that is radius 40 centred at (254, 66).
    p.drawEllipse(QPoint(size.width() - 2 * b - r, 2 * b + r), r, r);
    return o;
}

// Writes each call as name(args). Arguments of 65536 and above are shown as six uppercase hex
// digits, the rest with up to four significant digits, so FF9933, held as 3381759, reads 0x3399FF,
// while a pure red, 255, stays decimal.
QString describe(const std::vector<Call> &calls)
{
    QStringList parts;
    for (const Call &c : calls) {
        QStringList args;
        for (double v : c.args)
            args << (v >= 65536 ? QStringLiteral("0x") + QString::number(qint64(v), 16).rightJustified(6, u'0').toUpper()
                                : QString::number(v, 'g', 4));
        parts << QString::fromLatin1(opName(c.op)) + u'(' + args.join(u',') + u')';
    }
    return parts.join(QStringLiteral(" "));
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform so the tool runs without a display; a platform the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription(
        "Applies every filter of the filter dialog at its start values to a picture\n"
        "and writes the results side by side on one labelled sheet.");
    cl.addHelpOption();
    cl.addPositionalArgument("IN", "picture to filter");
    cl.addPositionalArgument("OUT", "sheet to write (PNG)");
    cl.addOption({"cell", "width of each result in pixels (default 320)", "px", "320"});
    cl.addOption({"colour", "filter colour as RRGGBB (default FF9933)", "hex", "FF9933"});
    cl.addOption({"overlay", "overlay picture for the overlay filter", "file"});
    cl.addOption({"columns", "results per row (default 5)", "n", "5"});
    cl.addOption({"at", "slider values: start (default), mid or max", "where", "start"});
    cl.process(app);
    const QStringList pos = cl.positionalArguments();
    // showHelp prints the usage and exits with code 2, the code the option checks below also
    // return; unreadable or unwritable files return 1.
    if (pos.size() != 2)
        cl.showHelp(2);

    QImage in(pos[0]);
    if (in.isNull()) {
        std::fprintf(stderr, "fxsheet: cannot read %s\n", qPrintable(pos[0]));
        return 1;
    }
    const QString at = cl.value("at");
    if (at != u"start" && at != u"mid" && at != u"max") {
        std::fprintf(stderr, "fxsheet: --at takes start, mid or max\n");
        return 2;
    }
    // The cell width is clamped to 32 ... 4096, and the height follows the picture's aspect ratio,
    // so every result on the sheet has one size.
    const int cellW = std::clamp(cl.value("cell").toInt(), 32, 4096);
    in = in.scaledToWidth(cellW, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QSize cell = in.size();
    bool ok = false;
    const uint rgb = cl.value("colour").toUInt(&ok, 16);
    if (!ok || rgb > 0xFFFFFF) {
        std::fprintf(stderr, "fxsheet: colour must be six hex digits RRGGBB\n");
        return 2;
    }
    // The library's colours carry red in the low byte.
    const int32_t colour = int32_t((rgb >> 16 & 255) | (rgb & 0xFF00) | (rgb & 255) << 16);
    // A given overlay file keeps its own size; the overlay calls stretch it onto the area.
    QImage overlay = cl.isSet("overlay") ? QImage(cl.value("overlay")) : makeOverlay(cell);
    if (overlay.isNull()) {
        std::fprintf(stderr, "fxsheet: cannot read %s\n", qPrintable(cl.value("overlay")));
        return 1;
    }

    struct Result {
        QString title, calls;
        QImage picture;
    };
    std::vector<Result> results;
    // The unchanged input comes first, so 25 filters give 26 cells.
    results.push_back({QStringLiteral("原图"), QStringLiteral("(unchanged)"), in});
    for (const Filter &f : dialogFilters()) {
        Settings s;
        for (size_t k = 0; k < 3; ++k) {
            const Slider &sl = f.sliders[k];
            // Disabled sliders take their minimum; mid is the truncated average, so a slider from
            // -100 to 255 sits at 77.
            s.sliders[k] = !sl.enabled ? sl.min
                : at == u"mid"        ? (sl.min + sl.max) / 2
                : at == u"max"        ? sl.max
                                      : sl.start;
        }
        s.colour = colour;
        s.width = cell.width();
        s.height = cell.height();
        const std::vector<Call> calls = resolve(f.steps, s);
        // Each filter works on a fresh copy, so effects never pile up across cells.
        QImage picture = in.copy();
        run(calls, picture, cell.width(), cell.height(), overlay);
        results.push_back({QString::fromUtf8(f.name), describe(calls), picture});
    }

    const int columns = std::clamp(cl.value("columns").toInt(), 1, 26);
    // Rounds up: 26 results in 5 columns need 6 rows.
    const int rows = int(results.size() + size_t(columns) - 1) / columns;
    const int gap = 10, textH = 40, titleH = 36;
    // With 320 x 240 cells, 5 columns and 6 rows the sheet is 1660 x 1786: across, each cell adds
    // its width plus a gap; down, its height plus 40 for text plus a gap.
    QImage sheet(columns * (cell.width() + gap) + gap, titleH + rows * (cell.height() + textH + gap) + gap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(48, 48, 52));
    QPainter p(&sheet);
    // If this family is missing, Qt substitutes another font.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(gap, 0, sheet.width() - 2 * gap, titleH), Qt::AlignVCenter,
               QStringLiteral("fxsheet  %1  %2×%3  colour #%4  sliders at %5")
                   .arg(pos[0]).arg(cell.width()).arg(cell.height())
                   .arg(QString::number(rgb, 16).rightJustified(6, u'0').toUpper(), at));
    QFont small = font;
    small.setPixelSize(11);
    for (size_t i = 0; i < results.size(); ++i) {
        const int x = gap + int(i % size_t(columns)) * (cell.width() + gap);
        // Result 7 with 5 columns lands in column 2, row 1, at (670, 326) for 320 x 240 cells.
        const int y = titleH + int(i / size_t(columns)) * (cell.height() + textH + gap);
        p.drawImage(x, y, results[i].picture);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(x, y + cell.height() + 2, cell.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                   results[i].title);
        p.setFont(small);
        p.setPen(QColor(190, 190, 200));
        // The call list is cut with an ellipsis to the cell width; the title above it is not.
        p.drawText(QRect(x, y + cell.height() + 20, cell.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(results[i].calls, Qt::ElideRight, cell.width()));
    }
    p.end();
    if (!sheet.save(pos[1], "PNG")) {
        std::fprintf(stderr, "fxsheet: cannot write %s\n", qPrintable(pos[1]));
        return 1;
    }
    return 0;
}
