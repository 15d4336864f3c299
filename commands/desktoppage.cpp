/*
 * Produces the HTML desktop page and writes it to disk. desktopPage assembles fixed rows,
 * substituting the movie path, control path, play and loop flags, quality word and background
 * colour. It encodes each row with text::encode and ends it with CR LF. DesktopGeneratorRules
 * joins its folder and a name into the target path and checks the name before writing.
 * writeDesktopPage checks that the folder exists and that the owner-write permission is set, then
 * hands the whole byte array to replaceFile. quickPageOptions fills the fixed options used for the
 * one-click page.
 */
#include "commands/desktoppage.h"

#include "platform/filewrite.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>

namespace orv {


QByteArray desktopPage(const DesktopPageOptions &o)
{
    // Indexed by quality; qBound clamps out-of-range values, so 7 gives "low" and -1 gives "high".
    static const char *const kQuality[] = {"high", "medium", "low"};
    const QString movie = o.moviePath;
    // The Src and Movie rows both carry the same movie path, and the control path goes into the
    // object's codebase attribute.
    const QStringList rows = {
        QStringLiteral(R"x(<HTML><HEAD><TITLE>→ [Zozir Azivad Ozevi] OrvaneFlash桌面  ←</TITLE></HEAD>)x"),
        QStringLiteral(R"x(<SCRIPT ID=clientEventHandlersJS LANGUAGE=javascript>)x"),
        QStringLiteral(R"x(<!--)x"),
        QStringLiteral(R"x(// Hook for Internet Explorer)x"),
        QStringLiteral(R"x(if (navigator.appName && navigator.appName.indexOf() != -1 && navigator.userAgent.indexOf() != -1 && navigator.userAgent.indexOf( 3.1 ) == -1) {)x"),
        QStringLiteral(R"x(document.write('<SCRIPT LANGUAGE=VBScript\> \n');)x"),
        QStringLiteral(R"x(document.write('on error resume next \n');)x"),
        QStringLiteral(R"x(document.write('Sub desktop_FSCommand(ByVal command, ByVal args)\n');)x"),
        QStringLiteral(R"x(document.write('  call desktop_DoFSCommand(command, args)\n');)x"),
        QStringLiteral(R"x(document.write('end sub\n');)x"),
        QStringLiteral(R"x(document.write('<' + '/SCRIPT\> \n');)x"),
        QStringLiteral(R"x(})x"),
        QStringLiteral(R"x(function desktop_DoFSCommand(command, args) {)x"),
        QStringLiteral(R"x(command = command.toLowerCase();)x"),
        QStringLiteral(R"x(if (command == "") {)x"),
        QStringLiteral(R"x(        eval(args);)x"),
        QStringLiteral(R"x(    })x"),
        QStringLiteral(R"x(})x"),
        QStringLiteral(R"x(//--></SCRIPT>)x"),
        QStringLiteral(R"x(<BODY bgcolor=#003366 topmargin=0 leftmargin=0 LANGUAGE=javascript>)x"),
        QStringLiteral(R"x(<OBJECT id=desktop name=desktop  width= "100%" height= "100%" style="POSITION: absolute; LEFT: 0%; TOP: 0%;" classid=clsid:D27CDB6E-AE6D-11cf-96B8-444553540000 codebase=")x")
            + o.controlPath + QStringLiteral("\" > "),
        QStringLiteral(R"x(<param name="_cx" value="24262">)x"),
        QStringLiteral(R"x(<param name="_cy" value="16219">)x"),
        QStringLiteral(R"x(<param name="Src" value=")x") + movie + QStringLiteral("\">"),
        QStringLiteral(R"x(<param name="Movie" value=")x") + movie + QStringLiteral("\">"),
        QStringLiteral(R"x(<param name="WMode" value="Window">)x"),
        QStringLiteral(R"x(<param name="Play" value="%1">)x").arg(o.autoPlay ? 1 : 0),
        QStringLiteral(R"x(<param name="Loop" value="%1">)x").arg(o.loop ? 1 : 0),
        QStringLiteral(R"x(<param name="Quality" value="%1">)x").arg(QLatin1String(kQuality[qBound(0, o.quality, 2)])),
        QStringLiteral(R"x(<param name="SAlign" value>)x"),
        QStringLiteral(R"x(<param name="Menu" value="1">)x"),
        QStringLiteral(R"x(<param name="Base" value>)x"),
        QStringLiteral(R"x(<param name="Scale" value="ExactFit">)x"),
        QStringLiteral(R"x(<param name="DeviceFont" value="0">)x"),
        QStringLiteral(R"x(<param name="EmbedMovie" value="0">)x"),
        QStringLiteral(R"x(<param name="BGColor" value=")x") + o.bgColor + QStringLiteral("\">"),
        QStringLiteral(R"x(<param name="SWRemote" value>)x"),
        QStringLiteral(R"x(<param name="Stacking" value="below"></OBJECT></BODY></HTML>)x"),
    };
    QByteArray out;
    // Each row is encoded on its own and followed by "\r\n", so the last row ends with CR LF as
    // well.
    for (const QString &r : rows)
        out += text::encode(r) + "\r\n";
    return out;
}

