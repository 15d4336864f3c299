#pragma once
// What the projector builder remembers between button presses, and its two
// conversions, apart from any window.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class QSettings;

namespace orv::swfwrap {

namespace msg {
inline const QString kTitle = QStringLiteral("swf<->exe转换工具");
inline const QString kCaption = QStringLiteral("Swfwrap");
inline const QString kListLabel = QStringLiteral("准备转换的文件列表：");
inline const QString kOpen = QStringLiteral("打开");
inline const QString kOpenHint = QStringLiteral("选择文件");
inline const QString kTargetLabel = QStringLiteral("保存转换后的文件的目录：");
inline const QString kBrowse = QStringLiteral("浏览");
inline const QString kConvert = QStringLiteral("转换");
inline const QString kConvertHint = QStringLiteral("转换列表中勾选的项目");
inline const QString kExit = QStringLiteral("退出");
inline const QString kToSwf = QStringLiteral("转成swf");
inline const QString kToExe = QStringLiteral("转成exe");
inline const QString kOpenTitle = QStringLiteral("打开");
inline const QString kFolderTitle = QStringLiteral("选择EXE文件的输出地址");
inline const QString kFailed = QStringLiteral("错误！当前已选择的文件不能转换成可执行文件。");
inline const QString kFailedCaption = QStringLiteral("注意");
} // namespace msg

// The extensions that decide the direction; compared exactly, case included.
inline const QString kSwfExt = QStringLiteral(".swf");
inline const QString kExeExt = QStringLiteral(".exe");

// The extension of a file name from its last dot ("" when it has none).
QString extensionOf(const QString &fileName);
// The file name with its extension replaced (or appended when it has none).
QString changeExtension(const QString &fileName, const QString &ext);

// Writes targetFolder + name.exe: stub, movie, trailer. An empty stub fails.
bool swfToExe(const QByteArray &stub, const QString &source, const QString &targetFolder);
// Writes targetFolder + name.swf from the trailer at the end of the source.
bool exeToSwf(const QString &source, const QString &targetFolder);

// The stub carried as the resource "FLASH"; empty when it is missing.
QByteArray loadStub();

struct Item {
    QString name; // file name without folder
    bool ticked = true;
};

class Session {
public:
    // programFolder: where the tool lives, the source folder until a pick.
    explicit Session(const QString &programFolder, QByteArray stub = {});

    bool hasStub() const { return !stub_.isEmpty(); }
    qsizetype stubSize() const { return stub_.size(); }

    // Stored "dir1" and "dir2": read when the window is created, written on
    // close only when the target folder exists.
    void readSettings(QSettings &settings);
    void storeSettings(QSettings &settings) const;

    // A pick from the open dialog; the first path names folder and extension.
    void pick(const QStringList &paths);

    // Converts every ticked item; converted items lose their tick. Returns
    // the number of failures, or -1 when the target folder is unusable.
    int convert();

    QString button1Caption() const;
    // Whether a selected item is played in the preview.
    bool previewsMovies() const { return sourceExtension_ == kSwfExt; }
    QString itemPath(int index) const;

    const QString &sourceFolder() const { return sourceFolder_; }
    const QString &sourceExtension() const { return sourceExtension_; }
    // Where the open dialog starts; empty for the dialog's own choice.
    const QString &openFolder() const { return openFolder_; }
    const QString &targetFolder() const { return targetFolder_; }
    void setTargetFolder(const QString &folder) { targetFolder_ = folder; }
    const std::vector<Item> &items() const { return items_; }
    void setTicked(int index, bool ticked);

private:
    QByteArray stub_;
    QString sourceFolder_;
    QString sourceExtension_;
    QString openFolder_;
    QString targetFolder_; // the text of the target field
    std::vector<Item> items_;
};

} // namespace orv::swfwrap
