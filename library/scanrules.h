#pragma once
// The rules of the search window that need no display: its texts, the
// start folder, the preview corner and the export of the results.
#include "library/notice.h"

#include <QPoint>
#include <QString>
#include <QStringList>

namespace orv {

namespace ScanText {
inline const QString kCaption = QStringLiteral("查找本地 Flash 文件");
inline const QString kCacheCaption = QStringLiteral("搜索 IE 缓存");
inline const QString kStartMenu = QStringLiteral("开始搜索(&F)");
inline const QString kStopMenu = QStringLiteral("停止搜索(&S)");
inline const QString kStartPopup = QStringLiteral("开始搜索");
inline const QString kSaveAs = QStringLiteral("另存为...");
inline const QString kSaveAsTitle = QStringLiteral("另存为");
inline const QString kFilter = QStringLiteral("Flash文件(*.swf);;Jpg文件(*.jpg);;Flash/Jpg文件(*.swf *.jpg);;所有文件(*)");
inline const QString kBrowse = QStringLiteral("浏览");
inline const QString kChooseFolder = QStringLiteral("请选择一个文件夹: ");
inline const QString kSearching = QStringLiteral("正在搜索 ");
inline const QString kResultList = QStringLiteral("搜索结果.OVlist");
inline const QString kCacheList = QStringLiteral("IE缓存.OVlist");
inline const QString kEmpty = QStringLiteral("空列表!");
inline const QString kUnexpected = QStringLiteral("意外错误!");
inline const QString kExportFailed = QStringLiteral("导出列表失败!");
inline QString found(qsizetype n)
{
    return QStringLiteral("共找到 ") + QString::number(n) + QStringLiteral(" 个Flash文件");
}
inline QString exported(const QString &fileName)
{
    return QStringLiteral("已导出列表\"") + fileName + QLatin1Char('"');
}
} // namespace ScanText

namespace ScanRules {

// The walk's start: the folder with a separator at its end.
QString startFolder(const QString &text);

// Where the preview player goes (pixels in the window), for corner 1 top
// right, 2 bottom right, 3 top left, 4 bottom left and the window's outer
// size in twips.
QPoint previewPosition(int corner, int outerWidthTwips, int outerHeightTwips);

// Writes the results to lists\<fileName>; what to tell the user, and
// whether a list file changed.
Notice exportResults(const QString &listsFolder, const QString &fileName, const QStringList &results, bool *wrote);

} // namespace ScanRules
} // namespace orv