QString desktopControlPath(const QString &programFolder)
{
    QString p = programFolder;
    // A slash is added only when missing, so "/opt/orv" and "/opt/orv/" both give
    // "/opt/orv/flash.ocx".
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p + QStringLiteral("flash.ocx");
}

DesktopPageOptions quickPageOptions(const QString &moviePath, const QString &programFolder)
{
    DesktopPageOptions o;
    o.moviePath = moviePath;
    o.controlPath = desktopControlPath(programFolder);
    // The other fields keep their defaults: play and loop on, and quality 1, which desktopPage
    // writes as "medium".
    o.bgColor = QStringLiteral("003366");
    return o;
}

QString DesktopGeneratorRules::targetPath(const QString &name) const
{
    QString p = folder_;
    // For folder "/tmp" and name "x" the result is "/tmp/x.html". An empty folder gets only the
    // slash, giving "/x.html".
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p + name + QStringLiteral(".html");
}

QString DesktopGeneratorRules::checkName(const QString &name)
{
    // Checks run in order: an empty name first, then path-like names, then length.
    if (name.isEmpty())
        return QStringLiteral("请输入文件名称");
    // Rejects a slash, a NUL character, "." and "..", so the name can neither leave the folder nor
    // name it; all four share one message.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return QStringLiteral("文件名不能包含 \"/\" 字符!");
    // Length is counted in encoded bytes with ".html" included, not in characters, so multi-byte
    // characters reach the 255 limit sooner.
    if (text::encode(name + QStringLiteral(".html")).size() > 255)
        return QStringLiteral("文件名太长!");
    return {};
}

QString DesktopGeneratorRules::write(const QString &name, const DesktopPageOptions &options) const
{
    // The name check comes first, so a rejected name never reaches writeDesktopPage.
    if (QString e = checkName(name); !e.isEmpty())
        return e;
    return writeDesktopPage(targetPath(name), options);
}

QString writeDesktopPage(const QString &path, const DesktopPageOptions &options)
{
    const QFileInfo fi(path);
    // absoluteDir resolves a relative path against the current directory; a missing folder is
    // reported with its absolute path.
    if (!fi.absoluteDir().exists())
        return QStringLiteral("目标文件夹不存在:\n") + fi.absolutePath();
    // A folder or file the user made read-only is respected even where the
    // process could write it anyway.
    const QFileInfo folder(fi.absolutePath());
    // Only the owner-write bit is read: the folder's bit always, and the file's bit only when the
    // file already exists.
    const bool readOnly = !(folder.permissions() & QFileDevice::WriteOwner)
                          || (fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner));
    // Short-circuit order matters here. A directory at the target path or a read-only flag fails
    // before replaceFile is called, so in those cases nothing is written.
    if (fi.isDir() || readOnly || !replaceFile(path, desktopPage(options)))
        return QStringLiteral("不能写入文件:\n") + path;
    return {};
}

} // namespace orv
