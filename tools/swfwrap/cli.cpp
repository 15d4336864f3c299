/*
 * Command-line side of the projector tool. The first word sets the direction: exe wraps movies
 * with the given player stub, and swf takes movies out of projectors. Then come the input paths
 * and exactly one -o DIR, which must name an existing folder. Each input is converted by swfToExe
 * or exeToSwf and reported on out as done or failed.
 */
#include "tools/swfwrap/cli.h"

#include "tools/swfwrap/session.h"

#include <QFileInfo>

namespace orv::swfwrap {

namespace {
const char *kUsage =
    "usage: swfwrap                        open the window\n"
    "       swfwrap exe IN.swf... -o DIR   make a projector DIR/IN.exe of each movie\n"
    "       swfwrap swf IN.exe... -o DIR   take the movie DIR/IN.swf out of each projector\n";
}

int runCli(const QStringList &args, const QByteArray &stub, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    if (args.isEmpty() || (args[0] != QLatin1String("exe") && args[0] != QLatin1String("swf"))) {
        err << kUsage;
        return 1;
    }
    const bool toExe = args[0] == QLatin1String("exe");
    QStringList inputs;
    QString dir;
    bool haveDir = false;
    // -o may stand anywhere among the inputs, but only once and with an argument after it. Every
    // other argument is an input path.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o")) {
            if (haveDir || i + 1 >= args.size()) {
                err << kUsage;
                return 1;
            }
            dir = args[++i];
            haveDir = true;
        } else {
            inputs << args[i];
        }
    }
    if (inputs.isEmpty() || !haveDir) {
        err << kUsage;
        return 1;
    }
    if (!QFileInfo(dir).isDir()) {
        err << "swfwrap: not a folder: " << dir << Qt::endl;
        return 1;
    }
    // A missing stub only gives a warning: each exe conversion is still tried, and its own result
    // counts toward the exit code.
    if (toExe && stub.isEmpty())
        err << "swfwrap: the player stub is missing; no projector can be made" << Qt::endl;
    int failed = 0;
    for (const QString &in : inputs) {
        const bool ok = toExe ? swfToExe(stub, in, dir) : exeToSwf(in, dir);
        // Built only for the report: DIR's absolute path plus the input's file name with its
        // extension changed.
        const QString target = QFileInfo(dir).absoluteFilePath()
                               + QLatin1Char('/') + changeExtension(QFileInfo(in).fileName(), toExe ? kExeExt : kSwfExt);
        if (ok) {
            out << "done: " << in << " -> " << target << "\n";
        } else {
            out << "failed: " << in << "\n";
            ++failed;
        }
    }
    out.flush();
    // The exit code is 1 if even one input failed.
    return failed ? 1 : 0;
}

} // namespace orv::swfwrap
