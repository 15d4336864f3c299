/*
 * Checks the desktop integration: editing mimeapps.list as bytes, registering the player or the
 * default browser for .swf files, picking a settings panel, and adding a line to the screensaver
 * list. Home points every XDG place at one temporary folder, so files land there and never in the
 * real home. Recorder stands in for running programs: it logs each call and treats only the names
 * in present as installed, so each test decides which tools exist and can check the exact commands
 * issued.
 */
#include "platform/desktopfiles.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;

namespace {
// Creates the parent folders first, then writes through the shared helper.
QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return orv::test::writeFile(path, data);
}
} // namespace

namespace {

// run fails with -1 for any program not in present, and otherwise returns 0 and fills out with
// output when asked. Calls are logged even when the program is missing, and start entries are
// prefixed with "start".
struct Recorder : ProgramRunner {
    QStringList calls;
    QSet<QString> present;
    QString output;
    int run(const QString &p, const QStringList &a, QString *out) override
    {
        calls << (p + " " + a.join(' '));
        if (!present.contains(p))
            return -1;
        if (out)
            *out = output;
        return 0;
    }
    bool start(const QString &p, const QStringList &a) override
    {
        calls << ("start " + p + " " + a.join(' '));
        return present.contains(p);
    }
    bool available(const QString &p) const override { return present.contains(p); }
};

struct Home {
    QTemporaryDir dir;
    XdgPlaces places;
    Home()
    {
        places.home = dir.path();
        places.dataHome = dir.path() + "/.local/share";
        places.configHome = dir.path() + "/.config";
        places.dataDirs = {dir.path() + "/system"};
    }
    QString mimeapps() const { return places.configHome + "/mimeapps.list"; }
};

} // namespace

