/*
 * Turns the tags of an uncompressed SWF into files. extractImages and extractSounds each parse the
 * header, walk the tags once and append named OutputFile entries in tag order. JPEG pieces are
 * joined with tables that may come before or after the image, so a DefineBits without tables is
 * held until tables arrive or the walk ends. Lossless bitmaps get an empty entry during the walk
 * that LosslessJobs fills afterwards, possibly on several threads, and entries whose conversion
 * failed are then removed. unpackCompressed returns a CWS file as an FWS buffer.
 */
#include "swf/extract.h"

#include "swf/bytes.h"
#include "swf/inflate.h"
#include "swf/jpeg.h"
#include "swf/sound.h"
#include "platform/splitgate.h"
#include "swf/swffile.h"

#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <thread>

namespace orv::swf {

QString resourceBaseName(const QString &path)
{
    QString name = path;
    // Both slash kinds count, and the name is cut at its first dot, so "C:\a\b.c.swf" gives "b".
    // With no slash, slash is -1 and the whole path is kept.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

namespace {

QString imageName(const QString &base, uint16_t id, const char *ext)
{
    // E.g. base "film", id 7 and ".JPG" give "film_图像7.JPG".
    return base + QStringLiteral("_图像") + QString::number(id) + QLatin1String(ext);
}

// A picture as found in a JPEG2/JPEG3 tag: PNG and GIF go out unchanged.
OutputFile nonJpeg(const QString &base, uint16_t id, QByteArrayView data)
{
    // Anything that does not sniff as PNG is named .GIF; callers come here only when the data is
    // not JPEG.
    const bool png = jpeg::sniff(data) == jpeg::Kind::Png;
    return {imageName(base, id, png ? ".PNG" : ".GIF"), QByteArray(data.data(), data.size())};
}

// The decoder-ready stream: the given cut when it is complete, otherwise
// tables and image merged into one standard stream.
QByteArray completeJpeg(const QByteArray &cut, QByteArrayView tables, QByteArrayView image)
{
    if (!cut.isEmpty() && jpeg::isComplete(cut))
        return cut;
    return jpeg::merge(tables, image);
}

// Lossless bitmaps waiting to become BMP files: each is inflated on its own,
// so they are shared out among the processor's cores.
struct LosslessJobs {
    // slot is the index of the placeholder entry this job fills. body views the tag bytes inside
    // the SWF buffer, so that buffer must stay alive until run finishes.
    struct Job {
        size_t slot;
        uint16_t code;
        QByteArrayView body;
    };
    std::vector<Job> jobs;
    qsizetype bytes = 0;

    void run(std::vector<OutputFile> &out) const
    {
        // Each thread claims the next index atomically, so every job is taken once and each writes
        // only its own slot.
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
                out[jobs[i].slot].data = losslessToBmp(jobs[i].code, jobs[i].body);
        };
        // Threads only pay off for a few megabytes of compressed pixels.
        static SplitGate gate;
        // With at least a megabyte of tag bytes and the gate open, the helpers number one less
        // than the cores, at most 3; e.g. 8 cores give 3. The loop below also never starts more
        // helpers than jobs minus one.
        const unsigned helpers = bytes < (1 << 20) || !gate.open() ? 0 : std::min(std::thread::hardware_concurrency(), 4u) - 1;
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < helpers && i + 1 < jobs.size(); ++i)
            threads.emplace_back(work);
        // The calling thread times its own work and then its wait for the helpers; both times are
        // reported only when helpers ran.
        const auto start = SplitGate::Clock::now();
        work();
        const auto worked = SplitGate::Clock::now();
        for (std::thread &t : threads)
            t.join();
        if (!threads.empty())
            gate.report(worked - start, SplitGate::Clock::now() - worked);
    }
};

} // namespace

