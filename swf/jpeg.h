#pragma once
// JPEG streams as SWF stores them: tables apart from images, and the old
// "FF D9 FF D8" joins between a tables block and the image.
#include <QByteArray>

namespace orv::swf::jpeg {

enum class Kind { Jpeg, Png, Gif };
Kind sniff(QByteArrayView data);

// True when a decoder finds everything it needs: SOI first, then frame,
// quantisation and Huffman tables before the first scan, all well formed.
bool isComplete(QByteArrayView data);

// One standard stream: SOI, every table and frame segment of `tables` and
// `image` (stray SOI/EOI markers dropped), the scans, EOI.
QByteArray merge(QByteArrayView tables, QByteArrayView image);

// First index >= from where the two bytes a, b stand; -1 when absent.
qsizetype findPair(QByteArrayView data, qsizetype from, uint8_t a, uint8_t b);

} // namespace orv::swf::jpeg
