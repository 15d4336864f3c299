/*
 * Loads a skin's two colours from its record file and lists the skin files of a folder and the
 * pictures each skin carries.
 */
#include "player/core/skin.h"

#include "player/core/records.h"

#include <QDir>
#include <QFile>

namespace orv {

// A record that is missing or not a number falls back to 0 for the text colour and 0xFFFFFF for
// the back colour; ok is only ever set here, never cleared.
bool Skin::load(const QString &skinsFolder, const QString &fileName)
{
    const QString path = skinsFolder + QLatin1Char('/') + fileName;
    if (!QFile::exists(path))
        return false;
    file = fileName;
    textColour = records::read(path, SkinFile::TextColour).integer().value_or(0);
    backColour = records::read(path, SkinFile::BackColour).integer().value_or(0xFFFFFF);
    ok = true;
    return true;
}

const QStringList &skinPictureNames()
{
    // Built on the first call and returned by reference after that.
    static const QStringList names = {
        QStringLiteral("!END.jpg"), QStringLiteral("!min.jpg"), QStringLiteral("!max.jpg"), QStringLiteral("!top.jpg"),
        QStringLiteral("menu0.jpg"), QStringLiteral("menu1.jpg"), QStringLiteral("menu2.jpg"), QStringLiteral("menu3.jpg"),
        QStringLiteral("menu4.jpg"), QStringLiteral("top.jpg"), QStringLiteral("left.jpg"), QStringLiteral("title.jpg"),
        QStringLiteral("main.jpg"), QStringLiteral("key-01.jpg"), QStringLiteral("key-00.jpg"), QStringLiteral("play.jpg"),
        QStringLiteral("pt.jpg"), QStringLiteral("stop.jpg"), QStringLiteral("bk.jpg"), QStringLiteral("fd.jpg"),
        QStringLiteral("slider.jpg"), QStringLiteral("mainbar.jpg"), QStringLiteral("bar.jpg"), QStringLiteral("logo.jpg")};
    return names;
}

QStringList listSkins(const QString &skinsFolder)
{
    QStringList out;
    for (const QString &f : QDir(skinsFolder).entryList(QDir::Files, QDir::Name))
        if (f.endsWith(QLatin1String(".skin"), Qt::CaseInsensitive))
            out << f;
    return out;
}

} // namespace orv
