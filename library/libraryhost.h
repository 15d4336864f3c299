#pragma once
// What the library windows ask of the main window and of the desktop's
// dialogs. Movies start only through the main window's playlist.
#include "library/notice.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

class LibraryHost {
public:
    virtual ~LibraryHost() = default;

    // Dialogs, owned by the asking window.
    virtual void show(QWidget *owner, const Notice &notice) = 0;
    virtual bool askYesNo(QWidget *owner, const QString &text, const QString &title) = 0;
    virtual QString openFileName(QWidget *owner, const QString &filter) = 0;
    // The same with the dialog's own title.
    virtual QString openFileTitled(QWidget *owner, const QString &title, const QString &filter)
    {
        (void)title;
        return openFileName(owner, filter);
    }
    virtual QString saveFileName(QWidget *owner, const QString &title, const QString &filter, const QString &preset) = 0;
    virtual QString chooseFolder(QWidget *owner, const QString &title) = 0;

    // The main window.
    virtual QStringList playlist() const = 0;
    virtual QString currentMovie() const = 0;
    virtual int appendToPlaylist(const QString &path) = 0; // appends, refreshes; the new index
    virtual void playEntryAt(int index) = 0;               // selects that row and plays it
    virtual bool canOpen(const QString &path) const = 0;
    virtual void listsChanged() = 0; // the lists folder changed: re-read it, rebuild the menus
    virtual void menusChanged() = 0; // favourites changed: rebuild the menus

    // A favourite: the playlist's entry of exactly that path, else a new one.
    void playFavourite(const QString &path);
    // A found or remembered movie: always a new entry; a file that cannot
    // be opened is refused with "意外错误!" and leaves the playlist as it was.
    void playAppended(QWidget *owner, const QString &path);
};

} // namespace orv