QByteArray losslessToBmp(uint16_t code, QByteArrayView body)
{
    // The body holds the id, format byte, width and height before the compressed data. A short
    // header or a zero size gives an empty result.
    ByteReader r(body);
    r.u16(); // character id
    const uint8_t format = r.u8();
    const uint32_t width = r.u16();
    const uint32_t height = r.u16();
    if (r.overrun() || width == 0 || height == 0)
        return {};
    // Code 36 carries alpha, so its palette entries are 4 bytes instead of 3.
    const bool alpha = code == 36;
    uint32_t colours = 0;
    qsizetype paletteIn = 0, rowBytes = 0;
    uint16_t bpp = 0;
    switch (format) {
    case 3:
        // The stored count is one less than the number of colours. Rows of 8-bit indices are
        // padded to 4 bytes, so width 5 gives 8.
        colours = uint32_t(r.u8()) + 1;
        paletteIn = qsizetype(colours) * (alpha ? 4 : 3);
        rowBytes = (width + 3) / 4 * 4;
        bpp = 8;
        break;
    case 4:
        // Two bytes per pixel with the width rounded up to even: width 3 gives 4 pixels, or 8
        // bytes.
        rowBytes = qsizetype((width + 1) / 2 * 2) * 2;
        bpp = 16;
        break;
    case 5:
        rowBytes = qsizetype(width) * 4;
        bpp = 32;
        break;
    default:
        return {};
    }
    if (r.overrun())
        return {};
    const qsizetype pixelBytes = rowBytes * height;
    const qsizetype paletteOut = qsizetype(colours) * 4;
    // A 14-byte file header plus a 40-byte info header plus the palette; e.g. 16 colours give 54 +
    // 64 = 118.
    const uint32_t offset = 14 + 40 + uint32_t(paletteOut);

    QByteArray bmp;
    bmp.reserve(offset + pixelBytes);
    bmp.append("BM");
    appendLe32(bmp, offset + uint32_t(pixelBytes));
    appendLe32(bmp, 0);
    appendLe32(bmp, offset);
    appendLe32(bmp, 40);
    appendLe32(bmp, width);
    // A positive height makes BMP rows run bottom up, which is why rows are swapped below.
    appendLe32(bmp, height);
    appendLe16(bmp, 1);
    appendLe16(bmp, bpp);
    appendLe32(bmp, 0); // no compression
    appendLe32(bmp, 0);
    appendLe32(bmp, 0);
    appendLe32(bmp, 0);
    appendLe32(bmp, colours); // a short palette must be declared or readers take 256 entries
    appendLe32(bmp, 0);
    // The palette and pixels are inflated straight into the file, the
    // palette just before the pixels, and turned into BMP order in place.
    const qsizetype at = offset - paletteIn;
    // A failed inflate gives an empty result, and the entry is later dropped.
    if (!inflateZlibInto(r.rest(), bmp, at, paletteIn + pixelBytes))
        return {};
    char *file = bmp.data();

    // Palette entries R, G, B (, A) become B, G, R, A; growing from 3 bytes
    // to 4 only ever writes over entries already done.
    const char *pin = file + at;
    char *pout = file + offset - paletteOut;
    for (uint32_t i = 0; i < colours; ++i) {
        const char *e = pin + i * (alpha ? 4 : 3);
        // All four values are read before any is written, since with alpha the entries convert
        // fully in place.
        const char red = e[0], green = e[1], blue = e[2], a = alpha ? e[3] : char(0);
        char *o = pout + i * 4;
        o[0] = blue;
        o[1] = green;
        o[2] = red;
        o[3] = a;
    }

    // Rows go bottom up: swap each with its mirror, converting both.
    char *pixels = file + offset;
    auto convert = [&](char *row) {
        // Colour-mapped rows (format 3) need no change: indices mean the same in both files.
        if (format == 4) {
            // SWF packs 0RRRRRGGGGGBBBBB big-endian; BMP wants it little-endian.
            for (qsizetype i = 0; i < rowBytes; i += 2)
                std::swap(row[i], row[i + 1]);
        } else if (format == 5) {
            // SWF ARGB (or xRGB) to BMP BGRA.
            for (qsizetype i = 0; i < rowBytes; i += 4) {
                uint32_t v;
                std::memcpy(&v, row + i, 4);
                // Bytes A R G B load little-endian, swap and store back as B G R A. Without alpha,
                // the alpha byte is forced to 0xFF so the pixel is opaque.
                v = __builtin_bswap32(v);
                if (!alpha)
                    v |= 0xFF000000u;
                std::memcpy(row + i, &v, 4);
            }
        }
    };
    // spare holds one row while two rows trade places.
    std::vector<char> spare(static_cast<size_t>(rowBytes));
    // Height 4 swaps rows (0, 3) and (1, 2), then stops. bottom < height stops the loop if bottom
    // wraps below zero.
    for (uint32_t top = 0, bottom = height - 1; top <= bottom && bottom < height; ++top, --bottom) {
        char *a = pixels + qsizetype(top) * rowBytes, *b = pixels + qsizetype(bottom) * rowBytes;
        convert(a);
        // The middle row of an odd height is converted once and stays where it is.
        if (a == b)
            break;
        convert(b);
        std::memcpy(spare.data(), a, size_t(rowBytes));
        std::memcpy(a, b, size_t(rowBytes));
        std::memcpy(b, spare.data(), size_t(rowBytes));
    }
    return bmp;
}

