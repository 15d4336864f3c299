/*
 * Implements LibraryHost for the main window by passing playlist and playback calls to CommandHost
 * and dialogs to QMessageBox and QFileDialog, and opens the library windows. Each window is
 * created with WA_DeleteOnClose and held by a QPointer, so closing it deletes it and the pointer
 * reads null. The open methods build a new window when none is held. Music mode replaces the
 * playlist with whatever the music window hands back when it ends.
 */
#include "library/librarywindows.h"

#include "commands/commandhost.h"
#include "library/drvscan.h"
#include "library/favourites.h"
#include "library/form9.h"
#include "library/historyform.h"
#include "library/musicfrm.h"
#include "player/core/skin.h"
#include "platform/webcache.h"
#include "player/core/options.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orv {

LibraryWindows::LibraryWindows(QWidget *mainWindow, CommandHost &commands, Options &options, const ProgramFolder &folder,
                               std::function<void()> rebuildMenus)
    : main_(mainWindow), commands_(commands), options_(options), folder_(folder), rebuildMenus_(std::move(rebuildMenus))
{
}

LibraryWindows::~LibraryWindows()
{
    // Windows already closed are null here, and deleting a null pointer does nothing.
    delete form9_;
    delete drvScan_;
    delete history_;
    delete music_;
}

Form9 *LibraryWindows::favourites() const
{
    return form9_;
}

DrvScan *LibraryWindows::search() const
{
    return drvScan_;
}

HistoryForm *LibraryWindows::history() const
{
    return history_;
}

MusicFrm *LibraryWindows::music() const
{
    return music_;
}

void LibraryWindows::openMusic()
{
    // Every entry starts afresh.
    delete music_;
    // The skin is re-read on each opening, so the current skin's pictures and colours are used.
    const QString skins = folder_.path(u"\\skins");
    Skin skin;
    skin.load(skins, commands_.currentSkin());
    music_ = new MusicFrm(*this, skin.pictureFolder(skins), skin.textColour, skin.backColour);
    music_->setAttribute(Qt::WA_DeleteOnClose);
    music_->setWindowIcon(main_->windowIcon());
    // Runs when music mode ends: the playlist is replaced by the handed-back items and refreshed,
    // the filter window is reshown if its display is on, then the main window returns.
    music_->handedBack = [this](const QStringList &items) {
        Playlist &list = commands_.playlist();
        list.clear();
        list.append(items);
        commands_.refreshList();
        if (commands_.filterDisplay())
            commands_.showFilterWindow();
        commands_.showMainWindow();
    };
    // The rules receive the playlist, current movie and play order before the window shows; the
    // main window hides only afterwards.
    music_->rules().enter(commands_.playlist().paths, commands_.currentMovie(), commands_.playOrder());
    music_->show();
    main_->hide();
}

void LibraryWindows::openFavourites()
{
    // Nothing is kept between openings: a closed window is gone.
    if (form9_ && !form9_->isVisible())
        delete form9_;
    // A hidden window was deleted just above, so a new one is built here; a visible one is only
    // reopened.
    if (!form9_) {
        form9_ = new Form9(*this, Favourites::folder(folder_), folder_.path(u"\\lists"), main_);
        form9_->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the favourites window rebuilds the menus, since the favourites may have changed.
        connect(form9_, &Form9::closed, this, &LibraryWindows::menusChanged);
    }
    form9_->open();
}

DrvScan *LibraryWindows::searchWindow()
{
    // A live search window is reused, so local and cache search share one instance.
    if (!drvScan_) {
        drvScan_ = new DrvScan(*this, folder_.path(u"\\lists"), main_);
        // Closing discards the window: the next opening starts afresh.
        drvScan_->setAttribute(Qt::WA_DeleteOnClose);
    }
    return drvScan_;
}

void LibraryWindows::openLocalSearch()
{
    DrvScan *w = searchWindow();
    w->show();
    w->raise();
    w->activateWindow();
}

void LibraryWindows::openCacheSearch()
{
    // No cache search starts while the command host reports drawing.
    if (commands_.drawing())
        return;
    DrvScan *w = searchWindow();
    w->setCacheMode(WebCache::folder());
    w->show();
    w->raise();
    w->activateWindow();
}

void LibraryWindows::openHistory()
{
    // A refusal drawn from the options (empty means none) is shown instead of the dialog.
    const Notice refusal = HistoryBook::refusal(options_);
    if (!refusal.empty()) {
        show(main_, refusal);
        return;
    }
    // Every use of the dialog starts from its initial controls.
    if (history_ && !history_->isVisible())
        delete history_;
    if (!history_) {
        history_ = new HistoryForm(*this, folder_.path(u"\\DATA\\HISTORY.OVDATE"), folder_.path(u"\\lists"), main_);
        history_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The maximum number of entries also comes from the options.
    history_->showHistory(HistoryBook::maximum(options_));
}

void LibraryWindows::show(QWidget *owner, const Notice &n)
{
    // An empty notice shows no box.
    if (n.empty())
        return;
    const QMessageBox::Icon icon = n.icon == Notice::Icon::Error         ? QMessageBox::Critical
                                   : n.icon == Notice::Icon::Information ? QMessageBox::Information
                                   : n.icon == Notice::Icon::Question    ? QMessageBox::Question
                                                                         : QMessageBox::NoIcon;
    // Without an owner the box belongs to the main window; exec blocks until it is dismissed.
    QMessageBox box(icon, n.title, n.text, QMessageBox::Ok, owner ? owner : main_);
    box.exec();
}

bool LibraryWindows::askYesNo(QWidget *owner, const QString &text, const QString &title)
{
    return QMessageBox::question(owner ? owner : main_, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString LibraryWindows::openFileName(QWidget *owner, const QString &filter)
{
    // No caption is set; openFileTitled is overridden below to pass its title.
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

QString LibraryWindows::openFileTitled(QWidget *owner, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

QString LibraryWindows::saveFileName(QWidget *owner, const QString &title, const QString &filter, const QString &preset)
{
    // The preset is passed as the dialog's starting path or file name.
    return QFileDialog::getSaveFileName(owner, title, preset, filter);
}

QString LibraryWindows::chooseFolder(QWidget *owner, const QString &title)
{
    return QFileDialog::getExistingDirectory(owner, title);
}

QStringList LibraryWindows::playlist() const
{
    return commands_.playlist().paths;
}

QString LibraryWindows::currentMovie() const
{
    return commands_.currentMovie();
}

int LibraryWindows::appendToPlaylist(const QString &path)
{
    commands_.playlist().paths.append(path);
    commands_.refreshList();
    // The index of the appended path: with three entries before, the new one is 3.
    return int(commands_.playlist().paths.size()) - 1;
}

void LibraryWindows::playEntryAt(int index)
{
    // Only that row is selected before playing, so playSelected plays just this entry.
    commands_.selectOnly(index);
    commands_.playSelected();
}

bool LibraryWindows::canOpen(const QString &path) const
{
    return commands_.fileExists(path);
}

void LibraryWindows::listsChanged()
{
    // Saved lists are re-read before the menus are rebuilt from them.
    commands_.refreshSavedLists();
    menusChanged();
}

void LibraryWindows::menusChanged()
{
    // An empty callback leaves the menus untouched.
    if (rebuildMenus_)
        rebuildMenus_();
}

} // namespace orv
