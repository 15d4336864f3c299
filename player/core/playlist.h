#pragma once
// The playlist: the path list (the truth), its display names, the play
// order, and the saved lists in the lists folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace orv {

namespace PlayOrder {
enum : int { Normal = 0, Sequential = 1, Loop = 2, Random = 3 };
}

inline const QString kUnsavedListTitle = QStringLiteral("播放列表");

class Playlist {
public:
    QStringList paths;
    int current = -1; // the current entry; -1: none

    // The part after the last "\" or "/"; a path with neither, whole.
    static QString displayName(const QString &path);
    QStringList displayNames() const;
    QString currentPath() const { return current >= 0 && current < paths.size() ? paths[current] : QString(); }
    bool isEmpty() const { return paths.isEmpty(); }

    void append(const QStringList &more) { paths += more; }
    void clear()
    {
        paths.clear();
        current = -1;
    }
    // Removes every selected row (indices into the list).
    void removeRows(QList<int> rows);
    // Entries whose file name equals an earlier one's go; the first stays.
    void removeDuplicates(bool caseSensitive);
    // Keeps only entries that can be opened as files (addresses go too).
    void removeMissing(const std::function<bool(const QString &)> &canOpen);
    // As duplicates, keyed by file size (missing files count as 0; only the
    // low 32 bits of sizes of 4 GiB and more are taken).
    void removeSameSize(const std::function<qint64(const QString &)> &sizeOf);

    // Files dropped on the window: paths containing ".swf" (lower case) are
    // appended once each (up to 127 characters), then duplicates go. Nothing
    // happens while drawing.
    void takeDropped(const QStringList &dropped, bool drawing, bool caseSensitive);

    // The entry random order draws: random() in [0, 1) until an entry with
    // another path than `playing` comes up; when none has another path the
    // current movie starts again.
    int drawRandom(const std::function<double()> &random, const QString &playing) const;
};

// The *.OVlist files of the lists folder, sorted by name.
class SavedLists {
public:
    explicit SavedLists(QString folder) : folder_(std::move(folder)) { refresh(); }
    void refresh();
    const QStringList &files() const { return files_; } // file names with extension
    QString folder() const { return folder_; }
    QString pathOf(const QString &name) const; // name without extension
    int indexOf(const QString &fileName) const;
    QStringList load(int index) const;
    // Deletes every listed file whose name without ".OVlist" equals `name`.
    void remove(const QString &name);

private:
    QString folder_;
    QStringList files_;
};

namespace ListMessages {
inline const QString kInfoTitle = QStringLiteral("Orvane-信息");
inline const QString kNothingToSave = QStringLiteral("列表中没有文件，所以不能保存列表！");
inline const QString kReservedName = QStringLiteral("不能用“播放列表”作为列表文件的名称！\n请换用其他字符串。");
inline const QString kEnterName = QStringLiteral("请输入当前列表名称");
inline const QString kNoSavedLists = QStringLiteral("您没有储存任何列表。");
inline QString exists(const QString &name)
{
    return QStringLiteral("列表文件\"") + name + QStringLiteral("\"已经存在！请换一个名字。");
}
inline QString notFound(const QString &path)
{
    return QStringLiteral("找不到") + path + QStringLiteral("文件");
}
inline const QString kCannotPlay = QStringLiteral("无法播放");
} // namespace ListMessages

// The preview of the save and rename forms: "(n)" + blanks + path per line.
QString listPreview(const QStringList &entries);

enum class ListNameCheck { Ok, Reserved, Empty, Exists };
ListNameCheck checkListName(const QString &name, const SavedLists &lists, bool mustBeNew);

} // namespace orv
