/*
 * Turns SWF sound data into interleaved 16-bit PCM and mixes it into 44.1 kHz stereo. decodeSound
 * handles raw PCM itself and passes ADPCM to swf::sound and MP3 to Mp3Stream, which wraps an
 * mpg123 feed decoder. AudioMixer decodes each event sound once, caches it by character id and
 * plays it as Voice entries. It keeps a separate buffer, stream_, that streamBlock fills block by
 * block, and read pulls from both, applying each owner's gain and then the global gain of owner 0.
 * Every AudioMixer method except construction and destruction locks mutex_ before touching this
 * shared state.
 */
#include "flash/audio.h"

#include <cmath>

#include "flash/movie.h"
#include "swf/sound.h"

#include <algorithm>
#include <mpg123.h>

namespace orv::flash {

namespace {
// Initialises the mpg123 library once; it is created as a function-local static in the Mp3Stream
// constructor, so the first decoder pays for it.
struct Mpg123Init {
    Mpg123Init() { mpg123_init(); }
};
} // namespace

Mp3Stream::Mp3Stream()
{
    static Mpg123Init once;
    int err = 0;
    // If mpg123 cannot make a handle, handle_ stays null and feed then does nothing, so the sound
    // decodes to no samples.
    mpg123_handle *mh = mpg123_new(nullptr, &err);
    if (!mh)
        return;
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET, 0);
    // Clears every accepted output format, then allows only signed 16-bit mono or stereo at the
    // listed rates, so the decoded bytes can be copied straight into Pcm::samples.
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Feed mode lets data be pushed in pieces. A handle that fails to open is deleted here, so
    // handle_ is either a ready decoder or null.
    if (mpg123_open_feed(mh) != MPG123_OK) {
        mpg123_delete(mh);
        return;
    }
    handle_ = mh;
}

Mp3Stream::~Mp3Stream()
{
    if (handle_)
        mpg123_delete(static_cast<mpg123_handle *>(handle_));
}

// The decoder keeps its state between calls, so an MP3 frame split across two calls still decodes.
// out.rate and out.channels change only when mpg123 reports a new format.
void Mp3Stream::feed(QByteArrayView frames, Pcm &out)
{
    auto *mh = static_cast<mpg123_handle *>(handle_);
    if (!mh)
        return;
    unsigned char buf[16384];
    size_t done = 0;
    // Only this first call passes the input. Later calls in the loop pass nothing and drain what
    // mpg123 still holds, 16 KiB of output at a time.
    int ret = mpg123_decode(mh, reinterpret_cast<const unsigned char *>(frames.data()), size_t(frames.size()), buf, sizeof buf, &done);
    for (int guard = 0; guard < 100000; ++guard) {
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(mh, &rate, &ch, &enc);
            out.rate = int(rate);
            out.channels = ch;
        }
        // done counts bytes, so halving it gives the number of int16 samples; 4096 bytes append
        // 2048 samples.
        if (done)
            out.samples.insert(out.samples.end(), reinterpret_cast<int16_t *>(buf), reinterpret_cast<int16_t *>(buf) + done / 2);
        // Needing more input, an error or the end of the stream all end this call; decoding goes
        // on with the next feed.
        if (ret == MPG123_ERR || ret == MPG123_NEED_MORE || ret == MPG123_DONE)
            break;
        ret = mpg123_decode(mh, nullptr, 0, buf, sizeof buf, &done);
    }
}

Pcm decodeSound(uint8_t format, int rate, int channels, bool is16Bit, QByteArrayView data, uint32_t sampleCount)
{
    Pcm p;
    p.rate = rate;
    p.channels = channels;
    switch (format) {
    case swf::sound::PcmNative:
    case swf::sound::PcmLittle:
        // Sixteen-bit samples are read little-endian as pairs of bytes: 0x34 then 0x12 gives
        // 0x1234 (4660). An odd trailing byte is ignored.
        if (is16Bit) {
            p.samples.resize(size_t(data.size() / 2));
            for (size_t i = 0; i < p.samples.size(); ++i)
                p.samples[i] = int16_t(uint8_t(data[qsizetype(2 * i)]) | (uint8_t(data[qsizetype(2 * i + 1)]) << 8));
        } else {
            // Eight-bit samples are unsigned around 128 and are shifted into the 16-bit range: 0
            // becomes -32768, 128 becomes 0, 255 becomes 32512.
            p.samples.resize(size_t(data.size()));
            for (size_t i = 0; i < p.samples.size(); ++i)
                p.samples[i] = int16_t((int(uint8_t(data[qsizetype(i)])) - 128) << 8);
        }
        break;
    case swf::sound::Adpcm:
        p.samples = swf::sound::decodeAdpcm(data, channels);
        // ADPCM output is cut to sampleCount frames times the channel count when a count is given;
        // 0 keeps everything decoded.
        if (sampleCount && p.samples.size() > size_t(sampleCount) * size_t(channels))
            p.samples.resize(size_t(sampleCount) * size_t(channels));
        break;
    case swf::sound::Mp3: {
        // A fresh decoder for each event sound. The first two bytes of the data are skipped, and
        // data of two bytes or fewer feeds nothing.
        Mp3Stream s;
        s.feed(data.size() > 2 ? data.sliced(2) : QByteArrayView(), p);
        break;
    }
    default:
        break;
    }
    return p;
}

