/*
 * Carries out the desktop-related commands for the main window, reporting through CommandHost.
 * TimerRules holds the schedule, and Timer4 fires once a second into tick. This object is the
 * Effects interface that the rules call back to shut down, close the program, play a file or
 * report an error. The timer and generator dialogs are held through QPointer, so a dialog that has
 * been deleted reads as null. SWF association, the tool launcher and the screensaver each report
 * failure through host_.message and return.
 */
#include "commands/desktopwindows.h"

#include "commands/desktoppage.h"
#include "platform/programs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orv {

DesktopWindows::DesktopWindows(QWidget *mainWindow, CommandHost &host, const ProgramFolder &folder,
                               std::function<void()> closeProgram, std::function<void(const QString &)> playFile)
    : main_(mainWindow), host_(host), folder_(folder), closeProgram_(std::move(closeProgram)),
      playFile_(std::move(playFile))
{
    // The running executable is the default; as a public seam it can be overwritten before
    // associateSwf uses it.
    programPath = QCoreApplication::applicationFilePath();
    timer4_.setObjectName(QStringLiteral("Timer4"));
    timer4_.setInterval(1000);
    connect(&timer4_, &QTimer::timeout, this, &DesktopWindows::tick);
}

DesktopWindows::~DesktopWindows()
{
    // Both are QPointers, so a dialog already destroyed elsewhere is null here and the delete does
    // nothing.
    delete timerDialog_;
    delete generator_;
}

void DesktopWindows::openTimer()
{
    // No dialog opens while the host reports drawing.
    if (host_.drawing())
        return;
    // The dialog is built once and reused. Its runTimer hook lets it start and stop Timer4, and
    // later calls only refresh it and bring it to the front.
    if (!timerDialog_) {
        timerDialog_ = new TimerDialog(timer_, host_.playlist().paths, main_);
        timerDialog_->runTimer = [this](bool run) {
            if (run)
                timer4_.start();
            else
                timer4_.stop();
        };
    }
    timerDialog_->refresh();
    timerDialog_->show();
    timerDialog_->raise();
    timerDialog_->activateWindow();
}

void DesktopWindows::tick()
{
    // Passes *this as the Effects, so the schedule's actions come back through shutDown,
    // closeProgram, playFile and error.
    const bool done = timer_.tick(*this);
    if (timerDialog_)
        timerDialog_->refresh();
    // The one-second timer stops once the rules report done or not running; otherwise it keeps
    // ticking.
    if (done || !timer_.running())
        timer4_.stop();
}

void DesktopWindows::shutDown()
{
    // The desktop gets a few seconds to end sessions before the power-off.
    QTimer::singleShot(shutdownDelayMs, this, [] { programs().start(QStringLiteral("systemctl"), {QStringLiteral("poweroff")}); });
}

void DesktopWindows::error(const QString &text)
{
    host_.message(text, QStringLiteral("Orvane"), CommandHost::Icon::Error);
}

void DesktopWindows::openGenerator()
{
    if (host_.drawing())
        return;
    // Only one generator exists at a time. The old one is closed, and with WA_DeleteOnClose it is
    // deleted, which also clears the QPointer.
    if (generator_)
        generator_->close();
    // The dialog starts from the home folder and points the page at the control in the program
    // folder.
    auto *g = new DesktopGenerator(host_.currentMovie(), desktopControlPath(folder_.root()), places.home);
    g->setAttribute(Qt::WA_DeleteOnClose);
    // Only openDisplaySettings is set; warn and chooseFolder keep the dialog's own defaults.
    g->openDisplaySettings = [] { return openBackgroundSettings(programs()); };
    // Undoes the hiding and suspending below once the dialog is gone, however it was closed.
    connect(g, &QObject::destroyed, this, [this] {
        host_.showMainWindow();
        if (host_.filterDisplay())
            host_.showFilterWindow();
    });
    generator_ = g;
    g->show();
    if (main_)
        main_->hide();
    if (host_.filterDisplay())
        host_.suspendFilterWindow();
}

QString DesktopWindows::writeQuickPage()
{
    // While drawing, nothing is written and an empty string comes back, the same as success.
    if (host_.drawing())
        return {};
    const QString error = writeDesktopPage(quickPagePath(), quickPageOptions(host_.currentMovie(), folder_.root()));
    if (!error.isEmpty())
        host_.message(error, QStringLiteral("Orvane"), CommandHost::Icon::Error);
    return error;
}

void DesktopWindows::associateSwf(int icon)
{
    // Clamped to 1..6, and the icon file number is one less: icon 3 uses "Icon2.png". The success
    // message shows the clamped number.
    icon = qBound(1, icon, 6);
    const QString iconPath = folder_.path(QStringLiteral("\\DATA\\icon\\Icon%1.png").arg(icon - 1));
    SwfAssociation a(programs(), places);
    // canonicalFilePath resolves links but is empty for a missing file, in which case programPath
    // is passed unchanged.
    const QString error = a.associatePlayer(QFileInfo(programPath).canonicalFilePath().isEmpty()
                                                ? programPath
                                                : QFileInfo(programPath).canonicalFilePath(),
                                            iconPath);
    if (!error.isEmpty()) {
        host_.message(error, QStringLiteral("Orvane"), CommandHost::Icon::Error);
        return;
    }
    host_.message(QStringLiteral("SWF文件已经关联到Orvane!\n(已经选择第%1号图标)").arg(icon), QStringLiteral("Orvane"));
}

void DesktopWindows::associateBrowser()
{
    SwfAssociation a(programs(), places);
    const QString error = a.associateBrowser();
    if (!error.isEmpty()) {
        host_.message(error, QStringLiteral("Orvane"), CommandHost::Icon::Error);
        return;
    }
    host_.message(QStringLiteral("SWF文件已经关联到IE浏览器!"), QStringLiteral("Orvane"));
}

void DesktopWindows::startTool(const QString &name)
{
    QString file = name;
    // A ".exe" suffix is dropped in any case, so "Swfpeel.EXE" is looked up as "swfpeel" under the
    // tools folder, and the error names "Swfpeel.exe".
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file.chop(4);
    const QString path = folder_.path(QStringLiteral("\\tools\\") + file.toLower());
    // start is tried only for a file marked executable; either failure gives the same message.
    if (!QFileInfo(path).isExecutable() || !programs().start(path, {}))
        host_.message(QStringLiteral("不能打开 ") + file + QStringLiteral(".exe 文件!"), QStringLiteral("意外错误"),
                      CommandHost::Icon::Error);
}

void DesktopWindows::installScreensaver()
{
    const QString saver = folder_.path(u"\\orvane-saver");
    // The saver is installed for the current movie first; the settings open only after the install
    // succeeded.
    const QString error = orv::installScreensaver(places, saver, host_.currentMovie());
    if (!error.isEmpty()) {
        host_.message(error, QStringLiteral("错误"), CommandHost::Icon::Error);
        return;
    }
    if (!orv::openScreensaverSettings(programs()))
        host_.message(QStringLiteral("不能打开显示设置!"), QStringLiteral("错误"), CommandHost::Icon::Error);
}

void DesktopWindows::openScreensaverSettings()
{
    // The saver is put in the list first, so the settings show it.
    installScreensaver();
}

} // namespace orv
