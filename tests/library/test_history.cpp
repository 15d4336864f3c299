/*
 * Tests HistoryBook, which reads numbered text records of played paths into a bounded list, takes
 * its length limit and its refusal notice from Options, exports the list to a named list file, and
 * deletes the record file on clear. HistoryFolder gives each test a temporary folder holding the
 * record file path and a lists subfolder, and put writes paths as records numbered from 1. Each
 * test builds the book on those two paths and calls load before it reads entries or exports,
 * because load is what fills the list from the file.
 */
#include "fakelibraryhost.h"
#include "library/historybook.h"
#include "player/core/listfile.h"
#include "player/core/options.h"
#include "player/core/records.h"

#include <QTemporaryDir>

using namespace orv;
using namespace orv::test;

namespace {
// Owns a QTemporaryDir, so the record file and the lists folder disappear when the fixture goes
// out of scope.
struct HistoryFolder {
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir already exists when file and lists call
    // dir.path().
    QString file = dir.path() + "/HISTORY.OVDATE";
    QString lists = dir.path() + "/lists";
    // The lists folder is created up front so the export test can count files in it and write into
    // it.
    HistoryFolder() { QDir().mkpath(lists); }
    void put(const QStringList &paths)
    {
        // Record numbers start at 1: paths[0] goes to record 1, so five paths fill records 1 to 5.
        for (int i = 0; i < paths.size(); ++i)
            records::write(file, i + 1, RecordValue::text(paths[i]));
    }
};
} // namespace

TEST(History, WindowListsUpToTheMaximumAndTheFirstEmptyRecord)
{
    HistoryFolder h;
    HistoryBook book(h.file, h.lists);
    book.load(20);
    // No record file exists yet, so load yields an empty list instead of failing.
    EXPECT_TRUE(book.entries().isEmpty()); // no file yet
    h.put({"/c.swf", "/动画.swf", "/a.swf", "/z.swf", "/y.swf"});
    struct Case {
        int maximum;
        QStringList expected;
    } cases[] = {
        {20, {"/c.swf", "/动画.swf", "/a.swf", "/z.swf", "/y.swf"}},
        {3, {"/c.swf", "/动画.swf", "/a.swf"}}, // the rest stays in the file
        {0, {}},
    };
    for (const auto &c : cases) {
        // load re-reads the file on each call with the new maximum: 3 keeps only the first three
        // records, and 0 yields an empty list.
        book.load(c.maximum);
        EXPECT_EQ(book.entries(), c.expected) << c.maximum;
    }
    // Blanking record 2 ends the list there: load stops at the first empty record even though
    // records 3 to 5 still hold paths, so only /c.swf remains.
    records::write(h.file, 2, RecordValue::text(QString()));
    book.load(20);
    EXPECT_EQ(book.entries(), QStringList{"/c.swf"});
}

TEST(History, OptionsGiveRefusalAndMaximum)
{
    QTemporaryDir dir;
    Options options(dir.path() + "/SETS.OVDATE");
    // The length is stored as the text "5", and maximum reads it back as the number 5.
    options.set(Sets::HistoryLength, QStringLiteral("5"));
    EXPECT_EQ(HistoryBook::maximum(options), 5);
    EXPECT_TRUE(HistoryBook::refusal(options).empty());
    // Once NoHistory is set, refusal returns a notice with both a title and a text instead of an
    // empty one.
    options.set(Sets::NoHistory, 1);
    const Notice n = HistoryBook::refusal(options);
    EXPECT_EQ(n.text, QStringLiteral("历史记录功能已经被禁用！\n你可以到 [设置] 中将它打开。"));
    EXPECT_EQ(n.title, QStringLiteral("此功能已被禁止"));
}

TEST(History, ExportTakesTwoPressesAndRefusesBadNames)
{
    HistoryFolder h;
    HistoryBook book(h.file, h.lists);
    Notice n;
    book.load(20);
    // With no entries, export does nothing, even when a name is given, and the name field stays
    // hidden.
    EXPECT_EQ(book.pressExport("x", &n), HistoryBook::ExportStep::Nothing); // empty list
    EXPECT_FALSE(book.nameShown());
    h.put({"/b.swf", "/猫.swf"});
    book.load(20);
    // The first press on a non-empty list only reveals the name field; nothing is written,
    // although "x" is passed.
    EXPECT_EQ(book.pressExport("x", &n), HistoryBook::ExportStep::ShowName);
    EXPECT_TRUE(book.nameShown());
    EXPECT_EQ(book.pressExport(QString(), &n), HistoryBook::ExportStep::Refused);
    EXPECT_EQ(n.text, QStringLiteral("请输入当前列表名称"));
    // A slash, a backslash with "..", and a 300-character name are each refused; n is reset on
    // every pass so the non-empty check tests this call alone.
    for (const QString &bad : {QStringLiteral("a/b"), QStringLiteral("..\\up"), QString(300, QChar('n'))}) {
        n = {};
        EXPECT_EQ(book.pressExport(bad, &n), HistoryBook::ExportStep::Refused) << bad.size();
        EXPECT_FALSE(n.empty());
    }
    // None of the refused presses left a file in the lists folder.
    EXPECT_EQ(QDir(h.lists).entryList(QDir::Files).size(), 0);
    // An existing list of the same name is overwritten: reading it back gives only the two history
    // paths, without "old".
    writeFile(h.lists + "/最近.OVlist", "\"old\"\r\n");
    EXPECT_EQ(book.pressExport(QStringLiteral("最近"), &n), HistoryBook::ExportStep::Written);
    EXPECT_EQ(ListFile::read(h.lists + "/最近.OVlist"), (QStringList{"/b.swf", "/猫.swf"}));
}

TEST(History, ClearDeletesTheFile)
{
    HistoryFolder h;
    h.put({"/a.swf"});
    HistoryBook book(h.file, h.lists);
    book.load(20);
    // clear empties the list in memory and also removes the record file from disk.
    book.clear();
    EXPECT_TRUE(book.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(h.file));
}
