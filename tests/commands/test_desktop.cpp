/*
 * Tests the countdown rules, the generated desktop HTML page, the page-generator and timer
 * dialogs, the DesktopWindows commands, and the saver's argument parsing and exit codes.
 * TimerRules is driven with an Effects recorder that logs each action as text. Dialog controls are
 * found by object name and clicked directly, with hooks replacing warning boxes and outside
 * programs. DesktopFixture installs a Recorder as the program runner, points the DesktopWindows
 * places into a temporary home, and removes the runner in its destructor. The saver process test
 * runs only when the saver binary has been built.
 */
#include "commands/desktopgenerator.h"
#include "commands/desktoppage.h"
#include "commands/desktopwindows.h"
#include "commands/saver/saverrules.h"
#include "commands/timerdialog.h"
#include "commands/timerrules.h"
#include "fakehost.h"
#include "platform/programs.h"
#include "platform/text.h"
#include "testfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

using namespace orv;
using orv::test::FakeHost;
using orv::test::readFile;

namespace {

// Logs each action TimerRules triggers as one text entry. fileExists answers only from `files`, so
// a test decides whether the file to play exists.
struct Effects : TimerRules::Effects {
    QStringList done;
    QSet<QString> files;
    void shutDown() override { done << "shutDown"; }
    void closeProgram() override { done << "close"; }
    bool fileExists(const QString &p) const override { return files.contains(p); }
    void playFile(const QString &p) override { done << "play " + p; }
    void error(const QString &t) override { done << "error " + t; }
};

// Splits the decoded page on CR LF. The last piece must be empty, so a page that does not end with
// CR LF fails here. That empty tail is dropped from the returned rows.
QStringList rowsOf(const QByteArray &page)
{
    QStringList rows = text::decode(page).split(QStringLiteral("\r\n"));
    EXPECT_EQ(rows.takeLast(), QString()); // every row ends with CR LF
    return rows;
}

} // namespace

TEST(TimerRules, StartChecksAndCountsDown)
{
    TimerRules t;
    // Both boxes at zero give a total length of 0, which is refused before any digit check.
    EXPECT_EQ(t.startPause("00", "00", TimerRules::ShutDown, ""), TimerRules::Start::NeedLength);
    EXPECT_EQ(TimerRules::message(TimerRules::Start::NeedLength), QStringLiteral("请先输入倒计时的长度!"));
    EXPECT_EQ(t.startPause("0a", "10", TimerRules::ShutDown, ""), TimerRules::Start::NotDigits);
    // A minus sign counts as a non-digit, so negative lengths never start.
    EXPECT_EQ(t.startPause("-1", "10", TimerRules::ShutDown, ""), TimerRules::Start::NotDigits);
    EXPECT_EQ(t.startPause("00", "10", TimerRules::PlayFile, ""), TimerRules::Start::NeedFile);
    EXPECT_EQ(TimerRules::message(TimerRules::Start::NeedFile), QStringLiteral("请选择需要定时播放的文件!"));
    EXPECT_FALSE(t.running());

    Effects fx;
    // One minute and 30 seconds gives a countdown of 90 seconds. The file argument is dropped
    // because the action is not PlayFile.
    ASSERT_EQ(t.startPause("01", "30", TimerRules::CloseProgram, "ignored"), TimerRules::Start::Started);
    EXPECT_EQ(t.file(), QString()); // only kept for the play action
    // The first tick goes from 90 to 89 seconds, shown as "01" and "29", and returns false because
    // zero is not reached.
    EXPECT_FALSE(t.tick(fx));
    EXPECT_EQ(t.minutesText(), "01");
    EXPECT_EQ(t.secondsText(), "29");
    // `ticks` already counts the first tick. The loop counts each further false tick, and the
    // final true tick is not counted, so ticks + 1 is the total tick count.
    int ticks = 1;
    while (!t.tick(fx))
        ++ticks;
    EXPECT_EQ(ticks + 1, 90);
    EXPECT_EQ(fx.done, QStringList{"close"});
    EXPECT_FALSE(t.running());
    EXPECT_FALSE(t.tick(fx)); // stopped: nothing more happens
}

