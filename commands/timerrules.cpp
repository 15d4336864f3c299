/*
 * Keeps the countdown. startPause checks the typed minutes and seconds and arms it, and each tick
 * takes one second off until zero, when the chosen action runs through the Effects the caller
 * supplies.
 */
#include "commands/timerrules.h"

namespace orv {

QString TimerRules::actionLabel(int action)
{
    switch (action) {
    case CloseProgram: return QStringLiteral("后自动退出Orvane");
    case PlayFile: return QStringLiteral("后自动开始播放");
    // Covers ShutDown and any unknown number.
    default: return QStringLiteral("后自动关机");
    }
}

QString TimerRules::twoDigits(int value)
{
    // Pads values below ten: 5 gives "05" and 42 gives "42"; 100 or more keeps three digits.
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

static bool digitsOnly(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TimerRules::Start TimerRules::startPause(const QString &minutes, const QString &seconds, int action, const QString &file)
{
    // Pausing keeps remaining_; the next start reads the boxes again, and the dialog keeps those
    // showing the time left.
    if (running_) {
        running_ = false;
        return Start::Paused;
    }
    const QString m = minutes.trimmed(), s = seconds.trimmed();
    if (!digitsOnly(m) || !digitsOnly(s) || m.size() > 2 || s.size() > 2)
        return Start::NotDigits;
    // Empty text counts as 0, so "1" and "30" give 90, and two empty boxes give NeedLength.
    const int total = m.toInt() * 60 + s.toInt();
    if (total == 0)
        return Start::NeedLength;
    if (action == PlayFile && file.isEmpty())
        return Start::NeedFile;
    remaining_ = total;
    // Other actions keep the file stored before.
    if (action == PlayFile)
        file_ = file;
    action_ = action;
    running_ = true;
    return Start::Started;
}

QString TimerRules::message(Start result)
{
    switch (result) {
    case Start::NeedLength: return QStringLiteral("请先输入倒计时的长度!");
    case Start::NotDigits: return QStringLiteral("分和秒只能输入数字!");
    case Start::NeedFile: return QStringLiteral("请选择需要定时播放的文件!");
    default: return {};
    }
}

bool TimerRules::tick(Effects &effects)
{
    if (!running_)
        return false;
    // With remaining 2, one tick leaves 1 and returns false; the next reaches 0, stops and runs
    // the action.
    remaining_ = qMax(0, remaining_ - 1);
    if (remaining_ != 0)
        return false;
    // Stopped first: an action that opens a message box must not see further ticks.
    running_ = false;
    switch (action_) {
    case ShutDown: effects.shutDown(); break;
    case CloseProgram: effects.closeProgram(); break;
    case PlayFile:
        if (effects.fileExists(file_))
            effects.playFile(file_);
        else
            effects.error(QStringLiteral("文件") + file_ + QStringLiteral("不存在!!"));
        break;
    }
    return true;
}

} // namespace orv
