#pragma once
// Favourites on disk: one folder per group below the favourites folder, one
// small file per favourite named by its slot (0.OVFav ... 99.OVFav) holding
// the path as record 1 in the plain-text encoding. The favourites window
// and the main window's favourites menu both go through these functions.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class ProgramFolder;

namespace Favourites {

constexpr int kSlots = 100;       // slots 0 ... 99
constexpr int kListLimit = 99;    // adding the current movie or the playlist stops here
constexpr int kMaxPathBytes = 126; // what record 1 holds after its 2-byte length

// program folder + "\data\fav".
QString folder(const ProgramFolder &programFolder);

// The sub-folders of a folder, in listing order (groups of the favourites
// folder, or the folders inside a group).
QStringList subFolders(const QString &folder);

struct Entry {
    QString path; // the stored movie path
    QString file; // the file it was read from
};
// Every file of a group folder (all names, listing order) with the path its
// record 1 holds. Files that cannot be read are left out.
QList<Entry> readGroup(const QString &groupFolder);

// The path in record 1 of one favourite file; nothing when it cannot be read.
// A length larger than the record or the file is cut to what is there.
std::optional<QString> readEntry(const QString &file);
// The bytes of a favourite file: 16-bit length, then the GBK path. Nothing
// when the path does not fit its record.
std::optional<QByteArray> encodeEntry(const QString &path);

QString slotFile(const QString &groupFolder, int slot);
// The first slot whose file cannot be opened for reading; -1 when none.
int freeSlot(const QString &groupFolder);

enum class Stored { Ok, TooLong, NoSlot, Failed };
// Writes the path into the first free slot of the group.
Stored add(const QString &groupFolder, const QString &path, int *slot = nullptr);

} // namespace Favourites
} // namespace orv
