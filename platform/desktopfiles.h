#pragma once
// The player's place on a freedesktop desktop: the SWF file association
// (desktop entry, MIME package, mimeapps.list), the desktop's background
// settings and the XScreenSaver programs list. Every outside program runs
// through a ProgramRunner and every folder comes from XdgPlaces, so tests
// work in a temporary home with a recording runner.
#include "platform/programs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv {

struct XdgPlaces {
    QString home;       // ~
    QString dataHome;   // $XDG_DATA_HOME or ~/.local/share
    QString configHome; // $XDG_CONFIG_HOME or ~/.config
    QStringList dataDirs; // $XDG_DATA_DIRS or /usr/local/share:/usr/share
    static XdgPlaces fromEnvironment();
};

inline constexpr char kSwfMimeType[] = "application/x-shockwave-flash";
inline constexpr char kDesktopEntryName[] = "orvane.desktop";

// mimeapps.list with the default for one type set to entry; every other line
// stays as it was. Empty when the text is not a readable key file.
QByteArray withDefaultApplication(const QByteArray &mimeapps, const QString &mimeType, const QString &entry);

// The desktop entry for the player; otherType is the system's own name for
// the SWF type when it knows it by another.
QByteArray playerDesktopEntry(const QString &programPath, const QString &iconPath, const QString &otherType = {});

class SwfAssociation {
public:
    SwfAssociation(ProgramRunner &runner, XdgPlaces places) : runner_(runner), places_(std::move(places)) {}
    // Each returns an empty text on success, else what went wrong (for the
    // user); on failure no file has been changed.
    QString associatePlayer(const QString &programPath, const QString &iconPath);
    QString associateBrowser();

    QString mimeappsPath() const;
    QString desktopEntryPath() const;
    QString mimePackagePath() const;
    // Whether the system's MIME database already knows the type, and the
    // name it files it under (an alias's type); empty when unknown.
    bool systemKnowsSwf() const;
    QString systemSwfType() const;

private:
    QString setDefault(const QString &entry, QByteArray *updated);

    ProgramRunner &runner_;
    XdgPlaces places_;
};

// Opens the desktop's background settings; false when no known panel runs.
bool openBackgroundSettings(ProgramRunner &runner);

// ~/.xscreensaver with the saver's line first in its programs list; the rest
// of the file as it was. Any earlier line of the same saver is replaced.
QByteArray withScreensaver(const QByteArray &xscreensaver, const QString &saverPath, const QString &movie);
// Writes that file; empty on success, else what went wrong.
QString installScreensaver(const XdgPlaces &places, const QString &saverPath, const QString &movie);
// Opens XScreenSaver's settings; false when it is not installed.
bool openScreensaverSettings(ProgramRunner &runner);

} // namespace orv