TEST(TimerRules, PauseKeepsTheRestAndActionsRunAtZero)
{
    TimerRules t;
    Effects fx;
    // A 44-second countdown after two ticks leaves 42 seconds.
    ASSERT_EQ(t.startPause("00", "44", TimerRules::ShutDown, ""), TimerRules::Start::Started);
    t.tick(fx);
    t.tick(fx);
    // A second startPause while the countdown runs pauses it and ignores its arguments, including
    // the unparsable boxes.
    EXPECT_EQ(t.startPause("x", "x", 0, ""), TimerRules::Start::Paused); // the boxes do not matter when pausing
    EXPECT_EQ(t.remaining(), 42);
    EXPECT_FALSE(t.tick(fx));
    EXPECT_EQ(t.remaining(), 42);
    // Restarts from the displayed text, "00" and "42". The remaining 42 ticks then reach zero and
    // run the shut-down action exactly once.
    ASSERT_EQ(t.startPause(t.minutesText(), t.secondsText(), TimerRules::ShutDown, ""), TimerRules::Start::Started);
    for (int i = 0; i < 42; ++i)
        t.tick(fx);
    EXPECT_EQ(fx.done, QStringList{"shutDown"});

    const struct {
        bool exists;
        QString expected;
    } plays[] = {{true, "play /m/a b.swf"}, {false, "error 文件/m/a b.swf不存在!!"}};
    for (const auto &p : plays) {
        fx.done.clear();
        fx.files.clear();
        if (p.exists)
            fx.files << "/m/a b.swf";
        ASSERT_EQ(t.startPause("0", "1", TimerRules::PlayFile, "/m/a b.swf"), TimerRules::Start::Started);
        EXPECT_TRUE(t.tick(fx));
        EXPECT_EQ(fx.done, QStringList{p.expected});
        EXPECT_FALSE(t.running());
    }
    // The labels are looked up by action index 0, 1 and 2, the same indices the dialog's radio
    // buttons use.
    EXPECT_EQ(TimerRules::actionLabel(0), QStringLiteral("后自动关机"));
    EXPECT_EQ(TimerRules::actionLabel(1), QStringLiteral("后自动退出Orvane"));
    EXPECT_EQ(TimerRules::actionLabel(2), QStringLiteral("后自动开始播放"));
}

// With the default options, autoplay and loop are on and the quality is medium. Quality index 0
// gives high, 1 gives medium and 2 gives low. Rows 26 to 28 carry Play, Loop and Quality, and row
// 35 carries the background colour.
TEST(DesktopPage, RowsFollowTheOptions)
{
    DesktopPageOptions o;
    o.moviePath = "/home/u/动画/a b.swf";
    o.controlPath = "/opt/Orvane/flash.ocx";
    const QByteArray page = desktopPage(o);
    // GBK bytes for the title's "桌面".
    EXPECT_TRUE(page.startsWith(QByteArray("<HTML><HEAD><TITLE>") + text::encode(u"→ [Zozir Azivad Ozevi] OrvaneFlash桌面  ←")));
    // Checks the raw bytes rather than the decoded text, so the page's encoding is tested as well.
    // The two spaces after the title word belong to the title.
    EXPECT_TRUE(page.contains("OrvaneFlash\xD7\xC0\xC3\xE6  "));
    QStringList rows = rowsOf(page);
    // 38 rows remain once rowsOf has removed the empty piece after the final CR LF.
    ASSERT_EQ(rows.size(), 38);
    EXPECT_EQ(rows[4], R"(if (navigator.appName && navigator.appName.indexOf() != -1 && navigator.userAgent.indexOf() != -1 && navigator.userAgent.indexOf( 3.1 ) == -1) {)");
    EXPECT_EQ(rows[5], R"(document.write('<SCRIPT LANGUAGE=VBScript\> \n');)");
    EXPECT_EQ(rows[14], R"(if (command == "") {)");
    EXPECT_EQ(rows[20], R"(<OBJECT id=desktop name=desktop  width= "100%" height= "100%" style="POSITION: absolute; LEFT: 0%; TOP: 0%;" classid=clsid:D27CDB6E-AE6D-11cf-96B8-444553540000 codebase="/opt/Orvane/flash.ocx" > )");
    // The movie path is inserted as given, with its spaces and non-ASCII characters unescaped,
    // into both Src and Movie.
    EXPECT_EQ(rows[23], QStringLiteral(R"(<param name="Src" value="/home/u/动画/a b.swf">)"));
    EXPECT_EQ(rows[24], QStringLiteral(R"(<param name="Movie" value="/home/u/动画/a b.swf">)"));
    EXPECT_EQ(rows.mid(26, 3), (QStringList{R"(<param name="Play" value="1">)", R"(<param name="Loop" value="1">)", R"(<param name="Quality" value="medium">)"}));
    EXPECT_EQ(rows[35], R"(<param name="BGColor" value="">)");
    EXPECT_EQ(rows[37], R"(<param name="Stacking" value="below"></OBJECT></BODY></HTML>)");

    o.autoPlay = o.loop = false;
    o.quality = 2;
    rows = rowsOf(desktopPage(o));
    EXPECT_EQ(rows.mid(26, 3), (QStringList{R"(<param name="Play" value="0">)", R"(<param name="Loop" value="0">)", R"(<param name="Quality" value="low">)"}));
    o.quality = 0;
    EXPECT_EQ(rowsOf(desktopPage(o))[28], R"(<param name="Quality" value="high">)");

    // quickPageOptions takes a movie and the program folder. It builds the control path as that
    // folder plus /flash.ocx, keeps autoplay, loop and medium quality, and sets a background
    // colour where the default page leaves it empty.
    const QStringList quick = rowsOf(desktopPage(quickPageOptions("/m.swf", "/opt/Orvane")));
    EXPECT_TRUE(quick[20].endsWith(R"(codebase="/opt/Orvane/flash.ocx" > )"));
    EXPECT_EQ(quick.mid(26, 3), (QStringList{R"(<param name="Play" value="1">)", R"(<param name="Loop" value="1">)", R"(<param name="Quality" value="medium">)"}));
    EXPECT_EQ(quick[35], R"(<param name="BGColor" value="003366">)");
}

