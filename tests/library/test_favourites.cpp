/*
 * Tests favourites storage and the FavouritesBook the library window drives. Each group is a
 * folder under data/fav and each favourite a slot file holding a 16-bit little-endian length and
 * then the path; Favourites reads and writes single slots and whole groups, and the book adds,
 * sorts, removes and exports entries, returning a Notice for anything the user should be told. The
 * cases cover length and count limits, damaged and unreadable slot files, the group tree and
 * caption, creating, renaming and deleting groups, and export to the lists folder.
 */
#include "commands/menutrees.h"
#include "fakelibraryhost.h"
#include "library/favouritesbook.h"
#include "player/core/listfile.h"
#include "player/core/records.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {
// Node for a group at depth 1, creating its folder first.
FavouritesBook::Node groupNode(const LibraryFolder &f, const QString &name)
{
    return {name, f.group(name), 1};
}
// Slot files in a group, used to count what a call wrote.
QStringList slotNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

TEST(Favourites, FileIsLengthThenGbkPathAndNothingElse)
{
    LibraryFolder f;
    const QString g = f.group(QStringLiteral("动画"));
    const QString path = QStringLiteral("/home/u/动画/猫.swf");
    int slot = -1;
    ASSERT_EQ(Favourites::add(g, path, &slot), Favourites::Stored::Ok);
    EXPECT_EQ(slot, 0);
    // Expected file: two-byte length, low byte first, then the encoded path; the length is below
    // 256, so its second byte is zero.
    const QByteArray gbk = QByteArray("/home/u/") + QByteArray::fromHex("b6afbbad") + "/" + QByteArray::fromHex("c3a8") + ".swf";
    QByteArray expected;
    expected.append(char(gbk.size())).append('\0').append(gbk);
    EXPECT_EQ(bytesOf(g + "/0.OVFav"), expected);

    // The menu reads what the window writes, and the window reads what a
    // plain record writer leaves (a whole padded record).
    records::write(g + "/1.OVFav", FavEntry::Path, RecordValue::text(QStringLiteral("/m/狗.swf")), RecordEncoding::PlainText);
    const auto groups = readFavourites(f.fav);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("动画"));
    // Entries come back in slot order, 0 then 1.
    EXPECT_EQ(groups[0].paths, (QStringList{path, QStringLiteral("/m/狗.swf")}));
    EXPECT_EQ(Favourites::readEntry(g + "/1.OVFav"), QStringLiteral("/m/狗.swf"));
}

TEST(Favourites, PathsLongerThanTheRecordAreRefusedAndNothingIsWritten)
{
    LibraryFolder f;
    const QString g = f.group("g");
    struct Case {
        QString path;
        bool fits;
    } cases[] = {
        {"/" + QString(125, 'a'), true},          // 126 bytes
        {"/" + QString(126, 'a'), false},         // 127 bytes
        {QString(63, QChar(0x732B)), true},       // 63 Chinese characters: 126 bytes
        {QString(63, QChar(0x732B)) + "a", false},
    };
    // The limit is 126 encoded bytes: ASCII takes one byte per character, the Chinese character
    // two.
    for (const auto &c : cases) {
        const auto before = slotNames(g);
        const auto r = Favourites::add(g, c.path);
        EXPECT_EQ(r == Favourites::Stored::Ok, c.fits) << c.path.size();
        // A refused path leaves no slot file behind.
        EXPECT_EQ(slotNames(g).size(), before.size() + (c.fits ? 1 : 0));
    }

    FavouritesBook book(f.fav, f.lists);
    book.select(groupNode(f, "g"));
    // Through the book the same limit gives kTooLong, and only the two paths that fit are listed.
    const Notice n = book.addFile("/" + QString(200, 'x'));
    EXPECT_EQ(n.text, FavText::kTooLong);
    EXPECT_EQ(book.items().size(), 2);
}

TEST(Favourites, DamagedFilesReadAsWhatIsThereAndBlockNoSlot)
{
    LibraryFolder f;
    const QString g = f.group("g");
    // Length bytes F4 01 read as 0x01F4 = 500, more than the 10 bytes present; the reader returns
    // those 10.
    writeFile(g + "/0.OVFav", QByteArray("\xF4\x01/short.swf", 12)); // claims 500 bytes
    writeFile(g + "/1.OVFav", QByteArray());                       // empty
    writeFile(g + "/2.OVFav", QByteArray("\x05", 1));              // one byte
    writeFile(g + "/notes.txt", QByteArray("\x03\x00" "abcdef", 8));  // any name is read
    // The four files come back as 0, 1, 2, then notes.txt; too-short files give an empty path.
    const auto entries = Favourites::readGroup(g);
    QStringList paths;
    for (const auto &e : entries)
        paths << e.path;
    EXPECT_EQ(paths, (QStringList{"/short.swf", "", "", "abc"}));

    // A file that cannot be read counts as a free slot but is never overwritten.
    if (::geteuid() != 0) {
        writeFile(g + "/3.OVFav", QByteArray("\x02\x00zz", 4));
        QFile(g + "/3.OVFav").setPermissions(QFileDevice::WriteOwner);
        // freeSlot counts the unreadable file as free, yet add moves on to slot 4 and its contents
        // survive.
        EXPECT_EQ(Favourites::freeSlot(g), 3);
        int slot = -1;
        ASSERT_EQ(Favourites::add(g, "/new.swf", &slot), Favourites::Stored::Ok);
        EXPECT_EQ(slot, 4);
        QFile(g + "/3.OVFav").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(Favourites::readEntry(g + "/3.OVFav"), QStringLiteral("zz"));
    }
    EXPECT_EQ(Favourites::readGroup(f.fav + "/missing").size(), 0);
}

