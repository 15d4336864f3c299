/*
 * Supplies the fixed text of the help window and turns raw system figures into display strings.
 * The three HelpContent lists are built afresh on each call from UTF-8 literals. keyList instead
 * derives its text from menuAccelerators, so it follows the menu tables without holding its own
 * copy of their keys. The SystemText functions take figures already gathered and return the string
 * or width shown, with fallbacks for short versions, unknown depths and disks of zero size.
 */
#include "commands/form7rules.h"

#include "commands/menutrees.h"

#include <QDate>
#include <QLocale>

namespace orv {

namespace {
// The literals here hold Chinese text, so they are read as UTF-8 rather than as Latin-1.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

QList<HelpEntry> HelpContent::topics()
{
    // Entries keep this order in the topic list; the last one has an empty text, and its body
    // comes from keyList instead.
    return {
        {u("如何播放文件？"), u("单击\"文件\"菜单中的\"打开Flash文件\"(Ctrl+O)，选择一个或多个 SWF 文件即可播放；"
                                "也可以把文件直接拖到播放窗口中，或在列表中双击某一项。\n"
                                "在文件管理器中用 Orvane 打开 SWF 文件时，该文件会立即播放。")},
        {u("如何添加硬盘文件？"), u("单击列表下方的\"+F\"按钮添加文件，\"+D\"按钮添加整个文件夹中的 SWF 文件；"
                                    "也可以使用\"列表\"菜单中的\"加入\"。\n"
                                    "\"文件\"菜单中的\"查找本地Flash\"可以搜索整个磁盘上的 Flash 文件。")},
        {u("如何添加网络文件？"), u("单击列表下方的\"+W\"按钮或\"文件\"菜单中的\"查找并添加URL\"(Ctrl+W)，"
                                    "输入网页地址后，程序会列出网页中的 Flash 链接，选中后即可加入列表。\n"
                                    "\"查找IE缓存\"可以找回浏览网页时下载过的 Flash 文件。")},
        {u("如何保存列表？"), u("单击\"列表\"菜单中的\"保存当前列表\"(Ctrl+S)，输入列表名称即可。"
                                "列表以 .OVlist 文件保存在程序文件夹的 lists 文件夹中。")},
        {u("如何读取列表？"), u("单击\"列表\"菜单中的\"打开已保存的列表\"，从子菜单中选择一个列表。"
                                "列表上方的标题会显示当前列表的名称。")},
        {u("如何控制列表播放顺序？"), u("在\"列表\"菜单中选择\"正常播放\"、\"顺序播放\"、\"循环播放\"或\"随机播放\""
                                        "(Ctrl+0、Ctrl+7、Ctrl+8、Ctrl+9)。一个动画播放完毕后，程序按照所选的顺序播放下一个文件。")},
        {u("如何使用滤镜？"), u("单击功能面板上的\" 滤镜\"按钮打开效果面板，选择一种滤镜并用滑块调节效果。"
                                "滤镜开启时画面由程序重新绘制，动画中的按钮不能点击。再次单击即可关闭滤镜。")},
        {u("如何使用帧定位？"), u("单击\"控制\"菜单中的\"帧定位\"(F9)，输入帧数或拖动滑块，动画即跳到该帧。")},
        {u("如何使用画中画？"), u("单击功能面板上的\" PIP\"按钮或按 F8，主画面的一角会出现一个小画面，"
                                  "可以同时观看另一个动画或时钟。画中画的大小和初始内容在\"设置\"的\"其他设置\"页中选择。")},
        {u("如何改变界面？"), u("在功能面板的界面列表中选择一个皮肤即可更换界面；"
                                "在\"设置\"中勾选\"启动时随机选择界面\"，每次启动都会换一个皮肤。")},
        {u("如何使用A-B循环播放？"), u("播放到需要的位置时按 Home 设置起始点，再播放到结束位置时按 End 设置结束点，"
                                       "动画就会在这两点之间循环播放。打开另一个文件即清除循环。")},
        {u("如何使用局部动态放大？"), u("按小键盘的 + 和 - 放大或缩小画面，用小键盘的数字键移动放大后的画面，"
                                        "按 Enter 还原画面。放大时动画仍在播放。")},
        {u("如何全屏播放？"), u("双击窗口上边框、按小键盘的 0 或选择\"查看\"菜单中的\"全屏\"即可全屏播放；"
                                "单击全屏控制栏上的\"返回\"、按 Alt+X 或按住 A 键即可退出全屏。全屏时把鼠标移到屏幕边缘会显示控制栏。")},
        {kKeyListTopic, QString()},
    };
}

QList<HelpEntry> HelpContent::tips()
{
    return {
        {u("用小键盘控制画面"), u("小键盘的 + 和 - 放大、缩小画面，数字键 1-9 向各个方向移动画面，"
                                  "Ctrl 加数字键可以拉伸或收缩画面，Enter 还原。")},
        {u("快速隐藏控制面板"), u("双击窗口左边框或按 Backspace 可以隐藏或显示控制面板，"
                                  "在\"设置\"中可以选择同时隐藏控制栏。")},
        {u("快速全屏播放"), u("双击窗口上边框即可全屏播放；在\"设置\"的\"其他设置\"页中也可以把它改为退出程序。")},
        {u("快捷键"), u("几乎所有菜单命令都有快捷键，完整的清单见\"使用帮助\"中的\"快捷键清单\"。"
                        "在\"控制\"菜单中可以关闭或打开快捷键。")},
        {u("Flash下载小技巧"), u("在网页上看过的 Flash 通常已经保存在浏览器的缓存中，"
                                 "使用\"查找IE缓存\"即可把它们找出来并加入列表，不必另外下载。")},
        {u("搜索引擎的技巧"), u("在搜索网络资源时，在关键字后加上 swf 或 filetype:swf，更容易找到 Flash 文件。")},
    };
}

QList<HelpEntry> HelpContent::questions()
{
    return {
        {u("如何退出全屏播放？"), u("单击全屏控制栏上的\"返回\"按钮、按 Alt+X，或按住 A 键片刻，即可回到主窗口。")},
        {u("为什么混响的效果不太好？"), u("混响用第二个播放器比主画面慢一帧播放同一个动画，"
                                          "对于画面变化较慢的动画效果不明显；快速运动的动画效果最好。")},
        {u("为什么软件启动速度慢？"), u("启动时程序要读取设置、列表和皮肤，并恢复上次播放的动画。"
                                        "列表很长或上次的文件在网络上时会慢一些；可以关闭\"断点续播\"和启动LOGO。")},
        {u("为什么Orvane占用内存量大？"), u("Flash 动画本身会占用较多内存，画中画、混响和滤镜会再各使用一个播放器或画面缓存。"
                                            "关闭这些功能后内存会回落。")},
        {u("关于画中画的尺寸。"), u("画中画有大(337×240)、中(240×175)、小(170×120)三种尺寸，单位为像素，"
                                    "在\"设置\"的\"其他设置\"页中选择。")},
        {u("为什么进行Flash游戏没有反应？"), u("游戏需要键盘焦点。请先用鼠标单击一下画面；"
                                               "如果快捷键与游戏按键冲突，可以在\"控制\"菜单中暂时关闭快捷键。")},
        {u("直接播放网络Flash文件没有反应"), u("网络文件需要先下载完成才能播放，请检查网络连接和地址是否正确；"
                                              "也可以先下载到本地再播放。")},
        {u("为什么滤镜会造成画面迟延？"), u("滤镜要在每一帧上重新计算图像，计算量较大，画面会比原动画稍慢。"
                                            "在\"设置\"中可以选择打开滤镜时自动降低画面质量。")},
        {u("为什么滤镜下不能调节窗口尺寸？"), u("滤镜按固定的画面尺寸处理图像，改变窗口尺寸会打乱处理，"
                                                "因此在滤镜开启时窗口尺寸保持不变。")},
        {u("为什么滤镜不能使用动画的按钮？"), u("滤镜开启时显示的是处理过的图像，而不是动画本身，"
                                                "所以不能点击动画中的按钮。关闭滤镜即可恢复。")},
        {u("滤镜下放大画面后如何移动？"), u("使用小键盘的数字键移动画面，或使用\"查看\"菜单中的\"移动\"命令。")},
        {u("使用混响等功能时不能正常播放。"), u("有些动画依赖自己的时间轴控制，两个播放器同时运行时可能互相影响。"
                                                "遇到这种情况请关闭混响或画中画。")},
        {u("Orvane对系统的要求。"), u("需要一台运行 Linux 桌面(X11 或 Wayland)并安装了 Qt 6 的计算机，"
                                      "内存建议 512 MB 以上，显示器建议 1024×768 以上。")},
        {u("MicromediaFlashPlayer要求。"), u("Orvane 使用程序自带的 Flash 播放组件播放动画，不需要另外安装 Flash Player。"
                                             "使用较新 ActionScript 版本的动画可能不能完全播放。")},
        {u("截图的Jpg与Gif格式有何区别？"), u("Jpg 适合色彩丰富的画面，文件小但有损失；"
                                              "Gif 最多 256 色，适合颜色较少的卡通画面，边缘清晰。需要无损时请选择 Bmp。")},
        {u("重装系统后是否需要重新安装OV？"), u("不需要。Orvane 的设置和列表都保存在程序自己的文件夹中，"
                                                "只要保留该文件夹即可直接使用；文件关联需要重新设置一次。")},
    };
}

QString HelpContent::keyList()
{
    const QStringList sections = {u("基本操作"), u("列表操作"), u("画面设置"), u("功能工具"),
                                  u("绘图模式"), u("其他操作"), u("画面操作")};
    // The tests run in this order on purpose. Drawing rows go to 4 before any other test, and the
    // shortcut sub-menu and the help root go to 5. Parents keyView3 to keyView5 go to 6 before the
    // broader keyView root test sends the rest of that tree to 2, so an item under keyView4 whose
    // root is keyView lands in 6, not 2. Anything unmatched falls to section 0.
    auto sectionOf = [](const MenuAccelerator &a) {
        if (a.root == QLatin1String("draw"))
            return 4;
        if (a.parent == QLatin1String("keyShortKeyMenu") || a.root == QLatin1String("keyHelp"))
            return 5;
        if (a.parent == QLatin1String("keyView3") || a.parent == QLatin1String("keyView4")
            || a.parent == QLatin1String("keyView5"))
            return 6;
        if (a.root == QLatin1String("keyView"))
            return 2;
        if (a.root == QLatin1String("keyList"))
            return 1;
        if (a.root == QLatin1String("keyFunction") || a.root == QLatin1String("keyTools")
            || a.root == QLatin1String("keyFav"))
            return 3;
        return 0;
    };
    // One list per heading, indexed the same as sections; sectionOf only returns 0 to 6, matching
    // its seven entries.
    QList<QStringList> lines(sections.size());
    for (const MenuAccelerator &a : menuAccelerators())
        lines[sectionOf(a)] << a.keyText.leftJustified(18, QLatin1Char(' ')) + a.caption;
    QString out;
    for (int i = 0; i < sections.size(); ++i) {
        // Each section gets a heading of 12 dashes, its name and 13 dashes, then its lines and a
        // blank line; a section with no keys still gets its heading.
        out += QString(12, QLatin1Char('-')) + sections[i] + QString(13, QLatin1Char('-')) + QLatin1Char('\n');
        for (const QString &l : lines[i])
            out += l + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}

// Keeps only the leading digits of the first two dot-separated parts of the kernel version, and
// uses 0 for a part that is missing or starts with a non-digit. Linux with 6.8.0-45-generic gives
// Linux(6.8); a version of just 5 gives Linux(5.0).
QString SystemText::osVersion(const QString &kernelType, const QString &kernelVersion)
{
    const QStringList parts = kernelVersion.split(QLatin1Char('.'));
    auto number = [](const QString &s) {
        QString d;
        for (QChar c : s) {
            if (!c.isDigit())
                break;
            d += c;
        }
        return d.isEmpty() ? QStringLiteral("0") : d;
    };
    return kernelType + QLatin1Char('(') + number(parts.value(0)) + QLatin1Char('.') + number(parts.value(1)) + QLatin1Char(')');
}

QString SystemText::colourDepth(int bits, int planes)
{
    // One bit per pixel is told apart by plane count. Four planes read as 16 colours, like the
    // 4-bit case, and a single plane reads as black and white. Any other plane count gives the
    // empty string.
    if (bits == 1)
        return planes == 1   ? u("1 位/2 黑白模式 ( 不会吧!!)")
               : planes == 4 ? u("4 位/16 色")
                             : QString();
    // Depths not listed, such as 24, get the unknown-mode text rather than the empty string, so
    // they do replace the field.
    switch (bits) {
    case 4: return u("4 位/16 色");
    case 8: return u("8 位/256 色");
    case 16: return u("真彩色16位/65,000 色");
    case 32: return u("真彩色32位/16,000,000 色");
    default: return u("未知模式");
    }
}

QString SystemText::kib(qint64 k)
{
    // The value is not scaled: it is printed as given, so 2048 becomes 2048 KByte.
    return QString::number(k) + QStringLiteral(" KByte");
}

QString SystemText::weekdayDate(const QDate &d)
{
    // The weekday name always comes from the C locale, while the date itself uses the system
    // locale's short format.
    return QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ")
           + QLocale::system().toString(d, QLocale::ShortFormat);
}

QString SystemText::usedShare(const DiskFigures &d)
{
    // A disk reporting no size counts as full, matching usedWidth.
    if (d.totalBytes <= 0)
        return QStringLiteral("100.00");
    const double share = double(d.totalBytes - d.freeBytes) / double(d.totalBytes) * 100.0;
    // The value is written with up to 15 significant digits, then cut to five characters with no
    // rounding. A total of 3000 with 2000 free gives 33.3333…, shown as 33.33; exactly 75 percent
    // prints as 75.
    return QString::number(share, 'g', 15).left(5);
}

int SystemText::usedWidth(const DiskFigures &d, int barWidth)
{
    // A size of zero or less fills the whole bar.
    if (d.totalBytes <= 0)
        return barWidth;
    // Truncates toward zero: a 200-pixel bar for 1000 total and 333 free gives 200 × 667 / 1000 =
    // 133.4, so 133.
    return int(double(barWidth) * double(d.totalBytes - d.freeBytes) / double(d.totalBytes));
}

} // namespace orv
