/*
 * Checks that the picture is not null and that the quality in the settings word is at most 100. It
 * then converts the picture to a cDIBSection and passes that section's header and bits to
 * mJPEG::EncodeJpeg, writing either to a file path or to a ByteSink.
 */
#include "imaging/savejpeg.h"

#include "imaging/dibsection.h"
#include "imaging/jpeg.h"

namespace orv::mSaveJPEG {

namespace {

bool acceptable(const QImage &picture, quint32 settings)
{
    return !picture.isNull() && mJPEG::quality(settings) <= 100;
}

} // namespace

bool SaveJpeg(const QImage &picture, const QString &path, quint32 settings)
{
    // An empty path fails before any conversion work.
    if (!acceptable(picture, settings) || path.isEmpty())
        return false;
    // The section stays alive until EncodeJpeg has finished reading its bits.
    const cDIBSection dib(picture);
    if (dib.isNull())
        return false;
    return mJPEG::EncodeJpeg(dib.header(), dib.bits(), path, settings);
}

bool SaveJpeg(const QImage &picture, ByteSink &sink, quint32 settings)
{
    if (!acceptable(picture, settings))
        return false;
    const cDIBSection dib(picture);
    if (dib.isNull())
        return false;
    return mJPEG::EncodeJpeg(dib.header(), dib.bits(), sink, settings);
}

} // namespace orv::mSaveJPEG
