/*
 * Edits the freedesktop files that tie SWF files, the default browser and a screensaver to the
 * player. Pure text functions build each file's new bytes from its old ones:
 * withDefaultApplication for mimeapps.list, playerDesktopEntry for the desktop entry and
 * withScreensaver for ~/.xscreensaver, with an empty result standing for damaged input.
 * SwfAssociation reads old files, checks each target with canReplace before writing, then writes
 * through replaceFile and runs database tools through its ProgramRunner. Public operations return
 * an empty string on success or a Chinese message naming the path.
 */
#include "platform/desktopfiles.h"

#include "platform/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace orv {


namespace {

// An empty variable counts as unset.
QString envOr(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Text with a NUL byte or invalid UTF-8 is refused; empty bytes pass as empty text.
bool readable(const QByteArray &bytes, QString *text)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder dec(QStringDecoder::Utf8);
    *text = dec(bytes);
    return !dec.hasError();
}

// Reads a file that may be missing; false when it exists but cannot be read.
bool readOptional(const QString &path, QByteArray *bytes)
{
    bytes->clear();
    // A missing file reads as empty, so editing it creates it from scratch.
    if (!QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return true;
}

// The mode bits count too: a file the user made read-only stays untouched
// even when the process could write it anyway (run as root).
bool writableByMode(const QFileInfo &fi)
{
    return fi.isWritable() && (fi.permissions() & QFileDevice::WriteOwner);
}

// For a new file the folder decides, and the folder is created first, even when the answer turns
// out false.
bool canReplace(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return writableByMode(fi);
    QDir().mkpath(fi.absolutePath());
    return writableByMode(QFileInfo(fi.absolutePath()));
}

QString cannotWrite(const QString &path)
{
    return QStringLiteral("不能写入文件:\n") + path;
}

QString damaged(const QString &path)
{
    return QStringLiteral("文件已损坏, 没有修改:\n") + path;
}

// One argument as /bin/sh reads it.
QString shellQuoted(const QString &s)
{
    // Each quote closes, escapes and reopens the quoting: it's becomes 'it'\''s'.
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

XdgPlaces XdgPlaces::fromEnvironment()
{
    XdgPlaces p;
    p.home = envOr("HOME", QDir::homePath());
    p.dataHome = envOr("XDG_DATA_HOME", p.home + QStringLiteral("/.local/share"));
    p.configHome = envOr("XDG_CONFIG_HOME", p.home + QStringLiteral("/.config"));
    // Empty entries are dropped: '/a::/b' gives /a and /b.
    p.dataDirs = envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return p;
}

QByteArray withDefaultApplication(const QByteArray &mimeapps, const QString &mimeType, const QString &entry)
{
    QString text;
    if (!readable(mimeapps, &text))
        return {};
    const QString group = QStringLiteral("[Default Applications]");
    const QString line = mimeType + QLatin1Char('=') + entry;
    // Lines keep any trailing '\r' so CRLF lines are written back with CRLF; dropping the element
    // after a final newline avoids an extra empty line.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    const bool endedByNewline = text.endsWith(QLatin1Char('\n'));
    if (endedByNewline)
        lines.removeLast();
    int groupAt = -1, keyAt = -1;
    bool inGroup = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const QString t = l.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        // A header without ']' or a key line without a name before '=' means the text is not a key
        // file, and the empty result makes callers report damage.
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')))
                return {};
            // inGroup follows the current section; only the first [Default Applications] header
            // and the first key for mimeType inside any such section are remembered.
            inGroup = t == group;
            if (inGroup && groupAt < 0)
                groupAt = i;
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return {};
        if (inGroup && keyAt < 0 && t.left(eq).trimmed() == mimeType)
            keyAt = i;
    }
    // Three cases: replace that key line, insert right below the header, or append the section
    // after a blank line. Example: '[Default Applications]\ntext/html=b.desktop\n' with the SWF
    // type gives the header, then 'application/x-shockwave-flash=orvane.desktop', then
    // 'text/html=b.desktop'.
    if (keyAt >= 0) {
        const bool cr = lines[keyAt].endsWith(QLatin1Char('\r'));
        lines[keyAt] = line + (cr ? QStringLiteral("\r") : QString());
    } else if (groupAt >= 0) {
        const bool cr = lines[groupAt].endsWith(QLatin1Char('\r'));
        lines.insert(groupAt + 1, line + (cr ? QStringLiteral("\r") : QString()));
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << group << line;
    }
    // Output always ends with one newline; empty input becomes just the new section.
    const QString out = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return out.toUtf8();
}

QByteArray playerDesktopEntry(const QString &programPath, const QString &iconPath, const QString &otherType)
{
    // Exec quoting: inside double quotes " ` $ \ take a backslash, then the
    // key file doubles every backslash; % is doubled for the field codes.
    QString arg;
    // A path /opt/x$y becomes /opt/x\$y here, then /opt/x\\$y in the file.
    for (QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        arg += c;
    }
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString icon = iconPath;
    icon.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // MimeType lists the SWF type alone, or followed by the system's other name for it.
    const QString s = QStringLiteral("[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Orvane\n"
                                     "GenericName=Flash Player\n"
                                     "Comment=播放 Flash (SWF) 动画\n"
                                     "Exec=\"%1\" %f\n"
                                     "Icon=%2\n"
                                     "MimeType=%3;\n"
                                     "Terminal=false\n"
                                     "Categories=AudioVideo;Player;\n")
                          .arg(arg, icon,
                               otherType.isEmpty() || otherType == QLatin1String(kSwfMimeType)
                                   ? QLatin1String(kSwfMimeType)
                                   : QLatin1String(kSwfMimeType) + QLatin1Char(';') + otherType);
    return s.toUtf8();
}

QString SwfAssociation::mimeappsPath() const
{
    return places_.configHome + QStringLiteral("/mimeapps.list");
}

QString SwfAssociation::desktopEntryPath() const
{
    return places_.dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopEntryName);
}

QString SwfAssociation::mimePackagePath() const
{
    return places_.dataHome + QStringLiteral("/mime/packages/orvane-swf.xml");
}

QString SwfAssociation::systemSwfType() const
{
    // The first readable package file that mentions the type decides, in dataDirs order, then
    // folder listing order.
    const QByteArray needle = QByteArray("type=\"") + kSwfMimeType + '"';
    for (const QString &dir : places_.dataDirs) {
        const QDir packages(dir + QStringLiteral("/mime/packages"));
        for (const QFileInfo &fi : packages.entryInfoList({QStringLiteral("*.xml")}, QDir::Files)) {
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray xml = f.readAll();
            const qsizetype at = xml.indexOf(needle);
            if (at < 0)
                continue;
            // An alias names the type it belongs to in the enclosing element.
            const QByteArray open = "<mime-type type=\"";
            // The nearest preceding '<mime-type type="' opens the element holding the match: for
            // the type's own element that is itself, for an alias it is the type the alias belongs
            // to.
            const qsizetype owner = xml.lastIndexOf(open, at);
            if (owner < 0)
                return QLatin1String(kSwfMimeType);
            const qsizetype from = owner + open.size();
            const qsizetype to = xml.indexOf('"', from);
            const QString type = QString::fromUtf8(xml.mid(from, to - from));
            // An empty name or one containing '=' falls back to the SWF type name.
            return type.isEmpty() || type.contains(QLatin1Char('=')) ? QLatin1String(kSwfMimeType) : type;
        }
    }
    // Empty when no package file mentions the type.
    return {};
}

bool SwfAssociation::systemKnowsSwf() const
{
    return !systemSwfType().isEmpty();
}

QString SwfAssociation::setDefault(const QString &entry, QByteArray *updated)
{
    const QString path = mimeappsPath();
    QByteArray old;
    // An existing file that cannot be opened is reported as damaged rather than overwritten.
    if (!readOptional(path, &old))
        return damaged(path);
    *updated = withDefaultApplication(old, QLatin1String(kSwfMimeType), entry);
    // Desktops that look the default up by the system's own name for the type.
    const QString canonical = systemSwfType();
    // Both keys are set when the system files the type under another name; a damaged file leaves
    // updated empty and skips this.
    if (!updated->isEmpty() && !canonical.isEmpty() && canonical != QLatin1String(kSwfMimeType))
        *updated = withDefaultApplication(*updated, canonical, entry);
    if (updated->isEmpty())
        return damaged(path);
    // Only checks writability; the caller writes updated itself.
    if (!canReplace(path))
        return cannotWrite(path);
    return {};
}

QString SwfAssociation::associatePlayer(const QString &programPath, const QString &iconPath)
{
    // Everything is checked before the first write, so a refusal changes nothing.
    QByteArray mimeapps;
    if (QString e = setDefault(QLatin1String(kDesktopEntryName), &mimeapps); !e.isEmpty())
        return e;
    const QString entryPath = desktopEntryPath();
    if (!canReplace(entryPath))
        return cannotWrite(entryPath);
    const QString systemType = systemSwfType();
    const bool needPackage = systemType.isEmpty();
    // The MIME package is needed only when no system package knows the type.
    if (needPackage && !canReplace(mimePackagePath()))
        return cannotWrite(mimePackagePath());

    QByteArray oldEntry;
    // The old entry is kept so it can be put back if writing mimeapps.list fails.
    const bool hadEntry = QFileInfo::exists(entryPath) && readOptional(entryPath, &oldEntry);
    if (!replaceFile(entryPath, playerDesktopEntry(programPath, iconPath, systemType)))
        return cannotWrite(entryPath);
    if (!replaceFile(mimeappsPath(), mimeapps)) {
        // Restores the desktop entry written above, or removes it if there was none, so this
        // failure leaves the association as it was.
        if (hadEntry)
            replaceFile(entryPath, oldEntry);
        else
            QFile::remove(entryPath);
        return cannotWrite(mimeappsPath());
    }
    if (needPackage) {
        const QByteArray xml = QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-shockwave-flash\">\n"
            "    <comment>Flash movie</comment>\n"
            "    <glob pattern=\"*.swf\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
        // Failures of the package or of the database tools do not turn the result into an error;
        // the tool runs only after the package was written.
        if (replaceFile(mimePackagePath(), xml) && runner_.available(QStringLiteral("update-mime-database")))
            runner_.run(QStringLiteral("update-mime-database"), {places_.dataHome + QStringLiteral("/mime")});
    }
    // Its exit status is ignored.
    if (runner_.available(QStringLiteral("update-desktop-database")))
        runner_.run(QStringLiteral("update-desktop-database"), {places_.dataHome + QStringLiteral("/applications")});
    return {};
}

QString SwfAssociation::associateBrowser()
{
    QString out;
    // A nonzero exit means no default browser is known; the output must then be a bare desktop
    // file name.
    if (runner_.run(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")}, &out) != 0)
        return QStringLiteral("找不到默认的网页浏览器!");
    const QString entry = out.trimmed();
    // Anything with a path, several lines or another ending is refused, so only a plain desktop
    // file name ends up in mimeapps.list.
    if (!entry.endsWith(QLatin1String(".desktop")) || entry.contains(QLatin1Char('/')) || entry.contains(QLatin1Char('\n')))
        return QStringLiteral("找不到默认的网页浏览器!");
    QByteArray mimeapps;
    if (QString e = setDefault(entry, &mimeapps); !e.isEmpty())
        return e;
    if (!replaceFile(mimeappsPath(), mimeapps))
        return cannotWrite(mimeappsPath());
    return {};
}

bool openBackgroundSettings(ProgramRunner &r)
{
    const struct {
        const char *program, *arg;
    } panels[] = {
        {"gnome-control-center", "background"},
        {"systemsettings", "kcm_wallpaper"},
        {"xfdesktop-settings", nullptr},
    };
    // Panels are tried in order; one that is installed but fails to start passes the turn to the
    // next, and a null arg means no arguments.
    for (const auto &p : panels) {
        const QString program = QLatin1String(p.program);
        if (!r.available(program))
            continue;
        if (r.start(program, p.arg ? QStringList{QLatin1String(p.arg)} : QStringList{}))
            return true;
    }
    return false;
}

QByteArray withScreensaver(const QByteArray &xscreensaver, const QString &saverPath, const QString &movie)
{
    QString text;
    if (!readable(xscreensaver, &text))
        return {};
    QString command = shellQuoted(saverPath);
    if (!movie.isEmpty())
        command += QStringLiteral(" -movie ") + shellQuoted(movie);
    // The quoted title and two spaces, then the command; the saver's file name is the marker that
    // identifies our lines.
    const QString name = QStringLiteral("\"OrvaneFlash屏保\"  ");
    const QString marker = QFileInfo(saverPath).fileName();
    const QString entry = QStringLiteral("  ") + name + command;

    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    int programsAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("programs:"))) {
            programsAt = i;
            break;
        }
    }
    // No programs resource yet: a new one is appended holding only our entry.
    if (programsAt < 0) {
        lines << QStringLiteral("programs:\t\\") << entry + QStringLiteral(" \\n");
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }
    // Ours goes last, so the index of the user's chosen saver stays right;
    // an earlier line of ours is replaced.
    auto continues = [](const QString &l) { return l.trimmed().endsWith(QLatin1Char('\\')); };
    // last becomes the final line of the programs value, following the lines that end with a
    // backslash.
    int last = programsAt;
    while (last + 1 < lines.size() && continues(lines[last]))
        ++last;
    // Walking backward, a line of ours at the end is replaced in place and the result returned at
    // once; one further up is removed.
    for (int i = last; i > programsAt; --i) {
        if (!lines[i].contains(marker))
            continue;
        if (i == last) {
            lines[i] = entry + QStringLiteral(" \\n");
            return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        }
        lines.removeAt(i);
        --last;
    }
    QString tail = lines[last];
    while (!tail.isEmpty() && tail.back().isSpace())
        tail.chop(1);
    // The line before ours must end in a backslash: a bare 'programs:' gets one, an entry ending
    // '\n' gets '\', and an unterminated entry gets ' \n\'. Example: '  "Foo"  foo -root \n'
    // becomes '  "Foo"  foo -root \n\' followed by our entry.
    if (last == programsAt && tail.trimmed() == QLatin1String("programs:")) {
        lines[last] = QStringLiteral("programs:\t\\");
    } else if (tail.endsWith(QLatin1String("\\n"))) {
        lines[last] = tail + QLatin1Char('\\');
    } else if (!continues(tail)) {
        lines[last] = tail + QStringLiteral(" \\n\\");
    }
    lines.insert(last + 1, entry + QStringLiteral(" \\n"));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString installScreensaver(const XdgPlaces &places, const QString &saverPath, const QString &movie)
{
    const QString path = places.home + QStringLiteral("/.xscreensaver");
    QByteArray old;
    if (!readOptional(path, &old))
        return damaged(path);
    // A missing ~/.xscreensaver is created holding just the programs list.
    const QByteArray updated = withScreensaver(old, saverPath, movie);
    if (updated.isEmpty())
        return damaged(path);
    if (!canReplace(path) || !replaceFile(path, updated))
        return cannotWrite(path);
    return {};
}

bool openScreensaverSettings(ProgramRunner &r)
{
    // Tried in this order; the first that is installed and starts wins.
    for (const char *p : {"xscreensaver-settings", "xscreensaver-demo"}) {
        const QString program = QLatin1String(p);
        if (r.available(program) && r.start(program, {}))
            return true;
    }
    return false;
}

} // namespace orv
