/*
 * Window-free rules for the screenshot and segment-capture dialogs: proposing, matching and
 * checking file names, packing the JPEG settings word, listing frames to visit, mapping between
 * frames and track positions in twips, and building the dialogs' message texts.
 */
#include "imaging/screenshot.h"

#include <QDir>
#include <QFileInfo>

namespace orv {

namespace ScreenshotRules {

QString pathFor(const QString &folder, const QString &name, const QString &extension)
{
    const QString wanted = name + extension;
    const QDir dir(folder);
    // Hidden files are included, so a name is seen as existing whatever the file's attributes; the
    // existing file's own spelling is returned.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(wanted);
}

QString proposeName(const QString &folder, const QString &extension, const QString &current)
{
    QStringList taken;
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        taken << entry.toLower();
    for (int i = 0; i <= 99; ++i) {
        // The "Screenshot0" prefix pads numbers below ten to two digits, so the names run from
        // Screenshot00 to Screenshot99.
        const QString name = (i <= 9 ? QStringLiteral("Screenshot0") : QStringLiteral("Screenshot")) + QString::number(i);
        if (!taken.contains((name + extension).toLower()))
            return name;
    }
    return current;
}

QString overwriteQuestion(const QString &shownPath)
{
    return QStringLiteral("截图 ") + shownPath + QStringLiteral(" 已经存在\n是否覆盖原有文件？");
}

bool isValidName(const QString &name)
{
    // Rejects empty names, names over 200 characters, slashes, backslashes and control characters,
    // and names made only of dots, such as "." or "..".
    if (name.isEmpty() || name.size() > 200)
        return false;
    bool allDots = true;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            return false;
        allDots = allDots && c == QLatin1Char('.');
    }
    return !allDots;
}

} // namespace ScreenshotRules

namespace JpegSettingsWord {

quint32 make(int quality, bool halfH, bool halfV, bool grey)
{
    // Quality fills the low byte and the flags use bits 8 to 10. Example: make(50, true, true,
    // false) gives 50 + 256 + 512 = 818, which is kInitial.
    quint32 w = quint32(std::clamp(quality, 0, 100));
    if (halfH)
        w |= 0x100;
    if (halfV)
        w |= 0x200;
    if (grey)
        w |= 0x400;
    return w;
}

QString samplingLabel(bool halfH, bool halfV)
{
    if (halfH && halfV)
        return QStringLiteral("YUV 411");
    if (halfH || halfV)
        return QStringLiteral("YUV 422");
    return QStringLiteral("YUV 111");
}

} // namespace JpegSettingsWord

namespace SegmentRules {

std::vector<int> frameList(int a, int b, int n)
{
    a = std::max(0, a);
    const auto six = [](int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); };
    // Ends are compared as zero-padded six-digit text, after negative starts have been raised to
    // 0.
    if (six(b) < six(a))
        b = a;
    std::vector<int> out;
    const int step = n <= 0 ? 1 : n;
    // The 64-bit counter keeps f += step from overflowing when b is near the int maximum. Example:
    // a = 3, b = 10, n = 3 gives 3, 6 and 9.
    for (qint64 f = a; f <= b; f += step)
        out.push_back(int(f));
    return out;
}

QString tooLongQuestion(int frames)
{
    // The count shown is one less than the argument.
    return QStringLiteral("您选择的区域太长，预计将截取约") + QString::number(frames - 1)
         + QStringLiteral("帧图象，\n这将耗费大量的时间和硬盘空间！\n\n继续吗？");
}

QString baseName(const QString &moviePath)
{
    // When there is no separator, lastIndexOf returns -1, so the whole path is kept.
    QString name = moviePath.mid(std::max(moviePath.lastIndexOf(QLatin1Char('/')), moviePath.lastIndexOf(QLatin1Char('\\'))) + 1);
    // The minimum keeps names shorter than four characters from causing trouble; they become
    // empty.
    name.chop(std::min<qsizetype>(4, name.size()));
    return name;
}

QString fileName(const QString &base, int counter)
{
    // Counters above 999 simply take more digits.
    return base + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + QStringLiteral(".BMP");
}

int markerLeft(int frame, int total)
{
    // The track runs from 260 to 2990 twips. For example, frame 50 of 100 gives 260 + 1365 = 1625,
    // and a total of 0 or less gives the left edge.
    return total > 0 ? 260 + int(2730.0 * frame / total) : 260;
}

int frameAt(int twips, int total)
{
    // The inverse of markerLeft: 1625 twips with a total of 100 gives 50. The result is truncated
    // and clamped to 0 to total, so clicks beyond either end land on the end frames.
    return std::clamp(int((twips - 260.0) * total / 2730), 0, std::max(0, total));
}

QString finishedMessage(int count, const QString &programFolder)
{
    return QStringLiteral("截图完成!\n共截取了") + QString::number(count) + QStringLiteral("帧图象。\n截取内容保存在:") + programFolder
         + QStringLiteral("\\Screenshot目录");
}

QString abandonedMessage(int count, const QString &programFolder)
{
    return QStringLiteral("中途放弃截取任务!\n已经截取了") + QString::number(count) + QStringLiteral("帧图象。\n截取内容保存在:")
         + programFolder + QStringLiteral("\\Screenshot目录");
}

} // namespace SegmentRules

} // namespace orv
