/*
 * Converts list files between entry lists and bytes: encode wraps each entry in double quotes and
 * ends it with CR LF, and decode splits the decoded text into lines and strips each line's outer
 * characters. Text encoding is left to the platform text helpers, and read and write attach these
 * conversions to files on disk.
 */
#include "player/core/listfile.h"

#include "platform/filewrite.h"
#include "platform/text.h"

#include <QFile>

namespace orv::ListFile {

QByteArray encode(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries) {
        out += '"';
        out += text::encode(e);
        out += "\"\r\n";
    }
    return out;
}

QStringList decode(QByteArrayView bytes)
{
    const QString all = text::decode(bytes);
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(all).mid(start, end - start);
        if (line.size() >= 2)
            out << line.mid(1, line.size() - 2).toString();
        // CR LF ends a line; a lone CR or LF is taken as an end too.
        if (end < n && all[end] == QLatin1Char('\r') && end + 1 < n && all[end + 1] == QLatin1Char('\n'))
            ++end;
        // Moves past the terminator. An empty line, such as the space between two CR LF pairs, has
        // size 0 and adds no entry.
        start = end + 1;
    }
    return out;
}

QStringList read(const QString &path, bool *ok)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    return decode(f.readAll());
}

bool write(const QString &path, const QStringList &entries)
{
    return writeFileAtomically(path, encode(entries));
}

} // namespace orv::ListFile
