#pragma once
// Record numbers of every record file the player keeps, and the table of
// settings records with their encodings and factory values.
#include "player/core/recordfile.h"

#include <span>

namespace orv {

// DATA\SETS.OVDATE: one record per option of the settings dialog.
namespace Sets {
enum Record : int {
    FlashOpacity = 1,        // 10..100 %
    MainOpacity = 2,         // 100..255
    FastPlayInterval = 3,    // 1..100 ms
    NoSaveOnExit = 4,
    PipSize = 5,             // 1 large, 2 medium, 3 small
    LockProgress = 6,
    SkipPause = 7,
    BackRed = 8,
    BackGreen = 9,
    BackBlue = 10,
    BackAuto = 11,
    Resume = 12,
    ResumeSaveMode = 13,     // 0 while playing, 1 at exit only
    NoSaveListOnExit = 14,
    CentreOnStart = 15,
    RandomSkin = 16,
    PlayButtonNoOpen = 17,
    SettingsOpacity = 18,
    FilterLowersQuality = 19,
    ShowLogo = 20,
    EchoLowersQuality = 21,
    SearchService = 22,      // "1".."4"
    ReapplySkin = 23,
    TopEdgeDoubleClick = 24, // "0" full screen, "1" exit
    HidePanelMode = 25,      // "0" keep control bar, "1" hide all
    Shortcuts = 26,
    NoHistory = 27,
    HistoryLength = 28,
    DuplicatesCaseSensitive = 29,
    AutoPlayAdded = 30,
    MinimiseToTray = 31,
    ExclusiveFullScreen = 32,
    NoFlashMenu = 33,
    FilterColourDialog = 34,
    SizingRule = 35,         // 1 free, 2 fixed ratio, 3 fixed size
    RatioWidth = 36,
    RatioHeight = 37,
    FixedWidth = 38,
    FixedHeight = 39,
    EmptyFilterPauses = 40,
    FullScreenBarPosition = 41, // "0" top, "1" bottom
    MouseSensitivity = 42,
    EchoRestarts = 43,
    PipContent = 44,         // "0" current file, "1" clock
    FullScreenLowersQuality = 45,
    PipOpacity = 46,
    SkipFirstFrames = 47,
    NoAutoHideBar = 48,
    ShowListInFullScreen = 49,
    CustomLogo = 50,
    CustomLogoPath = 51,
    SingleInstance = 52,
    ListFullPathTip = 53,
    HighlightStyle = 54,
    ScrollBarWidth = 55,
    HScrollHeight = 56,
    HighlightPicture = 57,
    AllowAlignment = 58,
    DefaultTextColour = 59,
    TimeDisplay = 60,        // "0" frames, "1" seconds
    MenuHistoryCount = 61,
    AllowDrop = 62,
};
constexpr int kCount = 62;

enum class Enc { None, I, L, T }; // tagged 16-bit, tagged 32-bit, tagged text

struct Info {
    int record;
    Enc enc;
    const char *factory; // value shipped in BKSETS.OVDATE; nullptr: none
    const char *control; // control and caption in the settings dialog
};

std::span<const Info> table();
const Info *info(int record);
// The factory value of a record as it is written to the file.
RecordValue factoryValue(const Info &info);
} // namespace Sets

// DATA\SAVE.OVDATE: window and view state, written at exit.
namespace Save {
enum Record : int {
    Skin = 1,            // tagged text
    Width = 2,           // tagged single, twips
    Height = 3,          // tagged single, twips
    Quality = 4,         // tagged 16-bit: 1 low, 2 medium, 3 high
    OptionPanelHeight = 5,
    MoviePath = 6,       // tagged text
    ScaleMode = 7,       // 1 show all, 2 original, 3 fit screen
    TotalFrames = 8,     // tagged 32-bit
    FunctionPage = 9,
    Left = 10,           // tagged single
    Top = 11,            // plain integer
    NamedList = 12,
    FilterColour = 13,   // tagged 32-bit
    ListIndex = 14,
    Unused = 15,
    ZoomKnob = 16,       // tagged single
    PanelHidden = 17,    // tagged text "1"/"0"
};
} // namespace Save

namespace EndNum {
enum Record : int { Frame = 1 }; // tagged 32-bit
}

namespace Web {
enum Record : int {
    LastAddress = 1,  // plain text
    LivePreview = 3,  // tagged 16-bit
    FilterColour = 4, // tagged 32-bit
};
}

namespace SkinFile {
enum Record : int { TextColour = 1, BackColour = 2 };
}

namespace FavEntry {
enum Record : int { Path = 1 }; // plain text
}

namespace History {
// Records 1..maximum hold tagged texts, newest first. A path equal to record 1
// changes nothing; otherwise every entry moves one down and the last drops.
// Without a numeric maximum nothing moves and only record 1 is replaced.
void add(const QString &file, const QString &path, std::optional<int> maximum);
QStringList entries(const QString &file, int length);
} // namespace History

} // namespace orv
