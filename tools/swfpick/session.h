#pragma once
// What the resource tool remembers between button presses, and its
// operations, apart from any window.
#include <QString>

namespace orv::swfpick {

namespace msg {
inline const QString kTitle = QStringLiteral("OrvaneFlash资源提取");
inline const QString kNotFlash = QStringLiteral(" 该文件不是Flash文件!");
inline const QString kLoaded = QStringLiteral(" Flash文件已载入!");
inline const QString kNotCompressed = QStringLiteral(" 这个文件好像不是Flash压缩文件");
inline const QString kOldVersion = QStringLiteral(" 该SWF 文件不是Flash 5 以上版本，本程序当前仅识别Flash 5 以上格式SWF 文件!");
inline const QString kDamaged = QStringLiteral(" 该Flash文件已损坏，无法解压缩!");
inline const QString kWriteFailed = QStringLiteral(" 无法写入文件：");
inline const QString kImagesNotSwf = QStringLiteral("该文件不是Flash SWF文件!");
inline const QString kSoundsNotSwf = QStringLiteral(" 该文件不是Flash SWF文件!");
inline const QString kFolderTitle = QStringLiteral("选择提取文件的保存目录:");
} // namespace msg

// The window's side of an operation: messages and the folder chooser.
class Ui {
public:
    virtual ~Ui() = default;
    virtual void showMessage(const QString &text) = 0;
    // A chosen folder, or empty when cancelled.
    virtual QString chooseFolder() = 0;
};

class Session {
public:
    // Reads a chosen file; true when it was accepted as a movie.
    bool importFile(const QString &path, Ui &ui);
    // The check before the save dialog; false (with a message) refuses.
    bool mayDecompress(Ui &ui);
    bool cZip(const QString &source, const QString &target, Ui &ui);
    // Both write into the output folder; false when nothing was extracted.
    bool extractImages(Ui &ui) { return extract(true, ui); }
    bool extractSounds(Ui &ui) { return extract(false, ui); }
    void getSavePath(Ui &ui);

    const QString &loadedPath() const { return loadedPath_; }
    const QString &signature() const { return signature_; }
    const QString &outputFolder() const { return outputFolder_; }

private:
    bool extract(bool images, Ui &ui);

    QString loadedPath_;
    QString signature_;
    QString outputFolder_;
};

} // namespace orv::swfpick