// The cases show how the edit behaves. An empty file gets the group. A missing group is appended
// after a blank line. An existing key is replaced where it stands, keeping comments and
// neighbours. CRLF endings are kept, and a new key goes right after the group header.
TEST(MimeApps, DefaultIsSetAndEveryOtherLineKept)
{
    const struct {
        const char *before, *after;
    } cases[] = {
        {"", "[Default Applications]\napplication/x-shockwave-flash=orvane.desktop\n"},
        {"[Added Associations]\ntext/plain=gedit.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\napplication/x-shockwave-flash=orvane.desktop\n"},
        {"# mine\n[Default Applications]\ntext/html=firefox.desktop\napplication/x-shockwave-flash=old.desktop\nimage/png=eog.desktop\n",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\napplication/x-shockwave-flash=orvane.desktop\nimage/png=eog.desktop\n"},
        {"[Default Applications]\r\ntext/html=firefox.desktop\r\n",
         "[Default Applications]\r\napplication/x-shockwave-flash=orvane.desktop\r\ntext/html=firefox.desktop\r\n"},
        // The same key in another group is not ours to change.
        {"[Added Associations]\napplication/x-shockwave-flash=a.desktop;\n[Default Applications]\n",
         "[Added Associations]\napplication/x-shockwave-flash=a.desktop;\n[Default Applications]\napplication/x-shockwave-flash=orvane.desktop\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withDefaultApplication(c.before, kSwfMimeType, kDesktopEntryName), QByteArray(c.after)) << c.before;
    // Damaged: binary, bad UTF-8, a line that is neither group nor key.
    for (QByteArray bad : {QByteArray("[Default Applications]\0x=y\n", 26), QByteArray("[Default\xff]\n"),
                           QByteArray("[Default Applications]\nnonsense line\n"), QByteArray("[Broken\n")})
        EXPECT_TRUE(withDefaultApplication(bad, kSwfMimeType, kDesktopEntryName).isEmpty()) << bad.constData();
}

TEST(SwfAssociation, WritesEntryPackageAndDefault)
{
    Home h;
    Recorder r;
    r.present = {"update-mime-database"};
    writeFile(h.mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;\n");
    SwfAssociation a(r, h.places);
    // An empty returned string means success. The program path has a space and double quotes. In
    // the Exec line each quote is written as two backslashes followed by the quote, and the whole
    // path is wrapped in quotes.
    ASSERT_EQ(a.associatePlayer("/opt/My \"Orvane\"/orvane", "/opt/Orvane/DATA/icon/Icon2.png"), QString());
    const QString entry = QString::fromUtf8(readFile(a.desktopEntryPath()));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/My \\\\\"Orvane\\\\\"/orvane\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("Icon=/opt/Orvane/DATA/icon/Icon2.png\n"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-shockwave-flash;\n"));
    EXPECT_TRUE(readFile(a.mimePackagePath()).contains("<glob pattern=\"*.swf\"/>"));
    // After writing its own MIME package, the association refreshes the user's MIME database under
    // dataHome.
    EXPECT_TRUE(r.calls.contains("update-mime-database " + h.places.dataHome + "/mime"));
    EXPECT_EQ(readFile(h.mimeapps()), QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                                                 "application/x-shockwave-flash=orvane.desktop\n"));
}

// A system package in dataDirs already defines a type with x-shockwave-flash as an alias. So no
// package of ours is written, the database is not refreshed, and both names are handled.
TEST(SwfAssociation, SystemTypeIsNotDefinedAgain)
{
    Home h;
    Recorder r;
    r.present = {"update-mime-database"};
    writeFile(h.places.dataDirs[0] + "/mime/packages/freedesktop.org.xml",
              "<mime-info><mime-type type=\"application/vnd.adobe.flash.movie\"><alias type=\"application/x-shockwave-flash\"/>");
    SwfAssociation a(r, h.places);
    EXPECT_TRUE(a.systemKnowsSwf());
    ASSERT_EQ(a.associatePlayer("/opt/Orvane/orvane", "/i.png"), QString());
    EXPECT_EQ(a.systemSwfType(), "application/vnd.adobe.flash.movie");
    EXPECT_FALSE(QFile::exists(a.mimePackagePath()));
    EXPECT_TRUE(r.calls.filter("update-mime-database").isEmpty());
    // The default is set under both names, and the entry claims both.
    const QByteArray list = readFile(h.mimeapps());
    EXPECT_TRUE(list.contains("\napplication/x-shockwave-flash=orvane.desktop\n")) << list.constData();
    EXPECT_TRUE(list.contains("\napplication/vnd.adobe.flash.movie=orvane.desktop\n")) << list.constData();
    EXPECT_TRUE(readFile(a.desktopEntryPath()).contains("MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;\n"));
}

// No tool is present here. A list that cannot be parsed, or a read-only list, is refused before
// the desktop entry is written, so a failed call leaves nothing behind.
TEST(SwfAssociation, DamagedOrReadOnlyListChangesNothing)
{
    Home h;
    Recorder r;
    SwfAssociation a(r, h.places);
    writeFile(h.mimeapps(), "[Default Applications\n");
    EXPECT_FALSE(a.associatePlayer("/opt/Orvane/orvane", "/i.png").isEmpty());
    EXPECT_FALSE(QFile::exists(a.desktopEntryPath()));
    EXPECT_EQ(readFile(h.mimeapps()), QByteArray("[Default Applications\n"));

    writeFile(h.mimeapps(), "[Default Applications]\n");
    QFile::setPermissions(h.mimeapps(), QFileDevice::ReadOwner);
    // The error for the read-only file names mimeapps.list.
    EXPECT_TRUE(a.associatePlayer("/opt/Orvane/orvane", "/i.png").contains("mimeapps.list"));
    EXPECT_FALSE(QFile::exists(a.desktopEntryPath()));
    EXPECT_EQ(readFile(h.mimeapps()), QByteArray("[Default Applications]\n"));
}

// The default browser's entry name is taken from xdg-settings output with the newline removed.
TEST(SwfAssociation, BrowserTakesTheDefaultBrowsersEntry)
{
    Home h;
    Recorder r;
    r.present = {"xdg-settings"};
    r.output = "firefox-esr.desktop\n";
    SwfAssociation a(r, h.places);
    ASSERT_EQ(a.associateBrowser(), QString());
    EXPECT_EQ(r.calls.first(), "xdg-settings get default-web-browser");
    EXPECT_TRUE(readFile(h.mimeapps()).contains("application/x-shockwave-flash=firefox-esr.desktop\n"));
    // An empty answer, a path that climbs out with "..", and a name that is not a .desktop entry
    // are all refused. A missing xdg-settings is refused too.
    for (const char *bad : {"", "../../evil.desktop", "not an entry"}) {
        r.output = bad;
        EXPECT_FALSE(a.associateBrowser().isEmpty()) << bad;
    }
    r.present.clear();
    EXPECT_FALSE(a.associateBrowser().isEmpty());
}

TEST(DesktopTools, BackgroundSettingsFirstKnownPanel)
{
    Recorder r;
    EXPECT_FALSE(openBackgroundSettings(r));
    r.present = {"systemsettings", "xfdesktop-settings"};
    EXPECT_TRUE(openBackgroundSettings(r));
    // With two panels present only systemsettings is started, with the wallpaper module, and
    // nothing else is tried.
    EXPECT_EQ(r.calls, QStringList{"start systemsettings kcm_wallpaper"});
}

TEST(Screensaver, ProgramsListGetsOneLineRestKept)
{
    const QString saver = "/opt/Orvane/orvane-saver";
    const QByteArray existing = "timeout:\t0:10:00\nprograms:\t\t\t\t\\\n\t\t\t\tmaze -root\t\t\\n\\\n\t\t\t\tdeco -root\t\t\\n\n\nmode:\t\trandom\n";
    // Our entry is added as the last item of the programs list, and the old last line gains a
    // "\n\" continuation. Inside single quotes, the apostrophe in the movie path is written as
    // '\''.
    const QByteArray once = withScreensaver(existing, saver, "/home/u/it's.swf");
    // Ours goes last, so "selected:" still names the same saver.
    EXPECT_EQ(once, QByteArray("timeout:\t0:10:00\nprograms:\t\t\t\t\\\n\t\t\t\tmaze -root\t\t\\n\\\n"
                               "\t\t\t\tdeco -root\t\t\\n\\\n"
                               "  \"OrvaneFlash屏保\"  '/opt/Orvane/orvane-saver' -movie '/home/u/it'\\''s.swf' \\n\n"
                               "\nmode:\t\trandom\n"));
    // Installing again replaces our line instead of adding another.
    const QByteArray twice = withScreensaver(once, saver, "/b.swf");
    // Running again finds our line by the saver path and changes only the movie argument.
    EXPECT_EQ(twice.count("orvane-saver"), 1);
    EXPECT_EQ(twice, QByteArray(once).replace("-movie '/home/u/it'\\''s.swf'", "-movie '/b.swf'"));
    // A list on the resource's own line, and an empty one.
    EXPECT_EQ(withScreensaver("programs: maze -root\n", saver, ""),
              QByteArray("programs: maze -root \\n\\\n  \"OrvaneFlash屏保\"  '/opt/Orvane/orvane-saver' \\n\n"));
    EXPECT_EQ(withScreensaver("programs:\n", saver, ""),
              QByteArray("programs:\t\\\n  \"OrvaneFlash屏保\"  '/opt/Orvane/orvane-saver' \\n\n"));
    // No file yet.
    EXPECT_EQ(withScreensaver("", saver, ""), QByteArray("programs:\t\\\n  \"OrvaneFlash屏保\"  '/opt/Orvane/orvane-saver' \\n\n"));

    Home h;
    Recorder r;
    // installScreensaver writes .xscreensaver in places.home. It takes no runner, so nothing is
    // started.
    EXPECT_EQ(installScreensaver(h.places, saver, "/a.swf"), QString());
    EXPECT_TRUE(readFile(h.dir.path() + "/.xscreensaver").contains("-movie '/a.swf'"));
    EXPECT_FALSE(openScreensaverSettings(r));
    r.present = {"xscreensaver-settings"};
    EXPECT_TRUE(openScreensaverSettings(r));
}
