#pragma once
// Pulling the pictures and sounds out of a movie, and unpacking CWS movies.
#include <QByteArray>
#include <QString>
#include <vector>

namespace orv::swf {

struct OutputFile {
    QString name; // file name only; the caller picks the folder
    QByteArray data;
};

// The file name part of a path, cut before its first full stop.
QString resourceBaseName(const QString &path);

// Every picture of an uncompressed movie: "<base>_图像<id>.JPG" (or .BMP,
// .PNG, .GIF), in tag order.
std::vector<OutputFile> extractImages(QByteArrayView fws, const QString &base);

// Every sound: "<base>_SOUND<id><ext>" and "<base>_StreamSound<n><ext>".
std::vector<OutputFile> extractSounds(QByteArrayView fws, const QString &base);

// A BMP file from a lossless bitmap tag body (code 20 or 36); empty when the
// tag is damaged or its format is not one a BMP can hold.
QByteArray losslessToBmp(uint16_t code, QByteArrayView body);

enum class UnpackStatus { Ok, NotCompressed, OldVersion, Damaged };
struct Unpacked {
    UnpackStatus status = UnpackStatus::Damaged;
    QByteArray data; // the FWS file, exactly as long as its header says
};
// The uncompressed form of a CWS movie of version 5 or later.
Unpacked unpackCompressed(QByteArrayView file);

} // namespace orv::swf
