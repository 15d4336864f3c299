#pragma once
// Sound decoding and mixing: event sounds and the main timeline's stream,
// delivered as 44.1 kHz stereo 16-bit PCM on demand.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::flash {

class Movie;

struct Pcm {
    std::vector<int16_t> samples; // interleaved
    int rate = 44100;
    int channels = 2;
};

// Decodes a sound in any SWF format we know into PCM (empty when unknown).
Pcm decodeSound(uint8_t format, int rate, int channels, bool is16Bit, QByteArrayView data, uint32_t sampleCount);

class Mp3Stream {
public:
    Mp3Stream();
    ~Mp3Stream();
    void feed(QByteArrayView frames, Pcm &out);

private:
    void *handle_ = nullptr;
};

class AudioMixer {
public:
    static constexpr int kRate = 44100;

    explicit AudioMixer(const Movie &movie);
    ~AudioMixer();

    // Gains in percent, as the Sound object keeps them: left to left,
    // right to left, left to right, right to right, and the volume.
    struct Gain {
        int ll = 100, rl = 0, lr = 0, rr = 100, volume = 100;
    };

    // owner: the script Sound object that started it (0: the timeline).
    void startSound(uint16_t id, bool noMultiple, double offsetSeconds = 0, int loops = 1, int owner = 0);
    void stopSound(uint16_t id);
    // Owner 0 is the global gain, over everything.
    void setGain(int owner, const Gain &g);
    // Milliseconds into the newest voice of a sound, -1 when none plays.
    double positionMs(uint16_t id) const;
    void stopAll();
    void streamBlock(int frame, QByteArrayView body);

    // Mixes `frames` stereo frames into out (cleared first).
    void read(int16_t *out, int frames);
    // Sounds currently playing (streams included).
    int activeVoices() const;
    // Seconds of stream audio decoded so far in this run of the stream.
    double streamSeconds() const;

private:
    struct Voice {
        std::shared_ptr<const Pcm> pcm;
        double pos = 0; // in source frames
        uint16_t id = 0;
        int loopsLeft = 1;
        int owner = 0;
    };
    QHash<int, Gain> gains_;
    const Movie &movie_;
    mutable QMutex mutex_;
    QHash<uint16_t, std::shared_ptr<const Pcm>> cache_;
    std::vector<Voice> voices_;
    Pcm stream_;
    double streamPos_ = 0;
    int lastStreamFrame_ = -2;
    std::unique_ptr<Mp3Stream> mp3_;
    double streamDecoded_ = 0;
};

} // namespace orv::flash
