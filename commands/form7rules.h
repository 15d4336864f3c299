#pragma once
// The contents of the help window and the forms of its system figures.
#include "platform/sysinfo.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

struct HelpEntry {
    QString title, text;
};

namespace HelpContent {
QList<HelpEntry> topics();    // "使用帮助"; the last is "快捷键清单"
QList<HelpEntry> tips();      // "使用技巧"
QList<HelpEntry> questions(); // "问题解答"
inline const QString kKeyListTopic = QStringLiteral("快捷键清单");
inline const QString kTopicPrompt = QStringLiteral("             请选择帮助主题");
// The key list, made from the menu tables.
QString keyList();
} // namespace HelpContent

namespace SystemText {
QString osVersion(const QString &kernelType, const QString &kernelVersion);
// Empty when the field is to stay as it is.
QString colourDepth(int bitsPerPixel, int planes = 1);
QString kib(qint64 kib);
QString weekdayDate(const QDate &d);
// The used share of a disk: the first five characters of the percentage.
QString usedShare(const DiskFigures &d);
int usedWidth(const DiskFigures &d, int barWidth);
} // namespace SystemText

} // namespace orv
