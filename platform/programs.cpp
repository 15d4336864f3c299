/*
 * Runs outside programs through QProcess with explicit argument lists, behind a replaceable
 * ProgramRunner that is created on first use. run() waits with time limits and returns the exit
 * code or -1. start() detaches. available() checks PATH. setWallpaper() tries desktop back ends in
 * a fixed order through whatever runner it is given, stopping at the first one that reports
 * success.
 */
#include "platform/programs.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orv {

namespace {

class SystemRunner final : public ProgramRunner {
public:
    int run(const QString &program, const QStringList &args, QString *output) override
    {
        // A program that cannot be found returns -1 without any attempt to start it.
        if (!available(program))
            return -1;
        QProcess p;
        // stdout and stderr are merged, so output also holds the error messages.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // Start is limited to 5 s and finish to 20 s. On timeout the process is killed, given 2 s
        // more to exit, and -1 is returned.
        if (!p.waitForStarted(5000))
            return -1;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(2000);
            return -1;
        }
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        // A crash returns -1, so it cannot be mistaken for a real exit code.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    bool start(const QString &program, const QStringList &args) override
    {
        return available(program) && QProcess::startDetached(program, args);
    }
    bool available(const QString &program) const override
    {
        // A name containing "/" is treated as a path and is not checked; a bare name must be found
        // on PATH.
        return program.contains(QLatin1Char('/')) || !QStandardPaths::findExecutable(program).isEmpty();
    }
};

std::unique_ptr<ProgramRunner> &current()
{
    static std::unique_ptr<ProgramRunner> r = makeSystemRunner();
    return r;
}

} // namespace

std::unique_ptr<ProgramRunner> makeSystemRunner()
{
    return std::make_unique<SystemRunner>();
}

ProgramRunner &programs()
{
    return *current();
}

void setPrograms(std::unique_ptr<ProgramRunner> runner)
{
    // Passing null puts the real runner back.
    current() = runner ? std::move(runner) : makeSystemRunner();
}

bool setWallpaper(ProgramRunner &r, const QString &path)
{
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    // GNOME, Cinnamon, MATE and Budgie keep it in gsettings.
    if (r.available(QStringLiteral("gsettings"))) {
        const QString gs = QStringLiteral("gsettings");
        const QString bg = QStringLiteral("org.gnome.desktop.background");
        // Success on the GNOME schema ends the search. The dark-variant and stretch keys are set
        // as well, but their results are ignored.
        if (r.run(gs, {QStringLiteral("set"), bg, QStringLiteral("picture-uri"), uri}) == 0) {
            r.run(gs, {QStringLiteral("set"), bg, QStringLiteral("picture-uri-dark"), uri});
            r.run(gs, {QStringLiteral("set"), bg, QStringLiteral("picture-options"), QStringLiteral("stretched")});
            return true;
        }
        if (r.run(gs, {QStringLiteral("set"), QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"), uri}) == 0)
            return true;
        // MATE's key takes the plain path, not the URI.
        if (r.run(gs, {QStringLiteral("set"), QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), path}) == 0)
            return true;
    }
    // The remaining back ends are simply tried, because run() returns -1 for a program that is not
    // on PATH.
    if (r.run(QStringLiteral("plasma-apply-wallpaperimage"), {path}) == 0)
        return true;
    // XFCE: every monitor's last-image property.
    QString props;
    if (r.run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}, &props) == 0) {
        bool any = false;
        for (const QString &line : props.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString prop = line.trimmed();
            if (prop.endsWith(QLatin1String("/last-image")))
                any = r.run(QStringLiteral("xfconf-query"),
                            {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), prop, QStringLiteral("-s"), path}) == 0
                   || any;
        }
        if (any)
            return true;
    }
    // feh is the last resort, and its result is the result of the whole call.
    return r.run(QStringLiteral("feh"), {QStringLiteral("--bg-scale"), path}) == 0;
}

} // namespace orv
