#pragma once
// What the player does on the desktop around it: the scheduled actions with
// their one-second timer (Timer4), the Flash desktop generator and quick
// page, the SWF association, the companion tools and the screensaver.
#include "commands/commandhost.h"
#include "commands/desktopgenerator.h"
#include "commands/timerdialog.h"
#include "commands/timerrules.h"
#include "platform/desktopfiles.h"
#include "platform/programfolder.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace orv {

class DesktopWindows : public QObject, private TimerRules::Effects {
    Q_OBJECT
public:
    // closeProgram: the close button's path; playFile: the scheduled play
    // (fast play off, append, select, play as a double-click does).
    DesktopWindows(QWidget *mainWindow, CommandHost &host, const ProgramFolder &folder,
                   std::function<void()> closeProgram, std::function<void(const QString &)> playFile);
    ~DesktopWindows() override;

    void openTimer();
    void openGenerator();
    // The quick page in the home folder; empty or what went wrong.
    QString writeQuickPage();
    void associateSwf(int icon);
    void associateBrowser();
    void startTool(const QString &name);
    void installScreensaver();
    void openScreensaverSettings();

    TimerRules &timer() { return timer_; }
    QTimer &timer4() { return timer4_; }
    void tick();
    TimerDialog *timerDialog() const { return timerDialog_; }
    DesktopGenerator *generator() const { return generator_; }

    // Test seams.
    XdgPlaces places = XdgPlaces::fromEnvironment();
    QString programPath;
    int shutdownDelayMs = 5000;

    QString quickPagePath() const { return places.home + QStringLiteral("/Desktop.html"); }

private:
    // TimerRules::Effects
    void shutDown() override;
    void closeProgram() override { closeProgram_(); }
    bool fileExists(const QString &path) const override { return host_.fileExists(path); }
    void playFile(const QString &path) override { playFile_(path); }
    void error(const QString &text) override;

    QWidget *main_;
    CommandHost &host_;
    ProgramFolder folder_;
    std::function<void()> closeProgram_;
    std::function<void(const QString &)> playFile_;
    TimerRules timer_;
    QTimer timer4_;
    QPointer<TimerDialog> timerDialog_;
    QPointer<DesktopGenerator> generator_;
};

} // namespace orv
