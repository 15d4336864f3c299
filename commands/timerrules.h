#pragma once
// The countdown behind the timer page: remaining seconds, the chosen action
// and the file to play. The main window's one-second timer drives tick().
#include <QString>

namespace orv {

class TimerRules {
public:
    enum Action { ShutDown = 0, CloseProgram = 1, PlayFile = 2 };
    enum class Start { Paused, Started, NeedLength, NotDigits, NeedFile };

    // What zero does; the window that owns the timer provides it.
    struct Effects {
        virtual ~Effects() = default;
        virtual void shutDown() = 0;
        virtual void closeProgram() = 0;
        virtual bool fileExists(const QString &path) const = 0;
        virtual void playFile(const QString &path) = 0;
        virtual void error(const QString &text) = 0;
    };

    static QString actionLabel(int action);
    static bool fileEnabled(int action) { return action == PlayFile; }
    static QString twoDigits(int value);

    int remaining() const { return remaining_; }
    bool running() const { return running_; }
    int action() const { return action_; }
    QString file() const { return file_; }
    QString minutesText() const { return twoDigits(remaining_ / 60); }
    QString secondsText() const { return twoDigits(remaining_ % 60); }

    // The start/pause button.
    Start startPause(const QString &minutes, const QString &seconds, int action, const QString &file);
    // One second; true when zero was reached (the action has run).
    bool tick(Effects &effects);

    static QString message(Start result);

private:
    int remaining_ = 0;
    bool running_ = false;
    int action_ = ShutDown;
    QString file_;
};

} // namespace orv
