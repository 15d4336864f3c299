/*
 * Implements CommandHost by recording each command as a text entry in `calls`, keeping the
 * window's state in public fields that tests set and read, and answering questions from the
 * `answers` queue. MenuFixture builds a temporary program folder with an Options file, three
 * SmartMenu controls and a MenuCommands bound to that host. Tests then click menu items and check
 * what reached the host. The fixture's constructor points host.folder at its ProgramFolder, so
 * deleteListFile removes real saved-list files. The PrintTo overloads make gtest show QString and
 * QStringList values as readable text when an expectation fails.
 */
#pragma once
// A main window stand-in for the menu commands: records what it is asked
// to do and answers questions from a queue.
#include "commands/commands.h"
#include "player/core/options.h"
#include "player/core/records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Joins the entries with ", ", so an empty list prints as {} and an entry that itself contains ",
// " looks like two entries.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace orv::test {

// One message or question as the host received it. For a question, `icon` only records whether
// Cancel was offered (Question) or not (Information); ask() is given no icon.
struct Shown {
    QString text, title;
    CommandHost::Icon icon;
};

// Getters return the plain fields below, and setters overwrite them. Actions that change nothing
// else are appended to `calls` as text, with numeric arguments written in decimal. Tests can
// therefore compare whole call sequences.
class FakeHost : public CommandHost {
public:
    // What the window was asked, in order ("playSelected", "loadSkin Blue.skin", ...).
    QStringList calls;
    // `messages` are filled by message() and `questions` by ask(). Both keep the order of arrival.
    std::vector<Shown> messages, questions;
    // Tests preload this queue. Each ask() takes one answer from the front, so the questions in
    // one command get the answers in queue order.
    std::deque<Answer> answers; // empty: No
    Playlist list;
    // Starts as kUnsavedListTitle, so list commands treat the playlist as unsaved until a test
    // sets a name.
    QString title = kUnsavedListTitle;
    int order = 0;
    // Returned as set, unsorted. For example, {2, 0} reaches the commands in that order.
    QList<int> selected;
    // Set only by selectOnly. The value -1 means no row, so playSelected then leaves `movie`
    // unchanged.
    int current = -1;
    QString quality = QStringLiteral("high");
    int scale = 0;
    // property() reads these through QMap::value, so a key that was never set reads as an empty
    // string.
    QMap<int, QString> properties;
    int h = 100, v = 100;
    int volume = 500;
    bool onTop = false, filter = false, drawingMode = false;
    // The value 1800 counts as the open panel width. togglePanel switches between 1800 and 0.
    int panel = 1800;
    int turned = 0;
    QString skin = QStringLiteral("Classic.skin");
    QString movie;
    QString saveTarget;
    QStringList savedLists; // names the fake "deletes"
    // Null until MenuFixture sets it. While it is null, deleteListFile only records the call.
    const ProgramFolder *folder = nullptr;

