/*
 * Writes and reads the eight-byte projector trailer. Both readTrailer overloads pass the last
 * eight bytes and the total size to decode, and readMovie then seeks back by the stored length to
 * read the movie.
 */
#include "tools/projector/trailer.h"

namespace orv::projector {

QByteArray trailer(uint32_t movieLength)
{
    QByteArray t(kMagic, 4);
    // The length is stored least significant byte first: 0x01020304 appends 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        t.append(char((movieLength >> (8 * i)) & 0xFF));
    return t;
}

namespace {
TrailerInfo decode(QByteArrayView last8, qint64 fileSize)
{
    TrailerInfo info;
    if (fileSize < kTrailerSize || last8.size() != kTrailerSize || last8.first(4) != QByteArrayView(kMagic, 4))
        return info;
    for (int i = 0; i < 4; ++i)
        info.length |= uint32_t(uint8_t(last8[4 + i])) << (8 * i);
    const qint64 before = fileSize - kTrailerSize;
    // Example: a 108-byte file with a stored length of 100 has exactly 100 bytes before the
    // trailer, so the movie starts at 0. A length of 101 in the same file is TooLong.
    if (qint64(info.length) > before) {
        info.status = TrailerStatus::TooLong;
        return info;
    }
    info.status = TrailerStatus::Ok;
    info.movieOffset = before - info.length;
    return info;
}
} // namespace

TrailerInfo readTrailer(QByteArrayView file)
{
    if (file.size() < kTrailerSize)
        return {};
    return decode(file.last(kTrailerSize), file.size());
}

TrailerInfo readTrailer(QIODevice &device)
{
    const qint64 size = device.size();
    if (size < kTrailerSize || !device.seek(size - kTrailerSize))
        return {};
    return decode(device.read(kTrailerSize), size);
}

QByteArray readMovie(QIODevice &device, TrailerInfo *info)
{
    const TrailerInfo t = readTrailer(device);
    if (info)
        *info = t;
    if (t.status != TrailerStatus::Ok || !device.seek(t.movieOffset))
        return {};
    QByteArray movie = device.read(t.length);
    if (movie.size() != qsizetype(t.length))
        return {};
    return movie;
}

} // namespace orv::projector
