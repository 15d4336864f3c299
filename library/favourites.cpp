/*
 * Reads and writes favourite files. Each file starts with a 16-bit length, low byte first,
 * followed by the encoded movie path. readGroup lists a group folder's files and decodes each one
 * through readEntry. add encodes the path with encodeEntry, walks slots 0 to kSlots-1 and passes
 * over every slot whose file exists and can be read. It then writes the first slot file it is able
 * to create as a new file. Existing slot files are found without regard to letter case, but new
 * ones are created under the exact name slotFile builds.
 */
#include "library/favourites.h"

#include "platform/programfolder.h"
#include "platform/text.h"
#include "player/core/recordfile.h"

#include <QDir>
#include <QFile>

namespace orv::Favourites {

QString folder(const ProgramFolder &programFolder)
{
    return programFolder.path(u"\\data\\fav");
}

QStringList subFolders(const QString &folder)
{
    // An empty folder string gives no groups instead of listing the current directory, which is
    // what an empty QDir would show.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QList<Entry> readGroup(const QString &groupFolder)
{
    QList<Entry> out;
    if (groupFolder.isEmpty())
        return out;
    const QDir dir(groupFolder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString file = dir.filePath(name);
        // A file that cannot be opened is left out. A file shorter than two bytes still gives an
        // entry, with an empty path.
        if (const auto path = readEntry(file))
            out.push_back({*path, file});
    }
    return out;
}

std::optional<QString> readEntry(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first record counts, however large the file is.
    const QByteArray head = f.read(records::kRecordSize);
    // A file of 0 or 1 bytes opens but has no length field, so it reads as an empty path, not as a
    // failure.
    if (head.size() < 2)
        return QString();
    // Low byte first: the bytes 0x05 0x01 give 5 + 256 = 261.
    const int declared = quint8(head[0]) | quint8(head[1]) << 8;
    // The length is capped three ways. A declared 261 with kMaxPathBytes 126 and a 40-byte read
    // gives min(261, 126, 38) = 38 bytes of path.
    const int len = std::min({declared, kMaxPathBytes, int(head.size()) - 2});
    return text::decode(QByteArrayView(head).sliced(2, std::max(0, len)));
}

std::optional<QByteArray> encodeEntry(const QString &path)
{
    const QByteArray bytes = text::encode(path);
    // The cap counts encoded bytes, not characters, so a path that is short in characters can
    // still be refused.
    if (bytes.size() > kMaxPathBytes)
        return std::nullopt;
    QByteArray out;
    // Written low byte first, as readEntry reads it. bytes.size() is at most 126 here, so the high
    // byte is always 0.
    out.append(char(bytes.size() & 0xFF));
    out.append(char(bytes.size() >> 8));
    out += bytes;
    return out;
}

QString slotFile(const QString &groupFolder, int slot)
{
    return groupFolder + QLatin1Char('/') + QString::number(slot) + QStringLiteral(".OVFav");
}

namespace {
// The slot file in whatever letter case it exists, as Windows names match.
QString existingSlotFile(const QString &groupFolder, int slot)
{
    // The name filter lists candidates, and the explicit case-insensitive compare picks the first
    // one equal to the slot name. For example, "7.ovfav" is found for slot 7. The result is empty
    // when no file matches.
    const QString want = QString::number(slot) + QStringLiteral(".OVFav");
    for (const QString &name : QDir(groupFolder).entryList({want}, QDir::Files | QDir::Hidden | QDir::System))
        if (name.compare(want, Qt::CaseInsensitive) == 0)
            return groupFolder + QLatin1Char('/') + name;
    return QString();
}
} // namespace

int freeSlot(const QString &groupFolder)
{
    // A slot is free when its file, found in any case, cannot be opened for reading. A missing
    // file and an unreadable one count alike.
    for (int n = 0; n < kSlots; ++n) {
        const QString existing = existingSlotFile(groupFolder, n);
        QFile f(existing.isEmpty() ? slotFile(groupFolder, n) : existing);
        if (!f.open(QIODevice::ReadOnly))
            return n;
    }
    return -1;
}

Stored add(const QString &groupFolder, const QString &path, int *slot)
{
    const auto bytes = encodeEntry(path);
    if (!bytes)
        return Stored::TooLong;
    // This is checked after the length, so an overlong path reports TooLong even when the group
    // folder is missing.
    if (groupFolder.isEmpty() || !QFileInfo(groupFolder).isDir())
        return Stored::Failed;
    bool sawFree = false;
    for (int n = 0; n < kSlots; ++n) {
        if (!existingSlotFile(groupFolder, n).isEmpty()) {
            QFile probe(existingSlotFile(groupFolder, n));
            if (probe.open(QIODevice::ReadOnly))
                continue;
        }
        // sawFree records that at least one slot was not held by a readable file. When every
        // attempt fails, the result is then Failed instead of NoSlot.
        sawFree = true;
        // A new file only: an existing one that cannot be read is never
        // overwritten, the next slot is tried instead.
        QFile f(slotFile(groupFolder, n));
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // After a short write or a failed flush, the half-written file is removed so no slot keeps
        // a truncated record. No further slot is tried after that.
        if (f.write(*bytes) != bytes->size() || !f.flush()) {
            f.close();
            f.remove();
            return Stored::Failed;
        }
        if (slot)
            *slot = n;
        return Stored::Ok;
    }
    return sawFree ? Stored::Failed : Stored::NoSlot;
}

} // namespace orv::Favourites
