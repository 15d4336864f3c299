#pragma once
// Text as the suite's files store it: GBK, written through GB18030 so that a
// character outside GBK still survives the round trip.
#include <QByteArray>
#include <QString>

namespace orv::text {

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// Characters whose stored form takes more than one byte.
int doubleByteCount(QStringView text);

// Menu caption made from a path: the text plus one blank per double-byte
// character, so that captions line up in the menu component.
QString dynamicCaption(const QString &text);

} // namespace orv::text
