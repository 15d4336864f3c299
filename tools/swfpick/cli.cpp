/*
 * Command-line side of the resource tool. runCli gets the arguments after the program name, picks
 * info, decompress, images or sounds by the first word, and returns the process exit code; results
 * go to out and diagnostics to err. Each command first loads the whole input with readFile, which
 * opens it read-only. The images and sounds commands pass through uncompressedMovie, so the
 * extractors always get an uncompressed movie, while decompress requires a compressed one.
 * Refusals reuse the window's message texts, trimmed of their leading spaces.
 */
#include "tools/swfpick/cli.h"

#include "swf/extract.h"
#include "swf/swffile.h"
#include "tools/swfpick/session.h"

#include <QDir>
#include <QFile>
#include <map>

namespace orv::swfpick {

namespace {

// Printed to out for --help or -h, and to err for any malformed command. runCli given no arguments
// also prints it to out, but returns 1; main opens the window before that case can arise.
const char *kUsage =
    "usage: swfpick                      open the window\n"
    "       swfpick info IN              describe a movie\n"
    "       swfpick decompress IN OUT    write the uncompressed form of a CWS movie\n"
    "       swfpick images IN DIR        extract pictures into DIR\n"
    "       swfpick sounds IN DIR        extract sounds into DIR\n"
    "IN is never changed.\n";

// Loads the whole file into *bytes. On an open failure it puts the path and Qt's error description
// on err, leaves *bytes untouched and returns false, and every caller then exits with 1.
bool readFile(const QString &path, QByteArray *bytes, QTextStream &err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "swfpick: cannot read " << path << ": " << f.errorString() << Qt::endl;
        return false;
    }
    *bytes = f.readAll();
    return true;
}

// The movie in uncompressed form, or a refusal in the window's words.
bool uncompressedMovie(const QByteArray &in, const QString &notSwf, QByteArray *fws, QTextStream &err)
{
    // A CWS movie must unpack cleanly. OldVersion gets its own message, and every other failed
    // status is reported as damaged.
    const QByteArray sig = swf::signatureOf(in);
    if (sig == "CWS") {
        const swf::Unpacked u = swf::unpackCompressed(in);
        if (u.status != swf::UnpackStatus::Ok) {
            err << (u.status == swf::UnpackStatus::OldVersion ? msg::kOldVersion : msg::kDamaged).trimmed() << Qt::endl;
            return false;
        }
        *fws = u.data;
        return true;
    }
    // Only FWS passes through unchanged. notSwf is the caller's images or sounds text, trimmed
    // because those constants can start with a space.
    if (sig != "FWS") {
        err << notSwf.trimmed() << Qt::endl;
        return false;
    }
    *fws = in;
    return true;
}

} // namespace

// An empty return means failure with *error set, so callers test the text rather than the error.
QString describeMovie(QByteArrayView file, QString *error)
{
    const QByteArray sig = swf::signatureOf(file);
    if (!swf::isMovieSignature(sig)) {
        *error = msg::kNotFlash.trimmed();
        return {};
    }
    // A body that ends early still produces a report: u.complete only adds the damaged line below.
    const swf::Uncompressed u = swf::uncompress(file);
    const auto h = swf::parseHeader(u.data);
    if (!h) {
        *error = QStringLiteral("damaged header");
        return {};
    }
    QString s;
    QTextStream t(&s);
    t << "signature=" << sig << "\n";
    t << "version=" << h->version << "\n";
    t << "file_length=" << h->fileLength << "\n";
    // Frame sizes are in twips, twenty to a pixel, so a width of 11000 prints as 550.
    t << "width=" << h->frame.width() / 20.0 << "\n";
    t << "height=" << h->frame.height() / 20.0 << "\n";
    t << "frame_rate=" << h->frameRate << "\n";
    t << "frame_count=" << h->frameCount << "\n";
    if (!u.complete)
        t << "damaged=body ends early\n";
    // std::map keeps codes in ascending order, so tags seen as 9, 1, 1 print "tag 1=2" and then
    // "tag 9=1", whatever their order in the file.
    std::map<int, int> counts;
    swf::TagWalker w(u.data, h->tagOffset);
    while (auto tag = w.next())
        ++counts[tag->code];
    for (const auto &[code, n] : counts)
        t << "tag " << code << "=" << n << "\n";
    return s;
}

int runCli(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        out << kUsage;
        return args.isEmpty() ? 1 : 0;
    }
    const QString cmd = args[0];
    // Demands exactly n operands after the command word; otherwise it prints the usage on err and
    // the command exits with 1.
    auto need = [&](int n) {
        if (args.size() != n + 1) {
            err << kUsage;
            return false;
        }
        return true;
    };
    QByteArray in;
    if (cmd == QLatin1String("info")) {
        if (!need(1) || !readFile(args[1], &in, err))
            return 1;
        QString error;
        const QString text = describeMovie(in, &error);
        if (text.isEmpty()) {
            err << error << Qt::endl;
            return 1;
        }
        out << text;
        return 0;
    }
    if (cmd == QLatin1String("decompress")) {
        if (!need(2) || !readFile(args[1], &in, err))
            return 1;
        // The raw input goes straight to unpackCompressed, so an FWS input is refused as not
        // compressed instead of being copied.
        const swf::Unpacked u = swf::unpackCompressed(in);
        if (u.status != swf::UnpackStatus::Ok) {
            const QString m = u.status == swf::UnpackStatus::NotCompressed ? msg::kNotCompressed
                            : u.status == swf::UnpackStatus::OldVersion   ? msg::kOldVersion
                                                                          : msg::kDamaged;
            err << m.trimmed() << Qt::endl;
            return 1;
        }
        QFile f(args[2]);
        // A short write also counts as failure. The message is the write-failed text directly
        // followed by the output path.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(u.data) != u.data.size()) {
            err << msg::kWriteFailed.trimmed() << args[2] << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("images") || cmd == QLatin1String("sounds")) {
        const bool images = cmd == QLatin1String("images");
        if (!need(2) || !readFile(args[1], &in, err))
            return 1;
        QByteArray fws;
        if (!uncompressedMovie(in, images ? msg::kImagesNotSwf : msg::kSoundsNotSwf, &fws, err))
            return 1;
        // mkpath also creates missing parent folders, and it succeeds when DIR already exists.
        if (!QDir().mkpath(args[2])) {
            err << msg::kWriteFailed.trimmed() << args[2] << Qt::endl;
            return 1;
        }
        // The extractor names each resource from a base name derived from the input path. A name
        // goes to out only when its data was written in full.
        const QString base = swf::resourceBaseName(args[1]);
        const auto files = images ? swf::extractImages(fws, base) : swf::extractSounds(fws, base);
        int failed = 0;
        for (const auto &f : files) {
            QFile o(QDir(args[2]).filePath(f.name));
            if (o.open(QIODevice::WriteOnly | QIODevice::Truncate) && o.write(f.data) == f.data.size()) {
                out << f.name << "\n";
            } else {
                err << msg::kWriteFailed.trimmed() << o.fileName() << Qt::endl;
                ++failed;
            }
        }
        // One failed file makes the exit code 1 even if others were written. An extraction that
        // yields no files returns 0.
        return failed ? 1 : 0;
    }
    err << kUsage;
    return 1;
}

} // namespace orv::swfpick
