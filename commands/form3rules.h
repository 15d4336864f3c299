#pragma once
// What the settings dialog does with its controls, without the controls:
// the page list, the number boxes, the exclusions, closing, the list colours
// and the interface style. The dialog only shows what these rules decide.
#include "platform/programfolder.h"
#include "player/core/colordat.h"
#include "player/core/options.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

namespace SettingsPages {
// Captions by page number.
QStringList names();
// Page numbers of the page list, top to bottom.
QList<int> listOrder();
// The row of the page list showing page n.
int rowOf(int page);
} // namespace SettingsPages

// The five colour boxes of the list page.
enum class ColourBox { Selected, Gradient1, Gradient2, Border, SelectedText };

class SettingsRules {
public:
    SettingsRules(Options &options, ProgramFolder folder);

    // Number boxes take only the digits; longer text is cut to the box.
    static QString digitsOnly(const QString &text, int maxLength);
    // A sizing box (records 36-39): "0" becomes "1". Stores and returns the text.
    QString setSizingBox(int record, const QString &text);
    // A history box (28 or 61): empty reads "0", the menu count never exceeds
    // the maximum. Stores the changed box; returns the texts both boxes show.
    struct HistoryTexts {
        QString maximum, menuCount;
    };
    HistoryTexts setHistoryBox(int record, const QString &text);

    // A tick box changed by the user; "断点续播" and "退出时不保存设置"
    // exclude each other.
    void setTick(int record, bool on);

    // Closing: a sizing rule without its numbers falls back to free sizing.
    // Returns whether the skin is to be loaded again (record 23 holds 1).
    bool close();
    bool sizingFallsBack() const;

    // The colour boxes shown for a highlight style index (0..5).
    static QList<ColourBox> boxesFor(int styleIndex);
    static qint32 &colour(ListColours &c, ColourBox box);
    // Changes one colour and writes the colour file whole.
    bool setColour(ListColours &c, ColourBox box, qint32 value) const;
    QString colourFile() const;

    // The interface style: the manifest beside the program.
    QString styleButtonCaption() const;
    struct StyleResult {
        bool ok;
        QString caption, text, title;
    };
    // Pressing the style button: copies the template or deletes the manifest.
    StyleResult toggleStyle() const;
    QString manifestPath() const;

    Options &options() const { return options_; }
    const ProgramFolder &folder() const { return folder_; }

private:
    Options &options_;
    ProgramFolder folder_;
};

namespace SettingsText {
inline const QString kCaption = QStringLiteral("设置");
inline const QString kHelp0 = QStringLiteral("列表中选择的文件不同于当前正在播放的文件时\n单击播放按钮后，不打开选中的那个新文件(仅执行播放功能)");
inline const QString kHelp1 = QStringLiteral("双击列表播放新文件时，自动跳过前三帧\n便于播放一些加密的Flash(如新东方的Flash)");
inline const QString kXpStyle = QStringLiteral("切换到 XP 风格");
inline const QString kClassicStyle = QStringLiteral("还原为经典风格");
inline const QString kRestartNote = QStringLiteral("此功能需要重新启动程序才能生效");
QString movieAlphaError(const QString &path);
} // namespace SettingsText

// The links of the page "常用Flash网址": caption and address.
struct WebLink {
    QString caption, address;
};
QList<WebLink> flashLinks();

} // namespace orv