TEST(DesktopPage, NamesAndTargetPaths)
{
    // targetPath appends ".html" to the name inside the folder. A trailing slash on the folder
    // does not double the separator.
    EXPECT_EQ(DesktopGeneratorRules("/home/u").targetPath("桌面"), QStringLiteral("/home/u/桌面.html"));
    EXPECT_EQ(DesktopGeneratorRules("/home/u/").targetPath("a"), "/home/u/a.html");
    EXPECT_EQ(DesktopGeneratorRules::checkName(""), QStringLiteral("请输入文件名称"));
    // Names containing a separator, names that are only dots, and names of 300 characters are
    // refused with a message. Spaces, parentheses and non-ASCII characters are accepted.
    for (const char *bad : {"a/b", "..", "."})
        EXPECT_FALSE(DesktopGeneratorRules::checkName(bad).isEmpty()) << bad;
    EXPECT_FALSE(DesktopGeneratorRules::checkName(QString(300, 'x')).isEmpty());
    EXPECT_TRUE(DesktopGeneratorRules::checkName("我的 桌面 (1)").isEmpty());
}

TEST(DesktopGenerator, WritesThePageAndRefusesBadNames)
{
    QTemporaryDir dir;
    DesktopGenerator g("/m/a.swf", "/opt/Orvane/flash.ocx", dir.path());
    EXPECT_EQ(g.windowTitle(), QStringLiteral("- Flash动态桌面生成器 -"));
    QStringList warnings;
    // The hooks replace the warning box and the display-settings launcher. Returning false makes
    // the generator report that the settings could not be opened.
    g.warn = [&](const QString &t) { warnings << t; };
    int opened = 0;
    g.openDisplaySettings = [&] { ++opened; return false; };
    auto *name = g.findChild<QLineEdit *>("Text1");
    auto *target = g.findChild<QLineEdit *>("Text2");
    ASSERT_TRUE(name && target);
    EXPECT_TRUE(target->isReadOnly());
    EXPECT_EQ(g.findChild<QPushButton *>("cmdBrowse")->toolTip(), "...");
    for (const char *n : {"chkAutoPlay", "chkLoop", "chkOpenSettings", "optQuality(0)", "optQuality(1)", "optQuality(2)", "cmdOK", "cmdCancel", "lblNote"})
        EXPECT_NE(g.findChild<QWidget *>(n), nullptr) << n;

    EXPECT_FALSE(g.generate());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("请输入文件名称")});
    name->setText("a/b");
    EXPECT_FALSE(g.generate());
    // A refused name writes nothing into the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    name->setText("桌面");
    // The read-only target box follows the name box as it is typed.
    EXPECT_EQ(target->text(), dir.path() + QStringLiteral("/桌面.html"));
    test::writeFile(target->text(), "old");
    g.findChild<QCheckBox *>("chkAutoPlay")->setChecked(false);
    g.findChild<QRadioButton *>("optQuality(2)")->setChecked(true);
    g.findChild<QCheckBox *>("chkOpenSettings")->setChecked(true);
    warnings.clear();
    g.findChild<QPushButton *>("cmdOK")->click();
    // The fields are the movie, control path, autoplay, loop, quality index and background colour,
    // matching the boxes changed above.
    DesktopPageOptions o{"/m/a.swf", "/opt/Orvane/flash.ocx", false, true, 2, ""};
    EXPECT_EQ(readFile(target->text()), desktopPage(o)); // replaced without asking
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("不能打开显示设置!")});

    // A read-only folder: a message and no file.
    QDir(dir.path()).mkdir("ro");
    // Owner read and execute only, so no file can be created in the folder.
    QFile::setPermissions(dir.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    g.setFolder(dir.path() + "/ro");
    warnings.clear();
    EXPECT_FALSE(g.generate());
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(QDir(dir.path() + "/ro").isEmpty());
    // Write permission is restored so QTemporaryDir can delete the folder at the end of the test.
    QFile::setPermissions(dir.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A folder that does not exist also gives exactly one warning.
    g.setFolder(dir.path() + "/missing");
    warnings.clear();
    EXPECT_FALSE(g.generate());
    EXPECT_EQ(warnings.size(), 1);
}

TEST(TimerDialog, ControlsFollowTheCountdown)
{
    TimerRules rules;
    // The file list fills the combo box. The first action is preselected, and the file box stays
    // disabled until the play action is chosen.
    TimerDialog d(rules, {"/a.swf", "/b.swf"});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("- 定时工具 -"));
    QStringList warnings;
    d.warn = [&](const QString &t) { warnings << t; };
    bool running = false;
    // Records whether the dialog asked to start or stop its timer, instead of running a real one.
    d.runTimer = [&](bool on) { running = on; };
    auto *file = d.findChild<QComboBox *>("Text4");
    auto *start = d.findChild<QPushButton *>("Command6");
    auto *minutes = d.findChild<QLineEdit *>("Text3(0)");
    auto *seconds = d.findChild<QLineEdit *>("Text3(1)");
    ASSERT_TRUE(file && start && minutes && seconds && d.findChild<QWidget *>("Command7") && d.findChild<QWidget *>("Label13"));
    EXPECT_EQ(file->count(), 2);
    EXPECT_TRUE(d.findChild<QRadioButton *>("Option7(0)")->isChecked());
    EXPECT_FALSE(file->isEnabled());
    EXPECT_EQ(d.findChild<QPushButton *>("cmdCancel")->text(), QStringLiteral("确定"));

    start->click();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("请先输入倒计时的长度!")});
    d.findChild<QRadioButton *>("Option7(2)")->click();
    EXPECT_TRUE(file->isEnabled());
    EXPECT_EQ(d.findChild<QLabel *>("Label13")->text(), QStringLiteral("后自动开始播放"));
    minutes->setText("1");
    seconds->setText("5");
    start->click();
    EXPECT_EQ(warnings.last(), QStringLiteral("请选择需要定时播放的文件!"));
    // An entry typed into the editable combo box counts as the chosen file.
    file->setEditText("/b.swf");
    start->click();
    EXPECT_TRUE(running);
    EXPECT_EQ(start->text(), QStringLiteral("暂停"));
    // Starting rewrites the boxes as two-digit fields. For example, "1" and "5" become "01" and
    // "05".
    EXPECT_EQ(minutes->text(), "01");
    EXPECT_EQ(seconds->text(), "05");

    // A new page over a running countdown shows it.
    TimerDialog again(rules, {});
    // A second dialog on the same TimerRules reflects the running countdown after refresh: its
    // action, its file and the pause caption.
    again.refresh();
    EXPECT_TRUE(again.findChild<QRadioButton *>("Option7(2)")->isChecked());
    EXPECT_EQ(again.findChild<QComboBox *>("Text4")->currentText(), "/b.swf");
    EXPECT_EQ(again.findChild<QPushButton *>("Command6")->text(), QStringLiteral("暂停"));
    // The first dialog's button now pauses, which stops the timer hook and restores the start
    // caption.
    start->click();
    EXPECT_FALSE(running);
    EXPECT_EQ(start->text(), QStringLiteral("开始倒计"));
}