AudioMixer::AudioMixer(const Movie &movie) : movie_(movie) {}
AudioMixer::~AudioMixer() = default;

// With noMultiple set, a sound already playing under this id is not started again. Each id is
// decoded on first use and cached, and characters that are not sounds are ignored.
void AudioMixer::startSound(uint16_t id, bool noMultiple, double offsetSeconds, int loops, int owner)
{
    QMutexLocker lock(&mutex_);
    if (noMultiple)
        for (const Voice &v : voices_)
            if (v.id == id)
                return;
    std::shared_ptr<const Pcm> pcm = cache_.value(id);
    if (!pcm) {
        const Character *c = movie_.character(id);
        if (!c || c->kind != CharKind::Sound)
            return;
        const auto *s = static_cast<const SoundChar *>(c);
        pcm = std::make_shared<Pcm>(decodeSound(s->format.format, s->format.rate, s->format.channels, s->format.is16Bit, s->data, s->samples));
        cache_.insert(id, pcm);
    }
    // Nothing is added for a sound with no samples, or once more than 64 voices are playing.
    if (pcm->samples.empty() || voices_.size() > 64)
        return;
    // The start offset goes from seconds to source frames: 0.5 s of a 22050 Hz sound starts at
    // frame 11025. NaN, infinite and negative offsets start at 0.
    const double offset = std::isfinite(offsetSeconds) ? std::max(0.0, offsetSeconds) * pcm->rate : 0;
    voices_.push_back({pcm, offset, id, std::clamp(loops, 1, 1 << 20), owner});
}

void AudioMixer::setGain(int owner, const Gain &g)
{
    QMutexLocker lock(&mutex_);
    gains_.insert(owner, g);
}

double AudioMixer::positionMs(uint16_t id) const
{
    QMutexLocker lock(&mutex_);
    // Voices are appended, so searching from the back finds the newest voice of the id. A position
    // of 22050 frames at 44100 Hz gives 500 ms.
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if (it->id == id)
            return it->pos * 1000.0 / std::max(1, it->pcm->rate);
    return -1;
}

void AudioMixer::stopSound(uint16_t id)
{
    QMutexLocker lock(&mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice &v) { return v.id == id; }), voices_.end());
}

void AudioMixer::stopAll()
{
    QMutexLocker lock(&mutex_);
    voices_.clear();
    stream_.samples.clear();
    streamPos_ = 0;
}

void AudioMixer::streamBlock(int frame, QByteArrayView body)
{
    QMutexLocker lock(&mutex_);
    if (!movie_.hasStreamSound)
        return;
    const auto &f = movie_.streamFormat;
    // lastStreamFrame_ starts at -2, so the first block always takes this path. Any block that
    // does not follow the previous frame also restarts decoding from here.
    if (frame != lastStreamFrame_ + 1) {
        // A jump: the stream starts over from here.
        stream_.samples.clear();
        streamPos_ = 0;
        mp3_.reset();
        streamDecoded_ = 0;
    }
    lastStreamFrame_ = frame;
    Pcm chunk;
    chunk.rate = f.rate;
    chunk.channels = f.channels;
    if (f.format == swf::sound::Mp3) {
        if (!mp3_)
            mp3_ = std::make_unique<Mp3Stream>();
        // The first four bytes of each MP3 stream block are skipped before feeding; blocks of four
        // bytes or fewer add nothing.
        if (body.size() > 4)
            mp3_->feed(body.sliced(4), chunk);
    } else {
        chunk = decodeSound(f.format, f.rate, f.channels, f.is16Bit, body, movie_.streamBlockSamples);
    }
    if (chunk.samples.empty())
        return;
    // The buffer takes its rate and channel count from the first chunk added while it is empty.
    if (stream_.samples.empty()) {
        stream_.rate = chunk.rate;
        stream_.channels = chunk.channels;
    }
    // Drop what has been played so the buffer stays small.
    const size_t playedFrames = size_t(streamPos_);
    // Whole frames already played are erased, and the fraction stays in streamPos_: at 1000.5 in
    // stereo, 2000 samples go and the position becomes 0.5.
    if (playedFrames > 0 && playedFrames * size_t(stream_.channels) <= stream_.samples.size()) {
        stream_.samples.erase(stream_.samples.begin(), stream_.samples.begin() + qsizetype(playedFrames * size_t(stream_.channels)));
        streamPos_ -= double(playedFrames);
    }
    // Chunks are appended only while the buffer holds fewer than kRate*4*2 (352800) samples, but
    // they still count in streamDecoded_ below.
    if (stream_.samples.size() < size_t(kRate) * 4 * 2)
        stream_.samples.insert(stream_.samples.end(), chunk.samples.begin(), chunk.samples.end());
    // Adds the chunk's length in seconds: 1470 stereo samples at 44100 Hz add about 0.0167 s.
    streamDecoded_ += double(chunk.samples.size()) / std::max(1, chunk.channels) / std::max(1, chunk.rate);
}

