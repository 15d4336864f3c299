#pragma once
// The screensaver's command line and when it ends.
#include <QPoint>
#include <QString>
#include <QStringList>

namespace orv {

struct SaverOptions {
    QString movie;           // empty: the clock movie of the program folder
    unsigned long window = 0; // a window to draw into (XScreenSaver's), 0 for full screen
    int quitAfterMs = 0;     // ends by itself after that long (0: never)
    QString error;           // a bad command line
};

// args without the program name; xscreensaverWindow is $XSCREENSAVER_WINDOW.
SaverOptions parseSaverArguments(const QStringList &args, const QString &xscreensaverWindow);
// The usage line for errors.
QString saverUsage();

// A pointer that has moved this far from where it was first seen ends the
// saver; a smaller move is the pointer settling or jitter.
bool saverPointerMoved(QPoint first, QPoint now);

} // namespace orv