namespace {
// Logs every program request as the program followed by its arguments, with "start " in front for
// start(). run() always returns -1. Only systemctl is reported available and starts successfully.
struct Recorder : ProgramRunner {
    QStringList *calls;
    explicit Recorder(QStringList *c) : calls(c) {}
    int run(const QString &p, const QStringList &a, QString *) override
    {
        *calls << (p + " " + a.join(' '));
        return -1;
    }
    bool start(const QString &p, const QStringList &a) override
    {
        *calls << ("start " + p + " " + a.join(' '));
        return p == "systemctl";
    }
    bool available(const QString &p) const override { return p == "systemctl"; }
};

struct DesktopFixture : ::testing::Test {
    QTemporaryDir home;
    FakeHost host;
    ProgramFolder folder{ORVANE_PROGRAM_DIR};
    QStringList calls, hooks;
    // The close and play hooks log into `hooks`, so the close and play actions never touch a real
    // window.
    DesktopWindows desk{nullptr, host, folder, [this] { hooks << "close"; }, [this](const QString &p) { hooks << "play " + p; }};
    DesktopFixture()
    {
        setPrograms(std::make_unique<Recorder>(&calls));
        desk.places.home = home.path();
        desk.places.dataHome = home.path() + "/.local/share";
        desk.places.configHome = home.path() + "/.config";
        // Cleared so only the temporary places are searched or written.
        desk.places.dataDirs = {};
        // With no delay, shutdown still waits for the event loop, which is why the test needs
        // processEvents before it sees the call.
        desk.shutdownDelayMs = 0;
    }
    ~DesktopFixture() override { setPrograms(nullptr); }
    // Starts a three-second countdown and ticks it three times by hand instead of waiting on
    // timer4. It expects timer4 to have stopped once zero is reached.
    void runDown(int action, const QString &file = {})
    {
        ASSERT_EQ(desk.timer().startPause("00", "03", action, file), TimerRules::Start::Started);
        desk.timer4().start();
        for (int i = 0; i < 3; ++i)
            desk.tick();
        EXPECT_FALSE(desk.timer4().isActive());
    }
};
} // namespace

