#pragma once
// The extractor's rules apart from any window: which .exe files a folder
// offers, where a movie starts inside a projector, and the checks and
// messages around one conversion.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv::swfpeel {

namespace msg {
inline const QString kCaption = QStringLiteral("从EXE文件中提取SWF文件");
inline const QString kAppTitle = QStringLiteral("Swfpeel");
inline const QString kWelcome = QStringLiteral("欢迎使用OrvaneFlash EXE转换程序！");
inline const QString kFolderTitle = QStringLiteral("请选择需要打开的文件夹");
inline const QString kNoFile = QStringLiteral("请选择一个文件");
inline const QString kNotSwf = QStringLiteral("输出文件应该是SWF格式");
inline const QString kStartCaption = QStringLiteral("提示");
inline const QString kStart = QStringLiteral("点击“确定”开始转换\n结束后将出现提示信息\n\n( 转换的过程可能需要一些时间，请耐心等待片刻 )");
inline const QString kDoneCaption = QStringLiteral("成功");
inline const QString kDone = QStringLiteral("成功！\n从exe文件中提取swf文件成功。");
inline const QString kFailedCaption = QStringLiteral("失败");
inline const QString kFailed = QStringLiteral("失败！\n从exe文件中提取swf文件失败。");
inline const QString kErrorCaption = QStringLiteral("错误");
inline const QString kErrorPrefix = QStringLiteral("错误：");
inline const QString kOk = QStringLiteral("确定");
} // namespace msg

enum class Rule {
    Flash5, // "FWS", first acceptable occurrence (players 5 and 6)
    FlashMx // "CWS", last acceptable occurrence (player 7)
};

// Full paths of the .exe files of a folder (any letter case), by name.
QStringList exeFilesIn(const QString &folder);
// The path proposed for the movie of a listed projector.
QString targetFor(const QString &item);

// One search for a signature from `from`. Returns the position of the
// version byte of the first accepted occurrence, or -1.
qsizetype findSignature(QByteArrayView data, qsizetype from, const char (&sig)[4]);
// Where the movie's version byte is by the rule, or -1.
qsizetype locateMovie(QByteArrayView data, Rule rule);
// The extracted movie: signature + everything from the version byte on.
// Empty when the rule finds nothing.
QByteArray extractMovie(QByteArrayView data, Rule rule);

struct Outcome {
    bool ok = false;
    QString error; // the file system's description when a file operation failed
};

// Reads the source and writes the target by the rule.
Outcome convert(const QString &source, const QString &target, Rule rule);

enum class Check { NoFile, NotSwf, Ok };
// The test of the target text before a conversion (its last three characters).
Check checkTarget(const QString &text2);

// The window's side of the button presses.
class Ui {
public:
    enum class Icon { None, Information, Warning };
    virtual ~Ui() = default;
    virtual void showMessage(Icon icon, const QString &caption, const QString &text) = 0;
    virtual void focusList() = 0;
    virtual void focusTarget() = 0;
};

// Command1 and Command2: check, announce, convert, report. True on success.
bool runConversion(Rule rule, const QString &source, const QString &text2, Ui &ui);

} // namespace orv::swfpeel
