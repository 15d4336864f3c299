/*
 * Reads the SWF sound format byte, decodes SWF ADPCM into 16-bit samples and wraps PCM bytes in a
 * RIFF WAVE file. Decoded ADPCM goes from decodeAdpcm to the sample-vector wave overload, which
 * packs the samples little-endian and hands them to the byte overload.
 */
#include "swf/sound.h"

#include "swf/bytes.h"

#include <algorithm>

namespace orv::swf::sound {

// The byte is unpacked as format in the top four bits, a rate index in bits 3 and 2, the sample
// size in bit 1 and stereo in bit 0. For example, 0x3E gives format 3, rate index 3 (44100),
// 16-bit and mono.
FormatInfo parseFormatByte(uint8_t b)
{
    static const int rates[4] = {5512, 11025, 22050, 44100};
    FormatInfo f;
    f.format = b >> 4;
    f.rate = rates[(b >> 2) & 3];
    f.is16Bit = (b >> 1) & 1;
    f.channels = (b & 1) ? 2 : 1;
    return f;
}

namespace {
const int kSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88,
    97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
    724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660,
    4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818,
    18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kIndex2[2] = {-1, 2};
const int kIndex3[4] = {-1, -1, 2, 4};
const int kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int kIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
const int *const kIndexTables[4] = {kIndex2, kIndex3, kIndex4, kIndex5};
} // namespace

// The first two bits set the code size n, from 2 to 5. `used` counts bits consumed so that no read
// goes past the data, and a packet header or sample frame that does not fit whole is dropped.
std::vector<int16_t> decodeAdpcm(QByteArrayView data, int channels)
{
    std::vector<int16_t> out;
    if (channels < 1 || channels > 2 || data.isEmpty())
        return out;
    ByteReader r(data);
    BitReader bits(r);
    const int n = static_cast<int>(bits.ub(2)) + 2;
    const int *indexTable = kIndexTables[n - 2];
    const uint32_t signMask = 1u << (n - 1);
    const qsizetype totalBits = data.size() * 8;
    qsizetype used = 2;
    int sample[2] = {0, 0}, index[2] = {0, 0};
    // Each packet holds, for each channel, a 16-bit signed starting sample and a 6-bit step index;
    // that sample is output as is.
    const qsizetype packetHead = 22 * channels;
    while (used + packetHead <= totalBits) {
        for (int c = 0; c < channels; ++c) {
            sample[c] = bits.sb(16);
            index[c] = static_cast<int>(bits.ub(6));
            index[c] = std::min(index[c], 88);
            out.push_back(static_cast<int16_t>(sample[c]));
        }
        used += packetHead;
        // The packet header gives the first sample of a packet, so at most 4095 coded samples
        // follow it.
        for (int i = 1; i < 4096 && used + n * channels <= totalBits; ++i) {
            for (int c = 0; c < channels; ++c) {
                const uint32_t code = bits.ub(n);
                const int step = kSteps[index[c]];
                // The difference starts at step >> (n-1), and each set magnitude bit b adds step
                // >> (n-2-b). For example, with n=4, code 0101 and step 16, this is 2 + 16 + 4 =
                // 22, added because the sign bit is clear.
                int diff = step >> (n - 1);
                for (int b = n - 2; b >= 0; --b)
                    if (code & (1u << b))
                        diff += step >> (n - 2 - b);
                sample[c] += (code & signMask) ? -diff : diff;
                sample[c] = std::clamp(sample[c], -32768, 32767);
                // The index table is looked up by the magnitude bits only, so each table has
                // 2^(n-1) entries.
                index[c] = std::clamp(index[c] + indexTable[code & (signMask - 1)], 0, 88);
                out.push_back(static_cast<int16_t>(sample[c]));
            }
            used += n * channels;
        }
    }
    return out;
}

QByteArray wave(QByteArrayView pcm, int rate, int channels, int bitsPerSample)
{
    const int blockAlign = channels * bitsPerSample / 8;
    // The PCM is cut to whole sample frames, so 10 bytes of 16-bit stereo (block 4) keep 8. The
    // max with 1 avoids a modulo by zero when the block size is 0.
    const QByteArrayView data = pcm.first(pcm.size() - pcm.size() % std::max(blockAlign, 1));
    QByteArray w;
    w.reserve(44 + data.size() + 1);
    w.append("RIFF");
    // The RIFF size counts everything after this field, including the pad byte for odd data.
    appendLe32(w, static_cast<uint32_t>(36 + data.size() + (data.size() & 1)));
    w.append("WAVEfmt ");
    appendLe32(w, 16);
    appendLe16(w, 1);
    appendLe16(w, static_cast<uint16_t>(channels));
    appendLe32(w, static_cast<uint32_t>(rate));
    appendLe32(w, static_cast<uint32_t>(rate * blockAlign));
    appendLe16(w, static_cast<uint16_t>(blockAlign));
    appendLe16(w, static_cast<uint16_t>(bitsPerSample));
    w.append("data");
    appendLe32(w, static_cast<uint32_t>(data.size()));
    w.append(data);
    if (data.size() & 1)
        w.append('\0'); // chunks are word aligned
    return w;
}

QByteArray wave(const std::vector<int16_t> &samples, int rate, int channels)
{
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(samples.size() * 2));
    for (int16_t s : samples)
        appendLe16(pcm, static_cast<uint16_t>(s));
    return wave(pcm, rate, channels, 16);
}

} // namespace orv::swf::sound
