#pragma once
#include "imaging/bytesink.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace orv {

// Colours are passed as 24-bit numbers with red in the low byte (255 is red).
inline quint32 colourNumber(QRgb rgb)
{
    return quint32(qRed(rgb)) | (quint32(qGreen(rgb)) << 8) | (quint32(qBlue(rgb)) << 16);
}

// Single-image GIF writer with the fixed web-safe palette. Every row is coded
// on its own with 9-bit LZW codes, starting with a clear code.
class GIF : public QObject {
    Q_OBJECT
public:
    explicit GIF(QObject *parent = nullptr) : QObject(parent) {}

    // Writes `picture` to `fileName` (an existing file is removed first). With
    // `transparent`, the first palette entry equal to `transparentColour` (or
    // entry 0 when none is) is marked transparent. Fails for a null picture,
    // one wider or higher than 65535, a file that cannot be written, or a call
    // made while another one on this object is still running.
    bool SaveGIF(const QImage &picture, const QString &fileName, bool transparent,
                 quint32 transparentColour);
    bool SaveGIF(const QImage &picture, ByteSink &sink, bool transparent,
                 quint32 transparentColour);

    bool isBusy() const { return busy_; }

signals:
    // After every 10th row: the rounded share of rows done, 0 ... 100. Pending
    // user-interface events are processed right after it.
    void Progress(int percent);

private:
    bool encode(const QImage &picture, ByteSink &sink, bool transparent, quint32 colour);

    bool busy_ = false;
};

} // namespace orv