std::vector<OutputFile> extractImages(QByteArrayView fws, const QString &base)
{
    std::vector<OutputFile> out;
    const auto header = parseHeader(fws);
    if (!header)
        return out;
    // tables holds the latest JPEG tables; pending holds a DefineBits that came before any tables.
    QByteArray tables;
    QByteArray pending;
    uint16_t pendingId = 0;
    bool hasPending = false;
    LosslessJobs lossless;

    auto writeDefineBits = [&](uint16_t id, const QByteArray &image) {
        QByteArray cut;
        if (!tables.isEmpty()) {
            // The tables are inserted just before the image's start-of-scan marker, searched from
            // offset 1. If none is found, cut stays empty and completeJpeg merges instead.
            const qsizetype k = jpeg::findPair(image, 1, 0xFF, 0xDA);
            if (k >= 0)
                cut = image.left(k) + tables + image.mid(k);
        }
        out.push_back({imageName(base, id, ".JPG"), completeJpeg(cut, tables, image)});
    };

    TagWalker walker(fws, header->tagOffset);
    while (auto tag = walker.next()) {
        ByteReader r(tag->body);
        switch (tag->code) {
        case TagCode::JPEGTables:
            // The first two and last two body bytes are dropped. A body of 4 bytes or fewer gives
            // empty tables, which release nothing pending.
            tables = tag->body.size() > 4 ? QByteArray(tag->body.data() + 2, tag->body.size() - 4) : QByteArray();
            // A DefineBits held back for want of tables is written now that they have come.
            if (hasPending && !tables.isEmpty()) {
                writeDefineBits(pendingId, pending);
                hasPending = false;
                pending.clear();
            }
            break;
        case TagCode::DefineBits: {
            const uint16_t id = r.u16();
            const QByteArrayView image = r.rest();
            if (!tables.isEmpty()) {
                writeDefineBits(id, QByteArray(image.data(), image.size()));
            } else {
                if (hasPending) // replaced before its tables came: keep it as it is
                    out.push_back({imageName(base, pendingId, ".JPG"), completeJpeg({}, {}, pending)});
                pending = QByteArray(image.data(), image.size());
                pendingId = id;
                hasPending = true;
            }
            break;
        }
        case TagCode::DefineBitsJPEG2: {
            const uint16_t id = r.u16();
            const QByteArrayView data = r.rest();
            if (jpeg::sniff(data) != jpeg::Kind::Jpeg) {
                out.push_back(nonJpeg(base, id, data));
                break;
            }
            // A second start-of-image marker after the first starts a candidate stream. It is used
            // if complete; otherwise the whole data is merged with no tables.
            const qsizetype first = jpeg::findPair(data, 0, 0xFF, 0xD8);
            const qsizetype second = first >= 0 ? jpeg::findPair(data, first + 2, 0xFF, 0xD8) : -1;
            const QByteArray cut = second >= 0 ? QByteArray(data.data() + second, data.size() - second) : QByteArray();
            out.push_back({imageName(base, id, ".JPG"), completeJpeg(cut, {}, data)});
            break;
        }
        case TagCode::DefineBitsJPEG3: {
            const uint16_t id = r.u16();
            // alphaOffset is the length of the image data; the alpha bytes after it are not read.
            // bytes() clamps an offset past the tag end.
            const uint32_t alphaOffset = r.u32();
            const QByteArrayView data = r.bytes(qsizetype(alphaOffset));
            if (jpeg::sniff(data) != jpeg::Kind::Jpeg) {
                out.push_back(nonJpeg(base, id, data));
                break;
            }
            const qsizetype first = jpeg::findPair(data, 0, 0xFF, 0xD8);
            const qsizetype s2 = first >= 0 ? jpeg::findPair(data, first + 2, 0xFF, 0xD8) : -1;
            const qsizetype q = s2 >= 0 ? jpeg::findPair(data, s2, 0xFF, 0xDA) : -1;
            QByteArray cut;
            // The cut is the segment from the second start-of-image up to the scan, then the bytes
            // from offset 2 up to 4 before that marker, then the scan onward. s2 >= 4 keeps that
            // middle length from going negative.
            if (q >= 0 && s2 >= 4) {
                cut.append(data.data() + s2, q - s2);
                cut.append(data.data() + 2, s2 - 4); // tables without their markers
                cut.append(data.data() + q, data.size() - q);
            }
            out.push_back({imageName(base, id, ".JPG"), completeJpeg(cut, {}, data)});
            break;
        }
        case TagCode::DefineBitsLossless:
        case TagCode::DefineBitsLossless2: {
            const uint16_t id = r.u16();
            // out.size() before the push is the index of the placeholder pushed next, so the job's
            // BMP lands in that entry.
            lossless.jobs.push_back({out.size(), tag->code, tag->body});
            lossless.bytes += tag->body.size();
            out.push_back({imageName(base, id, ".BMP"), {}});
            break;
        }
        default:
            break;
        }
    }
    // Tables never came (or were empty): the image still goes out as it is.
    if (hasPending)
        out.push_back({imageName(base, pendingId, ".JPG"), completeJpeg({}, {}, pending)});
    // Lossless conversion runs only after the walk, once every placeholder exists.
    lossless.run(out);
    // Damaged bitmaps give no file.
    std::vector<bool> drop(out.size());
    // Only lossless entries that came back empty are dropped; the compaction keeps the remaining
    // files in tag order.
    for (const LosslessJobs::Job &j : lossless.jobs)
        drop[j.slot] = out[j.slot].data.isEmpty();
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (!drop[i])
            out[kept++] = std::move(out[i]);
    out.resize(kept);
    return out;
}

