/*
 * Gives the library windows a LibraryHost whose dialogs return preset fields and whose other calls
 * are logged as text, so tests can read back notices and the order of prompts, saves, playlist
 * refreshes, play requests and list or menu updates. LibraryFolder builds the data/fav and lists
 * layout in a temporary directory, and bytesOf reads a file back whole.
 */
#pragma once
// A main window and desktop stand-in for the library windows: records what
// they ask and answers dialogs from fields.
#include "library/libraryhost.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets gtest print QString and QStringList values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace orv::test {

class FakeLibraryHost : public LibraryHost {
public:
    // Notices passed to show, in order.
    QList<Notice> shown;
    // Calls as text, such as "ask <text>", "save <preset>", "refresh", "play 3", "lists" and
    // "menus".
    QStringList calls;
    QStringList list;
    QString movie;
    QString fileToOpen, fileToSave, folderToChoose;
    bool answerYes = true;

    void show(QWidget *, const Notice &n) override { shown << n; }
    bool askYesNo(QWidget *, const QString &text, const QString &) override
    {
        calls << QStringLiteral("ask ") + text;
        return answerYes;
    }
    QString openFileName(QWidget *, const QString &) override { return fileToOpen; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &preset) override
    {
        calls << QStringLiteral("save ") + preset;
        return fileToSave;
    }
    QString chooseFolder(QWidget *, const QString &) override { return folderToChoose; }
    QStringList playlist() const override { return list; }
    QString currentMovie() const override { return movie; }
    // Returns the index of the added path: with two entries already, it returns 2.
    int appendToPlaylist(const QString &path) override
    {
        list << path;
        calls << QStringLiteral("refresh");
        return int(list.size()) - 1;
    }
    void playEntryAt(int index) override { calls << QStringLiteral("play %1").arg(index); }
    // Only files that exist on disk count as openable.
    bool canOpen(const QString &path) const override { return QFile::exists(path); }
    void listsChanged() override { calls << QStringLiteral("lists"); }
    void menusChanged() override { calls << QStringLiteral("menus"); }
};

// A folder with the program's "data/fav" and "lists" folders.
struct LibraryFolder {
    QTemporaryDir dir;
    QString fav, lists;
    LibraryFolder()
    {
        fav = dir.path() + QStringLiteral("/data/fav");
        lists = dir.path() + QStringLiteral("/lists");
        QDir().mkpath(fav);
        QDir().mkpath(lists);
    }
    // Creates the group folder if needed; a nested name such as "b/inner" makes every level.
    QString group(const QString &name) const
    {
        QDir().mkpath(fav + QLatin1Char('/') + name);
        return fav + QLatin1Char('/') + name;
    }
};

// Empty when the file cannot be opened.
inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace orv::test