    void message(const QString &text, const QString &t, Icon icon) override { messages.push_back({text, t, icon}); }
    Answer ask(const QString &text, const QString &t, bool withCancel) override
    {
        // The answer is taken after the question is stored, so `questions` also lists questions
        // that were answered No by default.
        questions.push_back({text, t, withCancel ? Icon::Question : Icon::Information});
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Records the title and the preset name and ignores the filter. It returns `saveTarget`, which
    // is an empty string unless a test sets it.
    QString saveFileName(const QString &t, const QString &, const QString &preset) override
    {
        calls << QStringLiteral("saveFileName ") + t + QStringLiteral(" ") + preset;
        return saveTarget;
    }
    Playlist &playlist() override { return list; }
    QString listTitle() const override { return title; }
    void setListTitle(const QString &t) override { title = t; }
    int playOrder() const override { return order; }
    void setPlayOrder(int o) override { order = o; }
    void refreshList() override { calls << QStringLiteral("refreshList"); }
    QList<int> selectedRows() const override { return selected; }
    void selectOnly(int row) override
    {
        current = row;
        calls << QStringLiteral("select %1").arg(row);
    }
    void selectRows(ListSelection how) override { calls << QStringLiteral("selectRows %1").arg(int(how)); }
    // Copies a path into `movie` only when `current` indexes an existing playlist entry. Otherwise
    // only the call is recorded.
    void playSelected() override
    {
        calls << QStringLiteral("playSelected");
        if (current >= 0 && current < list.paths.size())
            movie = list.paths[current];
    }
    void addFiles() override { calls << QStringLiteral("addFiles"); }
    void addFolder() override { calls << QStringLiteral("addFolder"); }
    void addWebFile() override { calls << QStringLiteral("addWebFile"); }
    void saveList() override { calls << QStringLiteral("saveList"); }
    void renameList() override { calls << QStringLiteral("renameList"); }
    // After recording the call, removes the named list through SavedLists in the program folder's
    // lists directory. The file on disk really goes, so menu rebuilds see it gone.
    void deleteListFile(const QString &name) override
    {
        calls << QStringLiteral("deleteListFile ") + name;
        if (folder)
            SavedLists(folder->path(u"\\lists")).remove(name);
    }
    void loadSavedList(int index) override { calls << QStringLiteral("loadSavedList %1").arg(index); }
    QString quality2() const override { return quality; }
    void setQuality2(const QString &q) override { quality = q; }
    int scaleMode() const override { return scale; }
    void setScaleMode(int m) override { scale = m; }
    QString property(int p) const override { return properties.value(p); }
    void setProperty(int p, const QString &value) override { properties[p] = value; }
    void zoom(int percent) override { calls << QStringLiteral("zoom %1").arg(percent); }
    QString currentMovie() const override { return movie; }
    void loadMovie(const QString &path) override
    {
        movie = path;
        calls << QStringLiteral("loadMovie ") + path;
    }
    void playMovie() override { calls << QStringLiteral("playMovie"); }
    int hScale() const override { return h; }
    void setHScale(int p) override { h = p; }
    int vScale() const override { return v; }
    void setVScale(int p) override { v = p; }
    void playPause() override { calls << QStringLiteral("playPause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void fastForward() override { calls << QStringLiteral("fastForward"); }
    void fastBackward() override { calls << QStringLiteral("fastBackward"); }
    void setLoopStart() override { calls << QStringLiteral("loopStart"); }
    void setLoopEnd() override { calls << QStringLiteral("loopEnd"); }
    int speakerVolume() const override { return volume; }
    void setSpeakerVolume(int value) override { volume = value; }
    int panelWidth() const override { return panel; }
    // Any width other than 1800 becomes 1800. For example, 0 becomes 1800 and 1800 becomes 0.
    void togglePanel() override
    {
        panel = panel == 1800 ? 0 : 1800;
        calls << QStringLiteral("togglePanel");
    }
    void openPage(int page) override { calls << QStringLiteral("openPage %1").arg(page); }
    bool alwaysOnTop() const override { return onTop; }
    void setAlwaysOnTop(bool on) override { onTop = on; }
    void minimise() override { calls << QStringLiteral("minimise"); }
    void showMainWindow() override { calls << QStringLiteral("showMainWindow"); }
    void exitProgram() override { calls << QStringLiteral("exitProgram"); }
    QString currentSkin() const override { return skin; }
    void loadSkin(const QString &name) override
    {
        skin = name;
        calls << QStringLiteral("loadSkin ") + name;
    }
    void setSelectedTextColour(int c) override { calls << QStringLiteral("selectedTextColour %1").arg(c); }
    // Asks the real file system. Directories and missing paths both give false.
    bool fileExists(const QString &path) const override { return QFileInfo(path).isFile(); }
    void openFolder(const QString &path) override { calls << QStringLiteral("openFolder ") + path; }
    void startTool(const QString &name) override { calls << QStringLiteral("startTool ") + name; }
    bool drawing() const override { return drawingMode; }
    bool filterDisplay() const override { return filter; }
    void toggleFilterDisplay() override
    {
        filter = !filter;
        calls << QStringLiteral("toggleFilterDisplay");
    }
    int rotation() const override { return turned; }
    // Repeating the current angle turns back to 0. For example, rotate(90) twice gives 0, while
    // rotate(90) then rotate(180) gives 180.
    void rotate(int d) override { turned = turned == d ? 0 : d; }
    void pressButton(PanelButton b) override { calls << QStringLiteral("press %1").arg(int(b)); }
    void openSettings(int page) override { calls << QStringLiteral("openSettings %1").arg(page); }
    void associateSwf(int icon) override { calls << QStringLiteral("associateSwf %1").arg(icon); }
    void associateBrowser() override { calls << QStringLiteral("associateBrowser"); }
    void openScreensaverSettings() override { calls << QStringLiteral("screensaverSettings"); }
    void hideMultiPurposeDialog() override { calls << QStringLiteral("hideForm4"); }
    ListColours colours;
    int textColour = 0x123456;
    ListColours listColours() const override { return colours; }
    void setListColours(const ListColours &c) override
    {
        colours = c;
        calls << QStringLiteral("setListColours");
    }
    int listTextColour() const override { return textColour; }
};

// A program folder of its own with the three menu controls and the commands.
struct MenuFixture {
    // Declared first because `folder` and `options` are built from its path. Members initialise in
    // declaration order.
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    // The DATA folder that holds this file is created only in the constructor body, after this
    // member is built.
    Options options{dir.path() + QStringLiteral("/DATA/SETS.OVDATE")};
    FakeHost host;
    SmartMenu bar{QStringLiteral("SmartMenuXP1"), nullptr, nullptr};
    SmartMenu popups{QStringLiteral("SmartMenuXP2"), nullptr, nullptr};
    SmartMenu drawing{QStringLiteral("SmartMenuXP3"), nullptr, nullptr};
    // Declared last because it takes references to the host, options, folder and all three menus.
    MenuCommands commands{host, options, folder, bar, popups, drawing};

    MenuFixture()
    {
        // Creates the folders that the commands read, so listing saved lists, skins, screenshots
        // and favourites finds empty folders rather than missing ones.
        for (const char *d : {"DATA", "lists", "skins", "Screenshot", "DATA/fav"})
            QDir().mkpath(dir.filePath(QLatin1String(d)));
        host.folder = &folder;
    }
    QString file(const QString &rel) const { return dir.filePath(rel); }
    // Writes `data` and replaces any earlier content. The parent folder must already exist, and a
    // failed open is not reported.
    void touch(const QString &rel, const QByteArray &data = "x") const
    {
        QFile f(file(rel));
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    // Clicks the main bar's item with that key.
    void click(const QString &key) { bar.click(bar.idOfKey(key)); }
    // Looks up the key on the main bar only. Popup marks are checked through `popups` directly.
    bool checked(const QString &key) const { return bar.checked(bar.idOfKey(key)); }
    // Returns the keys of the children of `parent` in `m`, in the order children() gives them.
    QStringList childKeys(const SmartMenu &m, const QString &parent) const
    {
        QStringList out;
        for (int id : m.children(parent))
            out << m.keyOf(id);
        return out;
    }
};

} // namespace orv::test
