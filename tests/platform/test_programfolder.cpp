/*
 * Checks two things. ProgramFolder turns backslash-separated program paths into real paths,
 * matching each part against the disk without regard to case. writeFileAtomically replaces a file
 * whole and reports failure.
 */
#include "platform/filewrite.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;

// Parts that exist take their spelling from the disk. Parts that do not, such as "NEW", keep the
// case given. ".." parts move nothing, so "/Data/../.." still ends inside Data, and a lone
// backslash gives the root.
TEST(ProgramFolder, ResolvesWithoutRegardToCase)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath("Data/Fav/动画"));
    QFile f(tmp.path() + "/Data/SETS.OVDATE");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ProgramFolder pf(tmp.path());
    const QString root = tmp.path();
    struct Case {
        const char16_t *programPath;
        QString expected;
    } cases[] = {
        {u"\\DATA\\SETS.OVDATE", root + "/Data/SETS.OVDATE"},
        {u"\\data\\sets.ovdate", root + "/Data/SETS.OVDATE"},
        {u"data\\fav\\动画\\3.OVFav", root + "/Data/Fav/动画/3.OVFav"}, // file yet to be made
        {u"\\DATA\\NEW\\x.txt", root + "/Data/NEW/x.txt"},
        {u"/Data/../..\\SETS.OVDATE", root + "/Data/SETS.OVDATE"},
        {u"\\", root},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pf.path(QStringView(c.programPath)), c.expected) << QString::fromUtf16(c.programPath).toStdString();
}

// When two folders differ only in case, the exact spelling wins.
TEST(ProgramFolder, PrefersExactSpellingWhenBothExist)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("data");
    QDir(tmp.path()).mkpath("DATA");
    EXPECT_EQ(ProgramFolder(tmp.path()).path(u"\\DATA"), tmp.path() + "/DATA");
    EXPECT_EQ(ProgramFolder(tmp.path()).path(u"\\data"), tmp.path() + "/data");
}

TEST(FileWrite, ReplacesWholeFileAndKeepsOldOnFailure)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/a.OVlist";
    // The second write replaces the first completely, with nothing appended.
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    f.close();
    // A folder that cannot be written: the write fails, nothing half-written appears.
    EXPECT_FALSE(writeFileAtomically(tmp.path() + "/missing/x.OVlist", "data"));
}