TEST(Favourites, SlotsAreReusedAndRemovingDeletesTheFileOfThatPath)
{
    LibraryFolder f;
    FavouritesBook book(f.fav, f.lists);
    book.select(groupNode(f, "g"));
    // Added in reverse order, so slot n holds paths[n] while the list is sorted.
    const QStringList paths{"/f.swf", "/e.swf", "/d.swf", "/c.swf", "/b.swf", "/a.swf"};
    for (const QString &p : paths)
        EXPECT_TRUE(book.addFile(p).empty());
    // Sorted by path while slot n holds paths[n].
    EXPECT_EQ(book.itemPaths(), (QStringList{"/a.swf", "/b.swf", "/c.swf", "/d.swf", "/e.swf", "/f.swf"}));
    // Index 2 of the sorted list is /c.swf, stored in slot 3; its file goes and the returned index
    // selects the item that moved up.
    const int next = book.remove(2); // "/c.swf", slot 3
    EXPECT_EQ(next, 2);
    EXPECT_FALSE(QFile::exists(f.fav + "/g/3.OVFav"));
    EXPECT_EQ(book.itemPaths(), (QStringList{"/a.swf", "/b.swf", "/d.swf", "/e.swf", "/f.swf"}));
    // Slot 3 is the lowest free one again and is reused.
    EXPECT_TRUE(book.addCurrent("/动画.swf").empty());
    EXPECT_EQ(Favourites::readEntry(f.fav + "/g/3.OVFav"), QStringLiteral("/动画.swf"));
    // After the add there are six items; removing the last leaves nothing to select, and an index
    // past the end also gives -1.
    EXPECT_EQ(book.remove(5), -1); // the last item: nothing selected after
    EXPECT_EQ(book.remove(9), -1);
}

TEST(Favourites, LimitsOfNinetyNineAndAHundredSlots)
{
    LibraryFolder f;
    FavouritesBook book(f.fav, f.lists);
    book.select(groupNode(f, "g"));
    QStringList ninetyNine;
    for (int i = 0; i < 99; ++i)
        ninetyNine << QStringLiteral("/m%1.swf").arg(i);
    // Adding 99 at once is refused with nothing stored, while 98 are accepted.
    EXPECT_EQ(book.addList(ninetyNine).text, FavText::kTooMany);
    EXPECT_TRUE(book.items().isEmpty());
    EXPECT_TRUE(book.addList(ninetyNine.mid(0, 98)).empty());
    EXPECT_EQ(book.items().size(), 98);
    EXPECT_TRUE(book.addCurrent("/x.swf").empty());
    EXPECT_EQ(book.addCurrent("/y.swf").text, FavText::kTooMany); // 99 items now
    EXPECT_TRUE(book.addFile("/y.swf").empty());                  // the last slot
    EXPECT_TRUE(book.addFile("/z.swf").empty());                  // full: nothing, no message
    // addCurrent stops at 99 items; addFile fills the 100th slot and after that adds nothing.
    EXPECT_EQ(book.items().size(), 100);
    EXPECT_FALSE(book.itemPaths().contains("/z.swf"));
}

TEST(Favourites, NoGroupOrTheRootRefusesAdding)
{
    LibraryFolder f;
    FavouritesBook book(f.fav, f.lists);
    // With no group selected every way of adding reports kAddFailed.
    EXPECT_EQ(book.addCurrent("/a.swf").text, FavText::kAddFailed);
    EXPECT_EQ(book.addList({"/a.swf"}).text, FavText::kAddFailed);
    EXPECT_EQ(book.addFile("/a.swf").text, FavText::kAddFailed);
    const auto tree = book.tree();
    // The root node can be selected but is not a group, so adding still fails, with an error icon.
    book.select(tree[0]);
    EXPECT_EQ(book.caption(), QStringLiteral("Flash收藏夹"));
    EXPECT_FALSE(book.groupCurrent());
    EXPECT_EQ(book.addCurrent("/a.swf").text, FavText::kAddFailed);
    EXPECT_EQ(book.addCurrent("/a.swf").icon, Notice::Icon::Error);
}

