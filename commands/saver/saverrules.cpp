/*
 * Turns the screensaver's command line into SaverOptions. It returns at the first bad argument
 * with error set and the other fields filled only as far as parsing got. A window from -window-id
 * wins over the XScreenSaver variable, which is used only as a fallback.
 */
#include "commands/saver/saverrules.h"

namespace orv {

namespace {
// Accepts decimal or 0x-prefixed hex, such as 42 or 0x2a. Zero and unparsable text are rejected
// and leave *id untouched.
bool parseWindowId(const QString &text, unsigned long *id)
{
    bool ok = false;
    const QString t = text.trimmed();
    const qulonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                                 : t.toULongLong(&ok, 10);
    if (!ok || v == 0)
        return false;
    *id = static_cast<unsigned long>(v);
    return true;
}
} // namespace

QString saverUsage()
{
    return QStringLiteral("usage: orvane-saver [-root | -window-id ID] [-quit-after MS] [[-movie] FILE]");
}

SaverOptions parseSaverArguments(const QStringList &args, const QString &xscreensaverWindow)
{
    SaverOptions o;
    bool explicitWindow = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the argument after the option by advancing the loop index, or sets the error when
        // the option is the last argument.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size()) {
                o.error = a + QStringLiteral(" needs a value");
                return false;
            }
            *out = args[++i];
            return true;
        };
        QString v;
        // Accepted and ignored: without a window the saver already runs full screen.
        if (a == QLatin1String("-root") || a == QLatin1String("--root")) {
            continue;
        } else if (a == QLatin1String("-window-id") || a == QLatin1String("--window-id")) {
            if (!value(&v))
                return o;
            if (!parseWindowId(v, &o.window)) {
                o.error = QStringLiteral("bad window id: ") + v;
                return o;
            }
            explicitWindow = true;
        } else if (a == QLatin1String("-movie") || a == QLatin1String("--movie")) {
            if (!value(&v))
                return o;
            o.movie = v;
        } else if (a == QLatin1String("-quit-after") || a == QLatin1String("--quit-after")) {
            if (!value(&v))
                return o;
            bool ok = false;
            o.quitAfterMs = v.toInt(&ok);
            if (!ok || o.quitAfterMs < 0) {
                o.error = QStringLiteral("bad time: ") + v;
                return o;
            }
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            o.error = QStringLiteral("unknown option: ") + a;
            return o;
        } else if (o.movie.isEmpty()) {
            o.movie = a;
        } else {
            o.error = QStringLiteral("more than one movie");
            return o;
        }
    }
    // An unparsable variable leaves the window at 0, which means full screen.
    if (!explicitWindow && !xscreensaverWindow.isEmpty() && !parseWindowId(xscreensaverWindow, &o.window))
        o.window = 0;
    return o;
}

bool saverPointerMoved(QPoint first, QPoint now)
{
    // Moves are summed over both axes. From (0,0), a move to (4,3) measures 7 and ends the saver;
    // a move to (3,3) measures 6 and does not.
    return (now - first).manhattanLength() > 6;
}

} // namespace orv
