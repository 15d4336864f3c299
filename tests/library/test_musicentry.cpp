// Entering music mode from the main window and handing the list back.
#include "../commands/fakehost.h"

#include "library/librarywindows.h"
#include "library/musicfrm.h"
#include "platform/mastervolume.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>

using namespace orv;
using namespace orv::test;

TEST(MusicEntry, TakesTheMainWindowsListAndGivesItBack)
{
    // A master volume is installed before the windows are built, so the volume control finds a
    // mixer.
    setMasterVolume(std::make_unique<StandInMasterVolume>());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("skins"));
    FakeHost host;
    host.list.paths = {dir.filePath("a.swf"), dir.filePath("b.swf")};
    host.movie = host.list.paths[1];
    // Order 2 maps to MusicRules::Loop.
    host.order = 2; // loop
    Options options(dir.filePath("SETS.OVDATE"));
    QWidget main;
    main.show();
    LibraryWindows windows(&main, host, options, ProgramFolder(dir.path()), {});

    // openMusic hides the main window and shows the music window with the host's list and play
    // order.
    windows.openMusic();
    MusicFrm *w = windows.music();
    ASSERT_TRUE(w);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->rules().items(), host.list.paths);
    EXPECT_EQ(w->rules().order(), MusicRules::Loop);
    EXPECT_EQ(w->list()->count(), 2);

    // Entering again starts afresh.
    windows.openMusic();
    // The pointer is fetched again after the second openMusic instead of reusing the earlier one.
    w = windows.music();
    EXPECT_EQ(w->rules().items().size(), 2);

    w->rules().select(0);
    w->rules().removeSelected();
    host.calls.clear();
    // Image9 writes the remaining list back to the host and then asks it to refresh the list and
    // show the main window.
    w->press("Image9");
    EXPECT_EQ(host.list.paths, QStringList{dir.filePath("b.swf")});
    EXPECT_TRUE(host.calls.contains("refreshList"));
    EXPECT_TRUE(host.calls.contains("showMainWindow"));
    // The window deletes itself later; delivering the posted DeferredDelete events lets music()
    // report it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(windows.music()) << "closed and gone";
}
