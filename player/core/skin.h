#pragma once
// Skins: a record file with two colours and a folder of pictures beside it.
#include <QString>
#include <QStringList>

namespace orv {

struct Skin {
    QString file;       // name in the skins folder, e.g. "Classic.skin"
    int textColour = 0; // red + green * 256 + blue * 65536
    int backColour = 0xFFFFFF;
    bool ok = false;

    // Reads the colours; false (and nothing changed) when the file is missing.
    bool load(const QString &skinsFolder, const QString &fileName);
    // The picture folder: the file name plus "s".
    QString pictureFolder(const QString &skinsFolder) const { return skinsFolder + QLatin1Char('/') + file + QLatin1Char('s'); }
};

// The pictures every skin carries, by file name.
const QStringList &skinPictureNames();

QStringList listSkins(const QString &skinsFolder);

inline QString skinReadError(const QString &name)
{
    return QStringLiteral("读取皮肤时发生错误\n 请确认Skin文件“") + name + QStringLiteral("”是否存在或完整");
}

} // namespace orv
