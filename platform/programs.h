#pragma once
// Starting outside programs: always a program and its argument list, never
// a shell, so nothing in a path or name can change what runs. Tests put a
// recording stand-in in place of the real runner.
#include <QString>
#include <QStringList>
#include <memory>

namespace orv {

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Runs and waits (bounded); the exit code, or -1 when it could not run.
    virtual int run(const QString &program, const QStringList &args, QString *output = nullptr) = 0;
    // Starts without waiting; false when it could not start.
    virtual bool start(const QString &program, const QStringList &args) = 0;
    // Whether a program of that name is on PATH.
    virtual bool available(const QString &program) const = 0;
};

// The real runner (QProcess, PATH lookup).
std::unique_ptr<ProgramRunner> makeSystemRunner();
// The runner the program uses; a test may replace it.
ProgramRunner &programs();
void setPrograms(std::unique_ptr<ProgramRunner> runner);

// The desktop background: the first back end that takes the picture wins
// (GNOME and relatives through gsettings, KDE Plasma, XFCE, then feh).
bool setWallpaper(ProgramRunner &runner, const QString &picturePath);

} // namespace orv
