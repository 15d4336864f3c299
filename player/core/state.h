#pragma once
// What the program stores at exit and reads back at start.
#include "player/core/options.h"
#include "player/core/playlist.h"

#include <QString>

namespace orv {

class ProgramFolder;

struct ExitState {
    QString skin;
    double width = 0, height = 0, left = 0;
    int top = 0;
    int quality = 3, scaleMode = 1;
    int optionPanelHeight = 2000;
    QString moviePath;
    int totalFrames = 0;
    int functionPage = 0;
    int filterColour = 0;
    double zoomKnob = 300;
    bool panelHidden = false;
    QString listTitle = kUnsavedListTitle;
    QStringList playlist;
    int position = 0;
};

// Writes SAVE.OVDATE, the playlist files and ENDNUM.OVDATE as the options
// allow, then removes the first-run marker.
void saveState(const ProgramFolder &folder, const Options &options, const ExitState &s);

struct StartState {
    QString skin;
    double width = 0, height = 0, left = 0;
    int top = 0;
    bool hasGeometry = false;
    int quality = 3, scaleMode = 1, optionPanelHeight = 2000, functionPage = 0, filterColour = 0;
    QString moviePath;
    bool namedList = false;
    int listIndex = -1;
    double zoomKnob = 300;
    bool panelHidden = false;
    int resumeFrame = 0;
};
StartState readStartState(const ProgramFolder &folder);

// The start movie: the last movie, or the skin's logo when resuming is
// off, the last movie is a picture, or there is none.
QString chooseStartMovie(const ProgramFolder &folder, const Options &options, const StartState &s, bool retried);

// "恢复默认设置": the factory settings replace the settings file (the program
// then ends without saving, so they count from the next start).
bool restoreDefaults(const ProgramFolder &folder);
inline const QString kRestoreQuestion = QStringLiteral("是否确认将所有设置都恢复到初始状态？\n(注意：该操作需要立即退出程序，并在下次启动时才会生效)");
inline const QString kRestoreTitle = QStringLiteral("默认设置");

// The command line: a quoted path loses its quotes.
QString pathFromCommandLine(const QString &arg, bool *quoted);

} // namespace orv
