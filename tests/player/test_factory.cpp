/*
 * Checks that a copied program folder ships its data files and folders, that its settings file
 * equals the factory backup byte for byte, and that it holds each record's factory value.
 * ProgramFolder resolves backslash-style paths against the copy's root, whether they are written
 * "DATA", "Data" or "data".
 */
#include "player/core/records.h"
#include "platform/programfolder.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orv;

TEST(ProgramFolderLayout, ShipsDataAndFolders)
{
    test::ProgramFolderCopy copy;
    ASSERT_TRUE(copy.isValid());
    ProgramFolder pf(copy.path());
    for (const char16_t *p : {u"\\DATA\\BKSETS.OVDATE", u"\\DATA\\SETS.OVDATE", u"\\DATA\\Color.dat",
                              u"\\Data\\FirstRun.dat", u"\\DATA\\HISTORY.OVDATE", u"\\DATA\\WEB.OVDATE"})
        EXPECT_TRUE(QFile::exists(pf.path(QStringView(p)))) << QString::fromUtf16(p).toStdString();
    for (const char16_t *d : {u"\\data\\fav", u"\\data\\icon", u"\\lists", u"\\skins", u"\\Screenshot", u"\\tools"})
        EXPECT_TRUE(QDir(pf.path(QStringView(d))).exists()) << QString::fromUtf16(d).toStdString();

    // The settings file ships identical to the factory copy and holds the
    // initial value of every record that has one.
    QFile bk(pf.path(u"\\DATA\\BKSETS.OVDATE")), sets(pf.path(u"\\DATA\\SETS.OVDATE"));
    ASSERT_TRUE(bk.open(QIODevice::ReadOnly) && sets.open(QIODevice::ReadOnly));
    EXPECT_EQ(bk.readAll(), sets.readAll());
    const QString file = pf.path(u"\\DATA\\SETS.OVDATE");
    // Each record in the Sets table that has a factory text must select that text when read, and
    // each record without one must read back empty.
    for (const Sets::Info &info : Sets::table()) {
        const RecordValue v = records::read(file, info.record);
        if (info.factory)
            EXPECT_TRUE(v.selects(QString::fromUtf8(info.factory))) << info.record;
        else
            EXPECT_TRUE(v.isEmpty()) << info.record;
    }
    // Spot checks on the stored types: the opacity record holds a 16-bit integer, the red
    // background a 32-bit one, and the history length text.
    EXPECT_EQ(records::read(file, Sets::FlashOpacity), RecordValue::int16(100));
    EXPECT_EQ(records::read(file, Sets::BackRed).type(), RecordValue::Type::Int32);
    EXPECT_EQ(records::read(file, Sets::HistoryLength), RecordValue::text("20"));
}
