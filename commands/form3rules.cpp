/*
 * Keeps the settings dialog's decisions apart from its widgets: the page captions and the order of
 * the page list, filtering and clamping of the number boxes, the exclusion between two ticks, the
 * sizing fallback on close, the colour boxes shown for each highlight style, and the manifest that
 * switches the interface style. Each setter writes straight into the shared Options store it was
 * built with. File paths are formed from the ProgramFolder copy.
 */
#include "commands/form3rules.h"

#include "player/core/records.h"

#include <QFile>

namespace orv {

namespace SettingsPages {
QStringList names()
{
    // The index in this list is the page number, so the eight captions are pages 0 to 7.
    return {QStringLiteral("透明度设置"), QStringLiteral("常规设置"), QStringLiteral("播放设置"),
            QStringLiteral("程序启动设置"), QStringLiteral("其他设置"), QStringLiteral("外置工具"),
            QStringLiteral("常用Flash网址"), QStringLiteral("列表设置")};
}

QList<int> listOrder()
{
    // Page 7 is shown fifth, between pages 3 and 4; every other page keeps its number order.
    return {0, 1, 2, 3, 7, 4, 5, 6};
}

int rowOf(int page)
{
    // For example, page 7 gives row 4 and page 4 gives row 5; a page not in the list gives -1.
    return int(listOrder().indexOf(page));
}
} // namespace SettingsPages

SettingsRules::SettingsRules(Options &options, ProgramFolder folder) : options_(options), folder_(std::move(folder))
{
}

QString SettingsRules::digitsOnly(const QString &text, int maxLength)
{
    QString out;
    // Only ASCII 0-9 are kept, and only the first maxLength of them: "1a2b345" with 3 gives "123".
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && out.size() < maxLength)
            out += c;
    return out;
}

QString SettingsRules::setSizingBox(int record, const QString &textIn)
{
    QString text = digitsOnly(textIn, 3);
    bool ok = false;
    // Any all-zero entry such as "0" or "000" becomes "1"; empty text passes through and is stored
    // empty.
    if (!text.isEmpty() && text.toInt(&ok) == 0 && ok)
        text = QStringLiteral("1");
    options_.set(record, text);
    return text;
}

SettingsRules::HistoryTexts SettingsRules::setHistoryBox(int record, const QString &textIn)
{
    // The maximum box takes two digits and the menu count box takes one.
    const int width = record == Sets::HistoryLength ? 2 : 1;
    QString text = digitsOnly(textIn, width);
    if (text.isEmpty())
        text = QStringLiteral("0");
    // Starts from the stored texts of both boxes, then puts the new text into the box being
    // edited.
    HistoryTexts t{options_.text(Sets::HistoryLength), options_.text(Sets::MenuHistoryCount)};
    (record == Sets::HistoryLength ? t.maximum : t.menuCount) = text;
    if (t.maximum.isEmpty())
        t.maximum = QStringLiteral("0");
    if (t.menuCount.isEmpty())
        t.menuCount = QStringLiteral("0");
    // The menu count follows the maximum down; the count box stores it.
    if (t.menuCount.toInt() > t.maximum.toInt()) {
        // Example: lowering the maximum to "3" while the count is "7" stores "3" as the count
        // before the maximum itself is stored below.
        t.menuCount = QString::number(t.maximum.toInt());
        options_.set(Sets::MenuHistoryCount, t.menuCount);
    }
    options_.set(record, record == Sets::HistoryLength ? t.maximum : t.menuCount);
    return t;
}

void SettingsRules::setTick(int record, bool on)
{
    options_.set(record, on ? 1 : 0);
    if (!on)
        return;
    // Only switching one on clears the other; switching either one off leaves the other alone.
    if (record == Sets::Resume && options_.ticked(Sets::NoSaveOnExit))
        options_.set(Sets::NoSaveOnExit, 0);
    else if (record == Sets::NoSaveOnExit && options_.ticked(Sets::Resume))
        options_.set(Sets::Resume, 0);
}

bool SettingsRules::sizingFallsBack() const
{
    const int rule = options_.integer(Sets::SizingRule);
    // Rule 2 needs both ratio numbers and rule 3 needs both fixed sizes; any other rule never
    // falls back.
    if (rule == 2)
        return options_.text(Sets::RatioWidth).isEmpty() || options_.text(Sets::RatioHeight).isEmpty();
    if (rule == 3)
        return options_.text(Sets::FixedWidth).isEmpty() || options_.text(Sets::FixedHeight).isEmpty();
    return false;
}

