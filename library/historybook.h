#pragma once
// The rules of the history window: which entries it lists, its export in
// two presses, and clearing the history file.
#include "library/notice.h"

#include <QString>
#include <QStringList>

namespace orv {

class Options;

namespace HistoryText {
inline const QString kCaption = QStringLiteral("历史记录");
inline const QString kExport = QStringLiteral("导出列表");
inline const QString kClear = QStringLiteral("清空记录");
inline const QString kDisabled = QStringLiteral("历史记录功能已经被禁用！\n你可以到 [设置] 中将它打开。");
inline const QString kDisabledTitle = QStringLiteral("此功能已被禁止");
inline const QString kEnterName = QStringLiteral("请输入当前列表名称");
inline const QString kBadName = QStringLiteral("列表名称不能含有“/”或“\\”，请换一个名字。");
inline const QString kWriteFailed = QStringLiteral("不能写入列表文件，请换一个名字。");
inline const QString kClearQuestion = QStringLiteral("所有的历史记录将被清空，继续吗？");
inline const QString kUnexpected = QStringLiteral("意外错误!");
} // namespace HistoryText

class HistoryBook {
public:
    HistoryBook(QString historyFile, QString listsFolder);

    // The refusal to show when the history is off; empty otherwise.
    static Notice refusal(const Options &options);
    // The maximum of the options: record 28 as a number, 0 when it is none.
    static int maximum(const Options &options);

    // Records 1 ... maximum + 1 up to the first empty one, less the last line read.
    void load(int maximum);
    const QStringList &entries() const { return entries_; }

    enum class ExportStep { Nothing, ShowName, Written, Refused };
    // One press of "导出列表". The first press with entries only uncovers
    // the name box; later ones write lists\<name>.OVlist.
    ExportStep pressExport(const QString &name, Notice *notice);
    bool nameShown() const { return nameShown_; }

    // Deletes the history file and empties the list.
    void clear();

private:
    QString file_, lists_;
    QStringList entries_;
    bool nameShown_ = false;
};

} // namespace orv
