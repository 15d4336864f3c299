#pragma once
// The library's windows as the main window opens them: favourites, the
// local and cache search and the history, speaking to the main window
// through its command interface.
#include "library/libraryhost.h"
#include "platform/programfolder.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace orv {

class CommandHost;
class DrvScan;
class Form9;
class HistoryForm;
class MusicFrm;
class Options;

class LibraryWindows : public QObject, public LibraryHost {
    Q_OBJECT
public:
    LibraryWindows(QWidget *mainWindow, CommandHost &commands, Options &options, const ProgramFolder &folder,
                   std::function<void()> rebuildMenus);
    ~LibraryWindows() override;

    void openFavourites();
    void openLocalSearch();
    void openCacheSearch();
    void openHistory();
    // Music mode takes the main window's playlist and movie and hides it.
    void openMusic();

    Form9 *favourites() const;
    DrvScan *search() const;
    HistoryForm *history() const;
    MusicFrm *music() const;

    // LibraryHost
    void show(QWidget *owner, const Notice &notice) override;
    bool askYesNo(QWidget *owner, const QString &text, const QString &title) override;
    QString openFileName(QWidget *owner, const QString &filter) override;
    QString openFileTitled(QWidget *owner, const QString &title, const QString &filter) override;
    QString saveFileName(QWidget *owner, const QString &title, const QString &filter, const QString &preset) override;
    QString chooseFolder(QWidget *owner, const QString &title) override;
    QStringList playlist() const override;
    QString currentMovie() const override;
    int appendToPlaylist(const QString &path) override;
    void playEntryAt(int index) override;
    bool canOpen(const QString &path) const override;
    void listsChanged() override;
    void menusChanged() override;

private:
    DrvScan *searchWindow();

    QWidget *main_;
    CommandHost &commands_;
    Options &options_;
    ProgramFolder folder_;
    std::function<void()> rebuildMenus_;
    QPointer<Form9> form9_;
    QPointer<DrvScan> drvScan_;
    QPointer<HistoryForm> history_;
    QPointer<MusicFrm> music_;
};

} // namespace orv
