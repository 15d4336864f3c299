/*
 * Reads and writes the five playlist colours as CRLF text lines after a quoted header.
 */
#include "player/core/colordat.h"

#include "platform/filewrite.h"

#include <QFile>
#include <QList>

namespace orv {

QByteArray ListColours::encode() const
{
    QByteArray out = "\"listcolors\"\r\n";
    for (qint32 v : {gradient1, gradient2, selected, border, selectedText})
        out += QByteArray::number(v) + "\r\n";
    return out;
}

void ListColours::decode(QByteArrayView bytes)
{
    const QList<QByteArray> lines = QByteArray(bytes.data(), bytes.size()).split('\n');
    qint32 *fields[] = {&gradient1, &gradient2, &selected, &border, &selectedText};
    // A text of three lines gives only two colours.
    for (int i = 0; i < 5 && i + 1 < lines.size(); ++i) {
        bool ok = false;
        // Trimming removes the carriage return left by splitting on newlines; each value is
        // narrowed to 32 bits.
        const qint64 v = lines[i + 1].trimmed().toLongLong(&ok);
        if (ok)
            *fields[i] = static_cast<qint32>(v);
    }
}

bool ListColours::load(const QString &path)
{
    QFile f(path);
    // Only a file that cannot be opened fails; any readable contents are decoded.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    decode(f.readAll());
    return true;
}

bool ListColours::save(const QString &path) const
{
    return writeFileAtomically(path, encode());
}

} // namespace orv
