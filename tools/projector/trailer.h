#pragma once
// The projector layout: player program, movie, then 56 34 12 FA and the
// movie's length (32-bit little-endian) as the last eight bytes.
#include <QByteArray>
#include <QIODevice>
#include <cstdint>

namespace orv::projector {

inline constexpr char kMagic[4] = {0x56, 0x34, 0x12, char(0xFA)};
inline constexpr int kTrailerSize = 8;

// The eight bytes that follow a movie of `movieLength` bytes.
QByteArray trailer(uint32_t movieLength);

enum class TrailerStatus {
    Missing,   // shorter than eight bytes, or no magic
    Ok,
    TooLong,   // the length names more bytes than stand before the magic
};

struct TrailerInfo {
    TrailerStatus status = TrailerStatus::Missing;
    uint32_t length = 0;     // N as stored (also when too long)
    qint64 movieOffset = 0;  // where the movie starts when Ok
};

// Reads the trailer from the end of a whole file image.
TrailerInfo readTrailer(QByteArrayView file);
// The same for an open, seekable device (reads only the last eight bytes).
TrailerInfo readTrailer(QIODevice &device);

// The movie inside a projector, or an empty array when there is none.
QByteArray readMovie(QIODevice &device, TrailerInfo *info = nullptr);

} // namespace orv::projector
