#pragma once
// Windows bitmap files: 24 bits per pixel, rows bottom-up and padded to
// four bytes, no compression, the form every viewer reads.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace orv::bmp {

QByteArray encode24(const QImage &picture); // empty for a null picture
// Writes through a temporary file: a failed write leaves no partial file.
bool save(const QImage &picture, const QString &path);
// Reads a picture file (BMP and whatever Qt reads); null when it cannot.
QImage load(const QString &path);

} // namespace orv::bmp