TEST_F(DesktopFixture, ScheduledActions)
{
    EXPECT_EQ(desk.timer4().interval(), 1000);
    runDown(TimerRules::ShutDown);
    EXPECT_TRUE(calls.isEmpty()); // after the delay, not at once
    // Delivers the zero-delay shutdown request to the Recorder.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList{"start systemctl poweroff"});
    runDown(TimerRules::CloseProgram);
    EXPECT_EQ(hooks, QStringList{"close"});
    const QString movie = test::writeFile(home.path() + "/m.swf", "FWS");
    runDown(TimerRules::PlayFile, movie);
    EXPECT_EQ(hooks.last(), "play " + movie);
    QFile::remove(movie);
    // After the file is removed, the same countdown reports it through the host as an error
    // message and calls no play hook.
    runDown(TimerRules::PlayFile, movie);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("文件") + movie + QStringLiteral("不存在!!"));
    EXPECT_EQ(host.messages[0].icon, CommandHost::Icon::Error);
}

TEST_F(DesktopFixture, QuickPageToolsAndAssociation)
{
    host.movie = "/m/a.swf";
    // An empty return means success. The page is written to Desktop.html in home, using the quick
    // options for the host's current movie.
    EXPECT_EQ(desk.writeQuickPage(), QString());
    EXPECT_EQ(readFile(home.path() + "/Desktop.html"), desktopPage(quickPageOptions("/m/a.swf", folder.root())));
    // In drawing mode, the timer and generator commands open no dialog.
    host.drawingMode = true;
    desk.openTimer();
    desk.openGenerator();
    EXPECT_EQ(desk.timerDialog(), nullptr);
    EXPECT_EQ(desk.generator(), nullptr);
    host.drawingMode = false;

    // A tool with no program file gives one error message naming the tool with ".exe" added.
    desk.startTool("NoSuchTool");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("不能打开 NoSuchTool.exe 文件!"));
    EXPECT_EQ(host.messages[0].title, QStringLiteral("意外错误"));

    desk.programPath = "/opt/Orvane/orvane";
    // Icon number 3 yields the entry's Icon2.png. The desktop entry goes under the data home's
    // applications folder, and mimeapps.list in the config home gets the SWF type.
    desk.associateSwf(3);
    EXPECT_EQ(host.messages.back().text, QStringLiteral("SWF文件已经关联到Orvane!\n(已经选择第3号图标)"));
    const QString entry = QString::fromUtf8(readFile(home.path() + "/.local/share/applications/orvane.desktop"));
    EXPECT_TRUE(entry.contains("/DATA/icon/Icon2.png\n")) << entry.toStdString();
    EXPECT_TRUE(readFile(home.path() + "/.config/mimeapps.list").contains("application/x-shockwave-flash=orvane.desktop"));

    // No browser known: the error is shown and the program keeps running.
    desk.associateBrowser();
    EXPECT_EQ(host.messages.back().icon, CommandHost::Icon::Error);
    // No XScreenSaver: the entry is written, then the settings message.
    desk.installScreensaver();
    // The saver entry, including the current movie, is written into .xscreensaver in home before
    // the settings message appears.
    EXPECT_EQ(host.messages.back().text, QStringLiteral("不能打开显示设置!"));
    EXPECT_TRUE(readFile(home.path() + "/.xscreensaver").contains("orvane-saver' -movie '/m/a.swf'"));
}

