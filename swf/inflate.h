#pragma once
#include <QByteArray>

namespace orv::swf {

enum class InflateStatus {
    Complete,  // the stream ended
    Limit,     // the output limit was reached first
    Truncated, // the input ran out before the stream's end
    Damaged,   // the stream holds invalid data
};

struct InflateResult {
    QByteArray data; // as much as could be inflated
    InflateStatus status = InflateStatus::Damaged;
};

// Inflates a zlib stream, growing the output as data arrives (never
// allocating a size taken on trust) and stopping after `limit` bytes.
// The output starts with `prefix` (not counted against the limit).
InflateResult inflateZlib(QByteArrayView in, qsizetype limit, QByteArrayView prefix = {});

// Inflates a zlib stream into `out` from `at` on, which must give at least
// `size` bytes (more are ignored); `out` ends up `at + size` long. False, with
// `out` left as it was, when the stream gives fewer.
bool inflateZlibInto(QByteArrayView in, QByteArray &out, qsizetype at, qsizetype size);

// Decodes the LZMA body of a ZWS movie (5 property bytes, then raw data).
InflateResult inflateLzma(QByteArrayView props, QByteArrayView in, qsizetype limit);

} // namespace orv::swf