TEST(Favourites, TreeGroupsAndCaption)
{
    LibraryFolder f;
    f.group("b/inner");
    f.group("a");
    FavouritesBook book(f.fav, f.lists);
    // Root first, then groups depth-first in name order, each keyed by its full folder path.
    const auto tree = book.tree();
    ASSERT_EQ(tree.size(), 4);
    EXPECT_EQ(tree[0].text, QStringLiteral("Flash收藏夹"));
    EXPECT_EQ(tree[0].key, f.fav);
    EXPECT_EQ((QStringList{tree[1].text, tree[2].text, tree[3].text}), (QStringList{"a", "b", "inner"}));
    EXPECT_EQ(tree[3].depth, 2);
    EXPECT_EQ(tree[3].key, f.fav + "/b/inner");
    book.select(tree[2]);
    EXPECT_EQ(book.caption(), QStringLiteral("Flash收藏夹 - [b]"));
    EXPECT_TRUE(book.groupCurrent());
}

TEST(Favourites, GroupCommands)
{
    LibraryFolder f;
    FavouritesBook book(f.fav, f.lists);
    Notice n;
    EXPECT_FALSE(book.newGroup(QString(), &n)); // the strip stays
    EXPECT_TRUE(book.newGroup(QStringLiteral("游戏"), &n));
    EXPECT_TRUE(n.empty());
    EXPECT_TRUE(QFileInfo(f.fav + "/游戏").isDir());
    // Taken names (in any letter case) and names that are no single folder.
    f.group("Abc");
    // Each is refused with a groupExists notice while newGroup still returns true: a
    // case-insensitive clash, an existing name, and names that would leave the fav folder or span
    // folders.
    for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("游戏"), QStringLiteral("../out"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        n = {};
        EXPECT_TRUE(book.newGroup(bad, &n));
        EXPECT_EQ(n.text, FavText::groupExists(bad));
    }
    // ../out created nothing beside fav.
    EXPECT_FALSE(QFileInfo(f.dir.path() + "/data/out").exists());

    book.select(groupNode(f, "Abc"));
    book.addFile("/a.swf");
    n = {};
    // A taken name only produces the notice.
    EXPECT_TRUE(book.renameGroup(QStringLiteral("游戏"), &n));
    EXPECT_EQ(n.text, FavText::groupExists(QStringLiteral("游戏")));
    n = {};
    EXPECT_TRUE(book.renameGroup(QStringLiteral("动画"), &n));
    EXPECT_TRUE(n.empty());
    // Renaming moves the folder with its slot files and updates the caption.
    EXPECT_TRUE(QFile::exists(f.fav + "/动画/0.OVFav"));
    EXPECT_EQ(book.caption(), QStringLiteral("Flash收藏夹 - [动画]"));

    // A group holding a folder keeps the folder; its files go.
    f.group("动画/sub");
    // Delete removes the slot files but keeps a folder that still holds a subfolder, and returns
    // false.
    EXPECT_FALSE(book.deleteGroup());
    EXPECT_FALSE(QFile::exists(f.fav + "/动画/0.OVFav"));
    EXPECT_TRUE(QFileInfo(f.fav + "/动画").isDir());
    QDir(f.fav + "/动画").rmdir("sub");
    EXPECT_TRUE(book.deleteGroup());
    EXPECT_FALSE(QFileInfo(f.fav + "/动画").exists());
}

TEST(Favourites, ExportWritesTheGroupsList)
{
    LibraryFolder f;
    FavouritesBook book(f.fav, f.lists);
    bool wrote = true;
    // With nothing selected, export does nothing and says nothing.
    EXPECT_TRUE(book.exportList(&wrote).empty()); // nothing current
    EXPECT_FALSE(wrote);
    book.select(groupNode(f, "abc"));
    // A group with no entries gives kEmptyList and writes no file.
    EXPECT_EQ(book.exportList(&wrote).text, FavText::kEmptyList);
    EXPECT_FALSE(wrote);
    // An old list whose name differs from the group's only in case.
    writeFile(f.lists + "/ABC.OVlist", "\"old\"\r\n");
    book.addFile("/m/b.swf");
    book.addFile("/m/猫.swf");
    book.addFile("/m/a.swf");
    const Notice n = book.exportList(&wrote);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(n.text, QStringLiteral("已导出列表 - abc"));
    // Only the old name remains and no second file appears, so the existing list is matched
    // regardless of case.
    EXPECT_EQ(QDir(f.lists).entryList(QDir::Files), QStringList{"ABC.OVlist"});
    // Its content becomes the group's paths in sorted order.
    EXPECT_EQ(ListFile::read(f.lists + "/ABC.OVlist"), (QStringList{"/m/a.swf", "/m/b.swf", "/m/猫.swf"}));
}
