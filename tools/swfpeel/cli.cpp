/*
 * Runs the command-line mode. It checks the arguments, then checks the output name with
 * checkTarget as the window does, then calls convert and writes the outcome to the given streams,
 * returning 0 or 1.
 */
#include "tools/swfpeel/cli.h"

#include "tools/swfpeel/session.h"

namespace orv::swfpeel {

namespace {
const char *kUsage =
    "usage: swfpeel                              open the window\n"
    "       swfpeel --flash5 IN.exe OUT.swf      first \"FWS\" movie (players 5 and 6)\n"
    "       swfpeel --flashmx IN.exe OUT.swf     last \"CWS\" movie (player 7)\n"
    "OUT must end in \"swf\"; IN is never changed.\n";

QString oneLine(QString s)
{
    return s.replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

int runCli(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    // Exactly three arguments are accepted, with the mode first; any other shape prints the usage
    // to err and returns 1.
    if (args.size() != 3 || (args[0] != QLatin1String("--flash5") && args[0] != QLatin1String("--flashmx"))) {
        err << kUsage;
        return 1;
    }
    const Rule rule = args[0] == QLatin1String("--flash5") ? Rule::Flash5 : Rule::FlashMx;
    switch (checkTarget(args[2])) {
    case Check::NoFile:
        err << msg::kNoFile << Qt::endl;
        return 1;
    case Check::NotSwf:
        err << msg::kNotSwf << Qt::endl;
        return 1;
    case Check::Ok:
        break;
    }
    const Outcome o = convert(args[1], args[2], rule);
    // convert leaves the error empty when no movie is found, so in that case only the failure line
    // is printed.
    if (!o.error.isEmpty())
        err << msg::kErrorPrefix << o.error << Qt::endl;
    if (!o.ok) {
        err << oneLine(msg::kFailed) << Qt::endl;
        return 1;
    }
    out << oneLine(msg::kDone) << Qt::endl;
    return 0;
}

} // namespace orv::swfpeel
