// imgenc: encodes a picture with the program's own writers.
//   imgenc jpeg WORD IN OUT           WORD is the settings word, e.g. 818
//   imgenc gif [--transparent] IN OUT the top-left pixel's colour is transparent
#include "imaging/gif.h"
#include "imaging/savejpeg.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

namespace {

// Returns 1, so any wrong argument count or unknown mode ends with a failure exit status.
int usage()
{
    std::fprintf(stderr, "usage: imgenc jpeg WORD IN OUT\n"
                         "       imgenc gif [--transparent] IN OUT\n");
    return 1;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "imgenc: %s\n", qPrintable(message));
    return 1;
}

// On failure the image is null and `error` names the path and the reader's reason.
bool load(const QString &path, QImage &image, QString &error)
{
    QImageReader reader(path);
    image = reader.read();
    if (image.isNull()) {
        error = QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, leaving the mode followed by its operands.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.takeFirst();
    QImage image;
    QString error;

    if (mode == QLatin1String("jpeg")) {
        if (args.size() != 3)
            return usage();
        bool ok = false;
        // Base 0 accepts decimal, 0x hexadecimal or leading-zero octal, so "818" and "0x332" give
        // the same word.
        const uint word = args[0].toUInt(&ok, 0);
        if (!ok)
            return fail(QStringLiteral("bad settings word: %1").arg(args[0]));
        if (!load(args[1], image, error))
            return fail(error);
        if (!orv::mSaveJPEG::SaveJpeg(image, args[2], word))
            return fail(QStringLiteral("JPEG encoding failed for %1").arg(args[2]));
        return 0;
    }
    if (mode == QLatin1String("gif")) {
        bool transparent = false;
        // The flag is recognised only directly after the mode, never after the file names.
        if (!args.isEmpty() && args[0] == QLatin1String("--transparent")) {
            transparent = true;
            args.removeFirst();
        }
        if (args.size() != 2)
            return usage();
        if (!load(args[0], image, error))
            return fail(error);
        // Red lands in the low byte, so a pure red corner pixel gives 255; encode reads this
        // colour only when `transparent` is set.
        const quint32 colour = orv::colourNumber(image.pixel(0, 0));
        orv::GIF gif;
        if (!gif.SaveGIF(image, args[1], transparent, colour))
            return fail(QStringLiteral("GIF encoding failed for %1").arg(args[1]));
        return 0;
    }
    // Any other mode, including a misspelt one, only prints the usage.
    return usage();
}