namespace {

const char *extensionFor(uint8_t format, const char *current)
{
    // Formats 0 and 1 give .WAV and 2 gives .MP3. Any other format keeps the extension chosen
    // before it, which starts as .WAV.
    if (format == 0 || format == 1)
        return ".WAV";
    if (format == 2)
        return ".MP3";
    return current;
}

// A sound's data in a form players open, given its format byte.
// ADPCM pads its last byte: the sample count says where the sound ends.
std::vector<int16_t> decodeAdpcmCounted(QByteArrayView data, int channels, uint32_t samples)
{
    // The padded last byte can decode to extra samples, so the output is cut to samples ×
    // channels; a count of zero keeps everything.
    std::vector<int16_t> pcm = sound::decodeAdpcm(data, channels);
    const size_t want = size_t(samples) * size_t(channels);
    if (samples && pcm.size() > want)
        pcm.resize(want);
    return pcm;
}

QByteArray playableSound(const sound::FormatInfo &f, QByteArrayView data, uint32_t samples)
{
    // PCM gets a WAVE header with its bit depth, and ADPCM is decoded first. Any other format
    // comes back unchanged.
    switch (f.format) {
    case sound::PcmNative:
    case sound::PcmLittle:
        return sound::wave(data, f.rate, f.channels, f.is16Bit ? 16 : 8);
    case sound::Adpcm:
        return sound::wave(decodeAdpcmCounted(data, f.channels, samples), f.rate, f.channels);
    default:
        return QByteArray(data.data(), data.size());
    }
}

} // namespace

