// The main window in the test process, on a private copy of the program
// folder.
#include "player/app/form2.h"
#include "player/core/listfile.h"
#include "player/core/records.h"
#include "testfolder.h"

#include <QApplication>
#include <functional>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orv;

namespace {

struct Window {
    test::ProgramFolderCopy copy;
    ProgramFolder folder{copy.path()};
    Options options{folder.path(u"\\DATA\\SETS.OVDATE")};
    std::unique_ptr<Form2> w;

    explicit Window(const std::function<void(const QString &save)> &before = {})
    {
        QFile::remove(copy.file("DATA/FirstRun.dat"));
        if (before)
            before(copy.file("DATA/SAVE.OVDATE"));
        options.loadAll();
        w = std::make_unique<Form2>(folder, options);
        w->loadState(QString());
        w->show();
        QApplication::processEvents();
    }
    Form4 *form4() const { return w->findChild<Form4 *>(); }
};

} // namespace

TEST(MainWindow, SaveListFormHidesTheWindowUntilItCloses)
{
    Window f;
    ASSERT_TRUE(f.copy.isValid());
    f.w->playlist().append({"/m/a.swf", "/m/b.swf"});
    f.w->saveList();
    EXPECT_TRUE(f.form4()->isVisible());
    EXPECT_FALSE(f.w->isVisible());
    f.form4()->nameField()->setText("甲");
    f.form4()->actionButton()->click();
    EXPECT_FALSE(f.form4()->isVisible());
    EXPECT_TRUE(f.w->isVisible());
    EXPECT_EQ(ListFile::read(f.copy.file("lists/甲.OVlist")), (QStringList{"/m/a.swf", "/m/b.swf"}));

    // Closed by its close box: the window comes back too.
    f.w->saveList();
    EXPECT_FALSE(f.w->isVisible());
    f.form4()->close();
    EXPECT_TRUE(f.w->isVisible());

    // The rename form leaves the window where it is.
    f.w->renameList();
    EXPECT_TRUE(f.form4()->isVisible());
    EXPECT_TRUE(f.w->isVisible());
    f.form4()->close();
}

TEST(MainWindow, PanelPageFilterColourAndZoomKnobSurviveARun)
{
    Window f([](const QString &save) {
        records::write(save, Save::FunctionPage, RecordValue::int16(3));
        records::write(save, Save::FilterColour, RecordValue::int32(0x123456));
        records::write(save, Save::ZoomKnob, RecordValue::single(450));
    });
    const ExitState s = f.w->collectState();
    EXPECT_EQ(s.functionPage, 3);
    EXPECT_EQ(s.filterColour, 0x123456);
    EXPECT_EQ(s.zoomKnob, 450);
}