bool SettingsRules::close()
{
    // Reads the record from the options file rather than from the in-memory store; a missing or
    // non-integer value counts as 0.
    const bool reapply = records::read(options_.file(), Sets::ReapplySkin).integer().value_or(0) == 1;
    if (sizingFallsBack())
        options_.set(Sets::SizingRule, 1);
    return reapply;
}

QList<ColourBox> SettingsRules::boxesFor(int styleIndex)
{
    QList<ColourBox> out;
    // Styles 1 and 5, and any unlisted index, show only the selected-text box.
    switch (styleIndex) {
    case 0: out = {ColourBox::Selected}; break;
    case 2: out = {ColourBox::Selected, ColourBox::Border}; break;
    case 3:
    case 4: out = {ColourBox::Gradient1, ColourBox::Gradient2}; break;
    default: break;
    }
    // Selected text is always the last box, whatever the style.
    out << ColourBox::SelectedText;
    return out;
}

qint32 &SettingsRules::colour(ListColours &c, ColourBox box)
{
    switch (box) {
    case ColourBox::Selected: return c.selected;
    case ColourBox::Gradient1: return c.gradient1;
    case ColourBox::Gradient2: return c.gradient2;
    case ColourBox::Border: return c.border;
    case ColourBox::SelectedText: break;
    }
    // SelectedText, and any value outside the enum, resolves to selectedText.
    return c.selectedText;
}

QString SettingsRules::colourFile() const
{
    return folder_.path(u"\\data\\Color.dat");
}

bool SettingsRules::setColour(ListColours &c, ColourBox box, qint32 value) const
{
    colour(c, box) = value;
    // Returns the save result; the colour in c has changed even when saving fails.
    return c.save(colourFile());
}

QString SettingsRules::manifestPath() const
{
    return folder_.path(u"\\Orvane.exe.manifest");
}

QString SettingsRules::styleButtonCaption() const
{
    // The caption names the style a press would switch to: with a manifest present, it offers the
    // classic style.
    return QFile::exists(manifestPath()) ? SettingsText::kClassicStyle : SettingsText::kXpStyle;
}

SettingsRules::StyleResult SettingsRules::toggleStyle() const
{
    const QString manifest = manifestPath();
    if (QFile::exists(manifest)) {
        // The caption is read after the remove, so a failed remove leaves it still offering the
        // classic style.
        const bool ok = QFile::remove(manifest);
        return {ok, styleButtonCaption(), SettingsText::kRestartNote, QStringLiteral("已经还原到经典界面风格!")};
    }
    const QString source = folder_.path(u"\\data\\Orvane.dat");
    // The manifest is made by copying a template from the data folder; the copy fails when that
    // template is absent.
    const bool ok = QFile::copy(source, manifest);
    return {ok, styleButtonCaption(), SettingsText::kRestartNote, QStringLiteral("已经切换到 Xp 界面风格!")};
}

QString SettingsText::movieAlphaError(const QString &path)
{
    // The path is placed unchanged between the fixed text pieces, with no quoting.
    return QStringLiteral("无法打开文件。\n请确认") + path + QStringLiteral("文件是否存在\n并检查系统中已经安装了MacromediaFlashPlayer8或以上版本。");
}

QList<WebLink> flashLinks()
{
    // Each entry pairs a caption with its address, in the order the page lists them.
    return {
        {QStringLiteral("闪客帝国"), QStringLiteral("http://www.flashempire.com/")},
        {QStringLiteral("ShowGood"), QStringLiteral("http://www.showgood.com/")},
        {QStringLiteral("Flash爱好者"), QStringLiteral("http://www.flasher123.com/")},
        {QStringLiteral("商都FLASH"), QStringLiteral("http://flash.shangdu.com/")},
        {QStringLiteral("网易动画站"), QStringLiteral("http://flash.163.com/")},
        {QStringLiteral("TOM-Flash动画频道"), QStringLiteral("http://flash.tom.com/")},
        {QStringLiteral("搜狐动漫频道"), QStringLiteral("http://dm.sohu.com/")},
        {QStringLiteral("卡秀FLASH贺卡站"), QStringLiteral("http://www.kaxiu.com/")},
        {QStringLiteral("闪盟在线"), QStringLiteral("http://www.flashunion.net/")},
        {QStringLiteral("音乐极限-FLASHMTV"), QStringLiteral("http://www.yyjx.com/")},
        {QStringLiteral("闪客帝国－在线教程(Flash教学)"), QStringLiteral("http://www.flashempire.com/school/")},
        {QStringLiteral("闪客交流中心(论坛)"), QStringLiteral("http://bbs.flashempire.com/")},
        {QStringLiteral("在线FLASH小游戏-即点可玩"), QStringLiteral("http://www.4399.com/")},
    };
}

} // namespace orv
