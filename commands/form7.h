#pragma once
// "关于 Orvane（Orvane）": the help face (guide, tips, questions, system
// information) and the about face, in one window.
#include "commands/commandhost.h"
#include "commands/form7rules.h"
#include "platform/programfolder.h"

#include <QDialog>
#include <QHash>
#include <QTimer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QTextEdit;

namespace orv {

class Form7 : public QDialog {
    Q_OBJECT
public:
    Form7(CommandHost &host, const ProgramFolder &folder, std::unique_ptr<SystemInfo> info = nullptr,
          QWidget *parent = nullptr);
    ~Form7() override;

    enum class Face { Help, About };
    // Hides the window if shown, switches the face and shows it again.
    void openFace(Face face);
    Face face() const { return face_; }

    QTabWidget *helpTabs() const { return helpTabs_; }
    QTabWidget *aboutTabs() const { return aboutTabs_; }
    void chooseTopic(int row);
    QString answerText() const;
    QString keyListText() const;
    // The figures now; the timer calls this every 50 ms.
    void refreshLive();
    void chooseDrive(const QString &drive);
    QString field(const char *name) const;

    std::function<bool(const QString &address)> openAddress;

private:
    QWidget *buildHelpPage();
    QWidget *buildListPage(const QList<HelpEntry> &entries, const QString &heading, const char *list, const char *text);
    QWidget *buildSystemPage();
    QWidget *buildAboutFace();
    QLabel *value(const char *name);

    CommandHost &host_;
    ProgramFolder folder_;
    std::unique_ptr<SystemInfo> info_;
    Face face_ = Face::Help;
    QStackedWidget *faces_ = nullptr;
    QTabWidget *helpTabs_ = nullptr;
    QTabWidget *aboutTabs_ = nullptr;
    QListWidget *topics_ = nullptr;
    QTextEdit *answer_ = nullptr;
    QPlainTextEdit *keys_ = nullptr;
    QComboBox *drives_ = nullptr;
    QProgressBar *diskBar_ = nullptr;
    QHash<QString, QLabel *> values_;
    QTimer timer_;
};

} // namespace orv
