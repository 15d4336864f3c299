#pragma once
// DATA\Color.dat: the playlist highlight colours as text lines.
#include <QString>
#include <QtGlobal>

namespace orv {

struct ListColours {
    qint32 gradient1 = 0xF0DCC8;  // colours are red + green*256 + blue*65536
    qint32 gradient2 = 0xE6B48C;
    qint32 selected = 0xC87832;
    qint32 border = 0x8C4B1E;
    qint32 selectedText = 0xFFFFFF;

    QByteArray encode() const;
    // Line 1 is skipped; lines 2..6 give the colours in order. A line that is
    // missing or not a number leaves that colour as it was.
    void decode(QByteArrayView bytes);

    bool load(const QString &path);
    bool save(const QString &path) const;
    bool operator==(const ListColours &) const = default;
};

} // namespace orv
