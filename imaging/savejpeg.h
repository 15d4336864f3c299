#pragma once
#include "imaging/bytesink.h"

#include <QImage>
#include <QString>

namespace orv {

// Entry point of the JPEG writer for pictures.
namespace mSaveJPEG {

// Writes the picture as a JPEG with the given settings word (see mJPEG).
// Fails for a null picture, a quality above 100 and every failure of EncodeJpeg.
bool SaveJpeg(const QImage &picture, const QString &path, quint32 settings);
bool SaveJpeg(const QImage &picture, ByteSink &sink, quint32 settings);

} // namespace mSaveJPEG

} // namespace orv
