#pragma once
// SWF sound formats: the format byte, ADPCM decoding and WAVE files.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace orv::swf::sound {

enum Format : uint8_t {
    PcmNative = 0, Adpcm = 1, Mp3 = 2, PcmLittle = 3, Nelly16k = 4, Nelly8k = 5, Nelly = 6, Speex = 11,
};

struct FormatInfo {
    uint8_t format = 0;   // upper four bits
    int rate = 5512;      // samples per second
    bool is16Bit = true;
    int channels = 1;
};
FormatInfo parseFormatByte(uint8_t b);

// Decodes SWF ADPCM (2 to 5 bits per sample, packets of 4096 samples) into
// interleaved 16-bit samples. Stops cleanly at the end of the data.
std::vector<int16_t> decodeAdpcm(QByteArrayView data, int channels);

// A RIFF WAVE file around PCM bytes (8-bit unsigned or 16-bit little-endian).
QByteArray wave(QByteArrayView pcm, int rate, int channels, int bitsPerSample);
QByteArray wave(const std::vector<int16_t> &samples, int rate, int channels);

} // namespace orv::swf::sound
