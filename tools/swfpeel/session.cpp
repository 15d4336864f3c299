/*
 * Holds the work shared by the window and the command line: listing .exe files, deriving the .swf
 * name, and extracting a movie by scanning the source for its signature. find reads through a
 * shared Cursor, so repeated calls resume where the previous one stopped. convert reads the whole
 * source, extracts the movie and writes the target, and runConversion wraps it with checks and
 * messages for a Ui.
 */
#include "tools/swfpeel/session.h"

#include <QDir>
#include <QFile>

namespace orv::swfpeel {

namespace {

// The source read one byte at a time; reads past the end give -1.
struct Cursor {
    QByteArrayView data;
    qsizetype pos = 0;
    bool atEnd() const { return pos >= data.size(); }
    int get() { return atEnd() ? (pos = data.size(), -1) : uint8_t(data[pos++]); }
};

// Bytes of a failed attempt stay consumed: the byte that broke the match is
// not tried again as a first letter.
bool matchAttempt(Cursor &c, const char (&sig)[4])
{
    for (int i = 0; i < 3; ++i) {
        const int b = c.get();
        if (b < 0 || b != uint8_t(sig[i]))
            return false;
    }
    return true;
}

// Returns the offset of the byte after the signature, the version byte, and leaves the cursor
// there; for "xFWS5y" it returns 4.
qsizetype find(Cursor &c, const char (&sig)[4])
{
    while (!c.atEnd()) {
        if (!matchAttempt(c, sig))
            continue;
        const qsizetype version = c.pos;
        c.get();
        // A hit counts only when no second signature follows its version byte; the cursor is then
        // put back on the version byte.
        if (!matchAttempt(c, sig)) {
            c.pos = version;
            return version;
        }
        // The signature again right after the version byte: skip the run.
        do
            c.get();
        while (matchAttempt(c, sig));
    }
    return -1;
}

constexpr char kFws[4] = "FWS";
constexpr char kCws[4] = "CWS";

} // namespace

QStringList exeFilesIn(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.exe")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    // A folder that already ends in a separator (the root) gets no second one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList paths;
    for (const QString &n : names)
        paths << prefix + n;
    return paths;
}

QString targetFor(const QString &item)
{
    // Swaps the last three characters for swf: a.exe becomes a.swf, and a name under three
    // characters becomes just swf.
    return item.left(std::max<qsizetype>(0, item.size() - 3)) + QStringLiteral("swf");
}

qsizetype findSignature(QByteArrayView data, qsizetype from, const char (&sig)[4])
{
    Cursor c{data, std::clamp<qsizetype>(from, 0, data.size())};
    return find(c, sig);
}

qsizetype locateMovie(QByteArrayView data, Rule rule)
{
    Cursor c{data, 0};
    if (rule == Rule::Flash5)
        return find(c, kFws);
    qsizetype last = -1;
    // Each search resumes at the version byte of the previous hit, so the loop ends holding the
    // offset of the last signature.
    for (qsizetype at; (at = find(c, kCws)) >= 0;)
        last = at;
    return last;
}

QByteArray extractMovie(QByteArrayView data, Rule rule)
{
    const qsizetype at = locateMovie(data, rule);
    if (at < 0)
        return {};
    // The signature is put back in front of the data running from the version byte to the end of
    // the source, so any bytes after the movie are kept in the output.
    return QByteArray(rule == Rule::Flash5 ? kFws : kCws, 3) + data.sliced(at).toByteArray();
}

Outcome convert(const QString &source, const QString &target, Rule rule)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {false, in.errorString()};
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return {false, in.errorString()};
    in.close();
    const QByteArray movie = extractMovie(data, rule);
    // When no movie is found, the result is ok false with an empty error, and the target is never
    // opened, so an existing file is left untouched.
    if (movie.isEmpty())
        return {};
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {false, out.errorString()};
    if (out.write(movie) != movie.size() || !out.flush())
        return {false, out.errorString()};
    return {true, {}};
}

Check checkTarget(const QString &text2)
{
    // Only the last three characters are compared, and case-sensitively: an empty name is NoFile,
    // and x.SWF is NotSwf.
    const QString t = text2.right(3);
    if (t.isEmpty())
        return Check::NoFile;
    return t == QLatin1String("swf") ? Check::Ok : Check::NotSwf;
}

bool runConversion(Rule rule, const QString &source, const QString &text2, Ui &ui)
{
    switch (checkTarget(text2)) {
    case Check::NoFile:
        ui.showMessage(Ui::Icon::None, msg::kAppTitle, msg::kNoFile);
        ui.focusList();
        return false;
    case Check::NotSwf:
        ui.showMessage(Ui::Icon::None, msg::kAppTitle, msg::kNotSwf);
        ui.focusTarget();
        return false;
    case Check::Ok:
        break;
    }
    ui.showMessage(Ui::Icon::Information, msg::kStartCaption, msg::kStart);
    const Outcome o = convert(source, text2, rule);
    if (!o.error.isEmpty())
        ui.showMessage(Ui::Icon::Warning, msg::kErrorCaption, msg::kErrorPrefix + o.error);
    if (o.ok)
        ui.showMessage(Ui::Icon::Information, msg::kDoneCaption, msg::kDone);
    else
        ui.showMessage(Ui::Icon::Information, msg::kFailedCaption, msg::kFailed);
    return o.ok;
}

} // namespace orv::swfpeel