// Sums every source into 32-bit accumulators, two per output frame, and narrows to 16 bits only at
// the end.
void AudioMixer::read(int16_t *out, int frames)
{
    QMutexLocker lock(&mutex_);
    std::vector<int32_t> acc(size_t(frames) * 2, 0);
    // Per channel gains in 1/10000: a Sound object's transform times its
    // volume, then the global one.
    struct Mix {
        int64_t ll, rl, lr, rr;
    };
    // Percent times percent gives gains in 1/10000: the default Gain gives 10000, which is unity,
    // and ll=100 with volume=50 gives 5000, half volume.
    auto mixOf = [](const Gain &g) {
        // Scripts may set any integer; past ten times louder is noise anyway.
        auto c = [](int v) { return int64_t(std::clamp(v, -1000, 1000)); };
        return Mix{c(g.ll) * c(g.volume), c(g.rl) * c(g.volume), c(g.lr) * c(g.volume), c(g.rr) * c(g.volume)};
    };
    const Mix global = mixOf(gains_.value(0));
    // Resamples by stepping rate/kRate source frames per output frame and taking the frame below:
    // a 22050 Hz sound steps by 0.5, so each frame is used twice. A mono source feeds both sides.
    auto mix = [&](const Pcm &pcm, double &pos, int &loopsLeft, const Mix &m) -> bool {
        const int ch = std::max(1, pcm.channels);
        const size_t total = pcm.samples.size() / size_t(ch);
        const double step = double(pcm.rate) / kRate;
        for (int i = 0; i < frames; ++i) {
            size_t s = size_t(pos);
            // At the end of the data a loop is used up. Returning false once no loops remain makes
            // the caller erase the voice.
            if (s >= total) {
                if (--loopsLeft <= 0 || total == 0)
                    return false;
                pos = 0;
                s = 0;
            }
            const int64_t l = pcm.samples[s * size_t(ch)];
            const int64_t r = ch > 1 ? pcm.samples[s * size_t(ch) + 1] : l;
            // The owner's transform is applied first: outL = (l*ll + r*rl)/10000. Then the global
            // mix is applied, and each voice's contribution is clamped to ±2^20 before it is
            // summed.
            const int64_t outL = (l * m.ll + r * m.rl) / 10000, outR = (l * m.lr + r * m.rr) / 10000;
            acc[size_t(i) * 2] += int32_t(std::clamp<int64_t>(outL * global.ll / 10000 + outR * global.rl / 10000, -1 << 20, 1 << 20));
            acc[size_t(i) * 2 + 1] += int32_t(std::clamp<int64_t>(outL * global.lr / 10000 + outR * global.rr / 10000, -1 << 20, 1 << 20));
            pos += step;
        }
        return true;
    };
    const Mix unity = mixOf(Gain());
    for (auto it = voices_.begin(); it != voices_.end();) {
        // The timeline's voices (owner 0), and owners that never set a gain, mix at unity here;
        // the global gain is still applied inside mix.
        const auto g = gains_.constFind(it->owner);
        if (mix(*it->pcm, it->pos, it->loopsLeft, it->owner && g != gains_.constEnd() ? mixOf(*g) : unity))
            ++it;
        else
            it = voices_.erase(it);
    }
    if (!stream_.samples.empty()) {
        // The stream is mixed with a local loop count of 1. When its buffered frames run out, the
        // rest of this read gets nothing from it, but it stays in place.
        int once = 1;
        mix(stream_, streamPos_, once, unity);
    }
    // Every accumulated sample is clamped to the int16 range.
    for (size_t i = 0; i < acc.size(); ++i)
        out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
}

int AudioMixer::activeVoices() const
{
    QMutexLocker lock(&mutex_);
    // A non-empty stream buffer counts as one voice.
    return int(voices_.size()) + (stream_.samples.empty() ? 0 : 1);
}

double AudioMixer::streamSeconds() const
{
    QMutexLocker lock(&mutex_);
    return streamDecoded_;
}

} // namespace orv::flash