std::vector<OutputFile> extractSounds(QByteArrayView fws, const QString &base)
{
    std::vector<OutputFile> out;
    const auto header = parseHeader(fws);
    if (!header)
        return out;
    // The extensions carry over from tag to tag, so a sound of an unlisted format is named like
    // the last one before it.
    const char *soundExt = ".WAV";
    const char *streamExt = ".WAV";
    int streamNumber = 1;
    bool haveStreamFormat = false;
    sound::FormatInfo streamFormat;
    uint16_t blockSamples = 0;
    QByteArray stream;           // raw bytes (MP3 frames, PCM, or other formats)
    std::vector<int16_t> decoded; // ADPCM streams decode block by block

    // The stream's format picks the wrapping; with no known format, or a format other than PCM or
    // ADPCM, the raw bytes are written, e.g. as "film_StreamSound1.MP3".
    auto flushStream = [&] {
        QByteArray data;
        if (haveStreamFormat && streamFormat.format == sound::Adpcm)
            data = sound::wave(decoded, streamFormat.rate, streamFormat.channels);
        else if (haveStreamFormat && (streamFormat.format == sound::PcmNative || streamFormat.format == sound::PcmLittle))
            data = sound::wave(stream, streamFormat.rate, streamFormat.channels, streamFormat.is16Bit ? 16 : 8);
        else
            data = stream;
        out.push_back({base + QStringLiteral("_StreamSound") + QString::number(streamNumber) + QLatin1String(streamExt), data});
    };
    auto streamEmpty = [&] { return stream.isEmpty() && decoded.empty(); };

    TagWalker walker(fws, header->tagOffset);
    while (auto tag = walker.next()) {
        ByteReader r(tag->body);
        switch (tag->code) {
        case TagCode::DefineSound: {
            const uint16_t id = r.u16();
            // The tag holds the id, format byte, 32-bit sample count and data; a tag too short for
            // these gives no file.
            const uint8_t formatByte = r.u8();
            const uint32_t sampleCount = r.u32();
            const QByteArrayView data = r.rest();
            if (r.overrun())
                break;
            const sound::FormatInfo f = sound::parseFormatByte(formatByte);
            soundExt = extensionFor(f.format, soundExt);
            QByteArray file;
            if (f.format == sound::Mp3) {
                // The first 2 data bytes are dropped.
                file = QByteArray(data.data(), data.size()).mid(2); // seek samples
            } else if (f.format == sound::PcmNative || f.format == sound::PcmLittle || f.format == sound::Adpcm) {
                file = playableSound(f, data, sampleCount);
            } else {
                // Formats we cannot turn into a common file keep their header.
                file = QByteArray(tag->body.data() + 2, tag->body.size() - 2);
            }
            out.push_back({base + QStringLiteral("_SOUND") + QString::number(id) + QLatin1String(soundExt), file});
            break;
        }
        case TagCode::SoundStreamHead:
        case TagCode::SoundStreamHead2: {
            // A new head closes the previous stream; an empty one is discarded without using up a
            // number.
            if (!streamEmpty()) {
                flushStream();
                ++streamNumber;
            }
            stream.clear();
            decoded.clear();
            // The first byte is skipped; the second is the stream's format. blockSamples is the
            // sample count used to trim each ADPCM block.
            r.u8();
            const uint8_t formatByte = r.u8();
            blockSamples = r.u16();
            streamFormat = sound::parseFormatByte(formatByte);
            // A head too short for its fields leaves no format, and its blocks then take the last
            // branch below.
            haveStreamFormat = !r.overrun();
            streamExt = extensionFor(streamFormat.format, streamExt);
            break;
        }
        case TagCode::SoundStreamBlock: {
            // With no format, 0xFF is used as the format.
            const uint8_t format = haveStreamFormat ? streamFormat.format : 0xFF;
            if (format == sound::PcmNative || format == sound::PcmLittle) {
                stream.append(tag->body.data(), tag->body.size());
            } else if (format == sound::Adpcm) {
                // Each block is decoded on its own and cut to blockSamples per channel.
                const auto pcm = decodeAdpcmCounted(tag->body, streamFormat.channels, blockSamples);
                decoded.insert(decoded.end(), pcm.begin(), pcm.end());
            } else if (tag->body.size() > 4) {
                // MP3 blocks (and the rest) open with sample count and seek.
                stream.append(tag->body.data() + 4, tag->body.size() - 4);
            }
            break;
        }
        default:
            break;
        }
    }
    if (!streamEmpty())
        flushStream();
    return out;
}

Unpacked unpackCompressed(QByteArrayView file)
{
    Unpacked u;
    if (signatureOf(file) != "CWS") {
        u.status = UnpackStatus::NotCompressed;
        return u;
    }
    // Byte 3 is the version; a version below 5, or a file shorter than the 8-byte header, gives
    // OldVersion.
    if (file.size() < 8 || static_cast<uint8_t>(file[3]) < 5) {
        u.status = UnpackStatus::OldVersion;
        return u;
    }
    ByteReader r(file);
    r.skip(4);
    // The length field is the size of the whole uncompressed file, header included, so a value
    // below 8 cannot be right.
    const uint32_t length = r.u32();
    if (length < 8) {
        u.status = UnpackStatus::Damaged;
        return u;
    }
    // The header is rebuilt as "FWS" plus the original version and length bytes and handed to
    // inflateZlib with the body size length − 8. The result is compared against the full length,
    // header included.
    QByteArray head("FWS");
    head.append(file.data() + 3, 5);
    InflateResult body = inflateZlib(sub(file, 8), qsizetype(length) - 8, head);
    // Output shorter or longer than the declared length counts as damaged.
    if (body.data.size() != qsizetype(length)) {
        u.status = UnpackStatus::Damaged;
        return u;
    }
    u.data = std::move(body.data);
    u.status = UnpackStatus::Ok;
    return u;
}

} // namespace orv::swf
