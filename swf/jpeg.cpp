#include "swf/jpeg.h"

namespace orv::swf::jpeg {

namespace {
uint8_t at(QByteArrayView d, qsizetype i)
{
    return static_cast<uint8_t>(d[i]);
}

bool isStandalone(uint8_t m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD9);
}

bool isFrame(uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments before the first scan. Calls seg(marker, begin,
// end) for each well-formed segment; returns the offset of the SOS marker,
// or -1 when the data ends or breaks first.
template <typename F>
qsizetype walkHeader(QByteArrayView d, F &&seg)
{
    qsizetype i = 0;
    while (i + 1 < d.size()) {
        if (at(d, i) != 0xFF) {
            ++i; // junk between segments
            continue;
        }
        const uint8_t m = at(d, i + 1);
        if (m == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (m == 0xDA)
            return i;
        if (isStandalone(m) || m == 0x00) {
            seg(m, i, i + 2);
            i += 2;
            continue;
        }
        if (i + 3 >= d.size())
            return -1;
        const qsizetype len = (qsizetype(at(d, i + 2)) << 8) | at(d, i + 3);
        if (len < 2 || i + 2 + len > d.size())
            return -1;
        seg(m, i, i + 2 + len);
        i += 2 + len;
    }
    return -1;
}
} // namespace

Kind sniff(QByteArrayView data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    if (data.startsWith("GIF89a") || data.startsWith("GIF87a"))
        return Kind::Gif;
    return Kind::Jpeg;
}

qsizetype findPair(QByteArrayView data, qsizetype from, uint8_t a, uint8_t b)
{
    for (qsizetype i = from < 0 ? 0 : from; i + 1 < data.size(); ++i)
        if (at(data, i) == a && at(data, i + 1) == b)
            return i;
    return -1;
}

bool isComplete(QByteArrayView d)
{
    if (d.size() < 4 || at(d, 0) != 0xFF || at(d, 1) != 0xD8)
        return false;
    bool frame = false, dqt = false, dht = false, arithmetic = false, broken = false;
    bool first = true;
    const qsizetype sos = walkHeader(d, [&](uint8_t m, qsizetype, qsizetype) {
        if (first) {
            first = false;
            return; // the opening SOI
        }
        if (m == 0xD8 || m == 0xD9)
            broken = true; // a second image start, or an end before any scan
        if (isFrame(m)) {
            frame = true;
            arithmetic = arithmetic || (m >= 0xC9 && m != 0xCC);
        }
        dqt = dqt || m == 0xDB;
        dht = dht || m == 0xC4;
    });
    return sos > 0 && !broken && frame && dqt && (dht || arithmetic);
}

QByteArray merge(QByteArrayView tables, QByteArrayView image)
{
    QByteArray out("\xFF\xD8", 2);
    auto copySegments = [&out](QByteArrayView d) {
        return walkHeader(d, [&](uint8_t m, qsizetype b, qsizetype e) {
            if (m != 0xD8 && m != 0xD9 && m != 0x00 && !(m >= 0xD0 && m <= 0xD7))
                out.append(d.data() + b, e - b);
        });
    };
    copySegments(tables);
    const qsizetype sos = copySegments(image);
    if (sos >= 0) {
        // Everything from the first scan up to the end of image (later
        // scans and their tables included).
        qsizetype end = image.size();
        qsizetype start = sos + 2;
        if (sos + 3 < image.size())
            start += (qsizetype(at(image, sos + 2)) << 8) | at(image, sos + 3);
        for (qsizetype i = start; i + 1 < image.size(); ++i) {
            if (at(image, i) == 0xFF && at(image, i + 1) == 0xD9) {
                end = i;
                break;
            }
            if (at(image, i) == 0xFF && at(image, i + 1) != 0x00 && !(at(image, i + 1) >= 0xD0 && at(image, i + 1) <= 0xD7)
                && at(image, i + 1) != 0xFF && i + 3 < image.size()) {
                // A segment between scans: step over it so its bytes are not
                // mistaken for markers.
                const qsizetype len = (qsizetype(at(image, i + 2)) << 8) | at(image, i + 3);
                if (len >= 2)
                    i += 1 + len;
            }
        }
        out.append(image.data() + sos, end - sos);
    }
    out.append("\xFF\xD9", 2);
    return out;
}

} // namespace orv::swf::jpeg
