#pragma once
// The Flash desktop page: an HTML page that shows a movie over the whole
// desktop, and the rules of the generator window that writes it.
#include <QByteArray>
#include <QString>

namespace orv {

struct DesktopPageOptions {
    QString moviePath;
    QString controlPath;
    bool autoPlay = true;
    bool loop = true;
    int quality = 1; // 0 "高质量", 1 "均衡", 2 "低质量"
    QString bgColor; // row 36's value
};

// The page in GBK, rows ended by CR LF.
QByteArray desktopPage(const DesktopPageOptions &options);
// The quick variant: always playing, looping, medium quality on #003366.
DesktopPageOptions quickPageOptions(const QString &moviePath, const QString &programFolder);
// Where the control is said to live: the program folder.
QString desktopControlPath(const QString &programFolder);

// The generator window's rules.
class DesktopGeneratorRules {
public:
    explicit DesktopGeneratorRules(QString folder) : folder_(std::move(folder)) {}
    const QString &folder() const { return folder_; }
    void setFolder(const QString &folder) { folder_ = folder; }
    // The target path shown for a name ("" while the name is empty).
    QString targetPath(const QString &name) const;
    // Empty when the name may be used, else the message for the user.
    static QString checkName(const QString &name);
    // Writes the page; empty on success, else the message for the user.
    QString write(const QString &name, const DesktopPageOptions &options) const;

private:
    QString folder_;
};

// Writes a page file whole (no partial file on failure); empty or a message.
QString writeDesktopPage(const QString &path, const DesktopPageOptions &options);

} // namespace orv
