#pragma once
#include "imaging/bytesink.h"
#include "imaging/dibsection.h"

#include <QString>
#include <cstdint>

namespace orv {

// The baseline JPEG writer.
namespace mJPEG {

// The settings word: quality in the low byte, then option bits.
inline constexpr quint32 kQualityMask = 0xFF;
inline constexpr quint32 kHalfHorizontal = 0x100; // chroma halved horizontally
inline constexpr quint32 kHalfVertical = 0x200;   // chroma halved vertically
inline constexpr quint32 kGreyscale = 0x400;      // one component
inline constexpr quint32 kOptimisedHuffman = 0x800; // not supported: encoding fails
inline constexpr quint32 kDefaultSettings = 818;  // quality 50, 2:1 both ways

inline int quality(quint32 settings) { return int(settings & kQualityMask); }
// "YUV 411", "YUV 422" or "YUV 111" for the sampling bits of the word.
QString samplingLabel(quint32 settings);

// Encodes a bottom-up DIB of 24 or 32 bits per pixel (blue, green, red[, unused])
// with rows padded to 4 bytes. Fails for any other layout, a width or height
// outside 1 ... 65535, or the optimised-Huffman bit. A quality above 100 is
// taken as 100. The sink receives the whole file; false when it fails.
bool EncodeJpeg(const DibHeader &header, const uchar *pixels, ByteSink &sink, quint32 settings);
// As above into a file; also fails for an empty path or a file that cannot be
// created. A write failure part way leaves the partial file.
bool EncodeJpeg(const DibHeader &header, const uchar *pixels, const QString &path,
                quint32 settings);

} // namespace mJPEG

} // namespace orv