TEST(Saver, CommandLine)
{
    // The second argument is a window id read as hexadecimal text, used when no -window-id option
    // is given. A bare argument after -root is taken as the movie.
    SaverOptions o = parseSaverArguments({"-root", "/a b.swf"}, "0x1a00005");
    EXPECT_EQ(o.movie, "/a b.swf");
    EXPECT_EQ(o.window, 0x1a00005ul);
    o = parseSaverArguments({"-window-id", "1234", "-movie", "/m.swf", "-quit-after", "50"}, "0x99");
    // -window-id takes decimal text and overrides the environment value.
    EXPECT_EQ(o.window, 1234ul);
    EXPECT_EQ(o.movie, "/m.swf");
    EXPECT_EQ(o.quitAfterMs, 50);
    // Both empty and unparsable window text give a window id of 0 rather than an error.
    EXPECT_EQ(parseSaverArguments({}, "").window, 0ul);
    EXPECT_EQ(parseSaverArguments({}, "garbage").window, 0ul);
    for (const QStringList &bad : {QStringList{"-window-id"}, QStringList{"-window-id", "zz"}, QStringList{"-x"},
                                   QStringList{"a", "b"}, QStringList{"-quit-after", "-5"}})
        EXPECT_FALSE(parseSaverArguments(bad, "").error.isEmpty()) << bad.join(' ').toStdString();
    // A move of 2 and 1 pixels counts as still, while a move of 20 pixels counts as moved.
    EXPECT_FALSE(saverPointerMoved({100, 100}, {102, 101}));
    EXPECT_TRUE(saverPointerMoved({100, 100}, {120, 100}));
}

TEST(Saver, StartsHeadlessAndEnds)
{
    const QString saver = QStringLiteral(ORVANE_PROGRAM_DIR "/orvane-saver");
    if (!QFileInfo(saver).isExecutable())
        GTEST_SKIP() << "orvane-saver not built";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the saver run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Removed so no window id reaches the saver from the test's own environment.
    env.remove("XSCREENSAVER_WINDOW");
    p.setProcessEnvironment(env);
    // With -quit-after 300, the saver plays the movie for 300 ms and exits with code 0.
    p.start(saver, {"-quit-after", "300", QStringLiteral(ORVANE_PROGRAM_DIR "/DATA/clock.swf")});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    // An unknown option ends the saver with exit code 2.
    p.start(saver, {"-bogus"});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 2);
}
