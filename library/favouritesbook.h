#pragma once
// The rules of the favourites window: the group tree, the current group and
// its items, adding, removing, the group commands and the export.
#include "library/favourites.h"
#include "library/notice.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

namespace FavText {
inline const QString kCaption = QStringLiteral("Flash收藏夹");
inline const QString kAddFailed = QStringLiteral("添加失败!");
inline const QString kTooMany = QStringLiteral("列表中的项目达到最大值99,不能全部收藏!!");
inline const QString kTooLong = QStringLiteral("路径太长(超过126字节)，不能收藏!");
inline const QString kEmptyList = QStringLiteral("空列表!");
inline const QString kExportFailed = QStringLiteral("导出列表失败!");
inline const QString kNew = QStringLiteral("新建");
inline const QString kChange = QStringLiteral("更改");
inline QString groupExists(const QString &name)
{
    return QStringLiteral("收藏组 - ") + name + QStringLiteral(" 已经存在!");
}
inline QString exported(const QString &name)
{
    return QStringLiteral("已导出列表 - ") + name;
}
} // namespace FavText

class FavouritesBook {
public:
    // favFolder: the favourites folder; listsFolder: where exports go.
    FavouritesBook(QString favFolder, QString listsFolder);

    struct Node {
        QString text, key; // key: the node's folder
        int depth = 0;     // 0 the root, 1 a group, 2 a folder inside a group
    };
    // Root, then each group followed by the folders inside it.
    QList<Node> tree() const;

    // A click on a node: it becomes current and its items are read.
    void select(const Node &node);
    QString currentGroup() const { return group_; }
    QString currentFolder() const { return folder_; }
    bool groupCurrent() const { return !folder_.isEmpty(); } // rename and delete apply
    QString caption() const;

    // The item list, sorted by path; each item knows its file.
    const QList<Favourites::Entry> &items() const { return items_; }
    QStringList itemPaths() const;
    void reread();

    // "+": a chosen file. "+ 当前Flash": the main player's movie. "+ 当前列表":
    // every playlist entry. Each returns what to tell the user (or nothing).
    Notice addFile(const QString &path);
    Notice addCurrent(const QString &path);
    Notice addList(const QStringList &paths);
    // "-": deletes the item's file; returns the index to select next (-1: none).
    int remove(int index);

    // The input strip's commands. false: the strip stays open (empty name).
    bool newGroup(const QString &name, Notice *notice);
    bool renameGroup(const QString &name, Notice *notice);
    // Deletes the group's files and folder; false when something stayed.
    bool deleteGroup();

    // Writes the items as lists\<group>.OVlist. wrote: a list file changed.
    Notice exportList(bool *wrote);

private:
    bool validName(const QString &name) const;
    bool nameTaken(const QString &name, const QString &except) const;
    bool writable() const;

    QString fav_, lists_;
    QString group_, folder_;
    bool rootCurrent_ = false;
    QList<Favourites::Entry> items_;
};

} // namespace orv
