/*
 * Turns a file's bytes into a Movie: a picture file becomes a one-frame movie that shows it, and a
 * movie file is uncompressed, its header read, and its tags walked. Definition tags at the top
 * level go to define(), which decodes shapes, bitmaps, fonts, texts, buttons, video streams and
 * sounds into the characters map. Per-frame tags are kept as views into data_ inside each
 * timeline's frames, so data_ must stay unchanged after parsing. Sprites parse their own bodies
 * through the same parseTags into their own timeline. localFile separately resolves a script's
 * local address against the movie's folder.
 */
#include "flash/movie.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/text.h"
#include "swf/inflate.h"
#include "swf/jpeg.h"

#include <QBuffer>
#include <QImageReader>

namespace orv::flash {

using namespace swf;

// Lowers only ASCII capitals, so "Intro" and "INTRO" give the same key while non-ASCII letters
// stay as written; labels are matched regardless of ASCII case through this key.
QString labelKey(const QString &label)
{
    QString k = label;
    for (QChar &c : k)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return k;
}

QString Movie::decodeString(const QByteArray &bytes) const
{
    // Movies before version 6 store text in the author's code page; ours is GBK.
    return header.version >= 6 ? QString::fromUtf8(bytes) : orv::text::decode(bytes);
}

namespace {

// Decodes any format Qt's image readers know; a null image on failure. Auto-transform is off, so
// orientation metadata in the file is not applied. Successful results come back as premultiplied
// ARGB32.
QImage decodePicture(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull())
        return img;
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeJpeg(QByteArrayView tables, QByteArrayView data)
{
    // Pictures that are not JPEG (other formats a bitmap tag may carry) skip the table handling
    // and go straight to Qt.
    if (jpeg::sniff(data) != jpeg::Kind::Jpeg)
        return decodePicture(QByteArray(data.data(), data.size()));
    // A JPEG with no shared tables that is complete on its own is tried as it stands first; if Qt
    // can't decode it, the merged form of tables and data is tried instead.
    if (tables.isEmpty() && jpeg::isComplete(data)) {
        QImage img = decodePicture(QByteArray(data.data(), data.size()));
        if (!img.isNull())
            return img;
    }
    return decodePicture(jpeg::merge(tables, data));
}

void applyAlpha(QImage &img, QByteArrayView zlibAlpha)
{
    if (img.isNull())
        return;
    // The alpha plane holds one byte per pixel, so the inflated data must reach width times height
    // bytes; if it is shorter the picture stays opaque.
    const qsizetype n = qsizetype(img.width()) * img.height();
    const InflateResult a = inflateZlib(zlibAlpha, n);
    if (a.data.size() < n)
        return;
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uchar *alpha = reinterpret_cast<const uchar *>(a.data.constData());
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int al = alpha[qsizetype(y) * img.width() + x];
            const QRgb p = line[x];
            // Each colour channel is scaled by the alpha byte to keep the picture premultiplied,
            // e.g. red 200 with alpha 128 becomes 200 * 128 / 255 = 100.
            line[x] = qRgba(qRed(p) * al / 255, qGreen(p) * al / 255, qBlue(p) * al / 255, al);
        }
    }
}

QImage decodeLossless(ByteReader &r, bool alpha)
{
    const uint8_t format = r.u8();
    const int w = r.u16(), h = r.u16();
    // A failed read of the header or a zero width or height gives a null image, which define()
    // then drops.
    if (r.overrun() || w == 0 || h == 0)
        return {};
    int colours = 0;
    qsizetype stride = 0;
    // Format 3 is palette indices, one byte per pixel with rows padded to 4 bytes (width 5 gives
    // stride 8). Format 4 is two bytes per pixel with rows padded to an even pixel count (width 3
    // gives 8 bytes). Format 5 is four bytes per pixel.
    if (format == 3) {
        colours = r.u8() + 1;
        stride = (w + 3) / 4 * 4;
    } else if (format == 4) {
        stride = qsizetype((w + 1) / 2 * 2) * 2;
    } else if (format == 5) {
        stride = qsizetype(w) * 4;
    } else {
        return {};
    }
    const qsizetype paletteBytes = qsizetype(colours) * (alpha ? 4 : 3);
    // The palette comes first in the inflated data, then the rows; inflation is limited to exactly
    // this many bytes, and less than that means a damaged file and a null image.
    const qsizetype need = paletteBytes + stride * h;
    const InflateResult in = inflateZlib(r.rest(), need);
    if (in.data.size() < need)
        return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    const uchar *d = reinterpret_cast<const uchar *>(in.data.constData());
    // Indices past the colour table (damaged files) show nothing.
    std::vector<QRgb> palette(256, 0);
    for (int i = 0; i < colours; ++i) {
        const uchar *e = d + i * (alpha ? 4 : 3);
        palette[size_t(i)] = qRgba(e[0], e[1], e[2], alpha ? e[3] : 255);
    }
    d += paletteBytes;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const uchar *row = d + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (format == 3) {
                line[x] = palette[row[x]];
            } else if (format == 4) {
                // A big-endian 15-bit colour, 5 bits per channel; each channel is widened to 8
                // bits by repeating its top bits, so 31 becomes 248 | 7 = 255 and 0 stays 0.
                const int v = (row[2 * x] << 8) | row[2 * x + 1];
                const int rr = (v >> 10) & 31, gg = (v >> 5) & 31, bb = v & 31;
                line[x] = qRgb(rr << 3 | rr >> 2, gg << 3 | gg >> 2, bb << 3 | bb >> 2);
            } else {
                const uchar *p = row + 4 * x;
                // Pixels are stored alpha first; without the alpha variant that first byte is
                // ignored and the pixel is opaque.
                line[x] = qRgba(p[1], p[2], p[3], alpha ? p[0] : 255);
            }
        }
    }
    return img;
}

QByteArray cstring(ByteReader &r)
{
    return r.cstring();
}

// A picture file as a one-frame movie showing it.
std::shared_ptr<Movie> pictureMovie(const QByteArray &file, QString *error)
{
    // Anything without a movie signature lands here, so a file that is neither a movie nor a
    // readable picture fails with that message.
    const QImage img = decodePicture(file);
    if (img.isNull()) {
        if (error)
            *error = QStringLiteral("not a movie or picture");
        return nullptr;
    }
    auto m = std::make_shared<Movie>();
    m->header.signature = "FWS";
    m->header.version = 8;
    // Movie coordinates are in twips, 20 per pixel, so a 100 x 50 picture makes a 2000 x 1000
    // stage.
    m->header.frame = {0, img.width() * 20, 0, img.height() * 20};
    m->header.frameRate = 12;
    m->header.frameCount = 1;
    auto bmp = std::make_unique<BitmapChar>();
    bmp->id = 1;
    bmp->image = img;
    auto shape = std::make_unique<ShapeChar>();
    shape->id = 2;
    shape->data.bounds = QRectF(0, 0, img.width() * 20, img.height() * 20);
    StyleGroup g;
    FillStyle f;
    f.type = FillStyle::BitmapClip;
    f.bitmapId = 1;
    // Scales the bitmap's pixel grid up by 20 so one picture pixel covers one pixel's worth of
    // twips.
    f.matrix = QTransform::fromScale(20, 20);
    g.fills.push_back(f);
    shape->data.groups.push_back(g);
    const QPointF c[4] = {{0, 0}, {img.width() * 20.0, 0}, {img.width() * 20.0, img.height() * 20.0}, {0, img.height() * 20.0}};
    for (int i = 0; i < 4; ++i) {
        Edge e;
        // fill1 = 1 names the first fill style of the group, the bitmap fill, for the inside of
        // each edge.
        e.fill1 = 1;
        e.p0 = c[i];
        e.p1 = c[(i + 1) % 4];
        // With the control point at the midpoint, each quadratic edge is a straight side of the
        // rectangle.
        e.c = (e.p0 + e.p1) / 2;
        shape->data.edges.push_back(e);
    }
    shape->built = buildShape(shape->data);
    m->characters[1] = std::move(bmp);
    m->characters[2] = std::move(shape);
    // A PlaceObject of character 2 at depth 1, made as the tag would be.
    static const char place[] = {2, 0, 1, 0, 0};
    Frame fr;
    fr.tags.push_back({TagCode::PlaceObject, QByteArrayView(place, 5)});
    m->root.frames.push_back(fr);
    return m;
}

} // namespace

std::shared_ptr<Movie> Movie::load(const QByteArray &file, QString *error)
{
    // A file without a movie signature is tried as a picture rather than rejected.
    if (!isMovieSignature(signatureOf(file)))
        return pictureMovie(file, error);
    Uncompressed u = uncompress(file);
    const auto h = parseHeader(u.data);
    if (!h) {
        if (error)
            *error = QStringLiteral("damaged movie header");
        return nullptr;
    }
    auto m = std::make_shared<Movie>();
    m->header = *h;
    // The header keeps the signature as stored, so callers can tell a
    // compressed movie from a plain one.
    m->header.signature = signatureOf(file);
    // complete starts from what uncompress reports and may be cleared below when the data is
    // shorter than the header's length.
    m->complete = u.complete;
    m->data_ = std::move(u.data);
    // The player reads no further than the header's length says, and a
    // file that ends sooner has only loaded so far.
    if (h->fileLength >= uint32_t(h->tagOffset) && m->data_.size() > qsizetype(h->fileLength))
        m->data_.truncate(qsizetype(h->fileLength));
    else if (m->data_.size() < qsizetype(h->fileLength))
        m->complete = false;
    m->parseTags(h->tagOffset, m->data_.size(), m->root, true, 0);
    return m;
}

void Movie::parseTags(qsizetype offset, qsizetype end, Timeline &tl, bool topLevel, int depth)
{
    // The walker sees data_ only up to end, so a sprite's walk cannot run past its own tag body.
    TagWalker walker(QByteArrayView(data_).first(end), offset);
    Frame current;
    while (auto tag = walker.next()) {
        switch (tag->code) {
        case TagCode::End:
            break;
        case TagCode::ShowFrame:
            // Per-frame tags gathered since the last ShowFrame become one frame.
            tl.frames.push_back(std::move(current));
            current = Frame();
            break;
        case TagCode::FrameLabel: {
            ByteReader r(tag->body);
            const QString written = decodeString(cstring(r));
            const QString name = labelKey(written);
            // Labels point at the frame being built, the current count of finished frames; the
            // first use of a key wins and later duplicates are ignored.
            if (!tl.labels.contains(name))
                tl.labels.insert(name, int(tl.frames.size()));
            // frameLabels keeps the spelling as written, at most 65536 entries, and gets nothing
            // more once scene data has supplied the labels.
            if (!tl.labelsFromScenes && tl.frameLabels.size() < 65536)
                tl.frameLabels.emplace_back(int(tl.frames.size()), written);
            break;
        }
        case TagCode::DefineSceneAndFrameLabelData:
            if (topLevel) {
                ByteReader r(tag->body);
                // Reads a variable-length number: 7 bits per byte, low bits first, while the top
                // bit is set, at most 5 bytes; bytes 0x96 0x01 give 0x16 + (1 << 7) = 150.
                auto u30 = [&r] {
                    uint32_t v = 0;
                    for (int i = 0; i < 5; ++i) {
                        const uint8_t b = r.u8();
                        v |= uint32_t(b & 0x7F) << (7 * i);
                        if (!(b & 0x80))
                            break;
                    }
                    return v;
                };
                const uint32_t n = u30();
                // Counts are capped at 65536 and frame numbers at 1 << 24, so damaged counts
                // cannot make huge lists or frame indices.
                for (uint32_t i = 0; i < n && i < 65536 && !r.overrun(); ++i) {
                    const uint32_t at = u30();
                    const QString name = QString::fromUtf8(cstring(r));
                    if (!r.overrun())
                        tl.scenes.emplace_back(int(std::min<uint32_t>(at, 1u << 24)), name);
                }
                // Its labels are the ones scripts see, over the frames' own.
                const uint32_t m = u30();
                // Labels from frames already read are dropped from frameLabels, and
                // labelsFromScenes stops later FrameLabel tags from adding to it; their keys still
                // reach labels if new.
                tl.frameLabels.clear();
                tl.labelsFromScenes = true;
                for (uint32_t i = 0; i < m && i < 65536 && !r.overrun(); ++i) {
                    const uint32_t at = u30();
                    const QString name = QString::fromUtf8(cstring(r));
                    if (r.overrun())
                        continue;
                    tl.frameLabels.emplace_back(int(std::min<uint32_t>(at, 1u << 24)), name);
                    if (!tl.labels.contains(labelKey(name)))
                        tl.labels.insert(labelKey(name), int(at));
                }
            }
            break;
        // These tags act when their frame plays, so they are stored as views into data_ on the
        // frame being built.
        case TagCode::PlaceObject:
        case TagCode::PlaceObject2:
        case TagCode::PlaceObject3:
        case TagCode::RemoveObject:
        case TagCode::RemoveObject2:
        case TagCode::DoAction:
        case TagCode::StartSound:
        case TagCode::StartSound2:
        case TagCode::SoundStreamBlock:
            current.tags.push_back({tag->code, tag->body});
            break;
        case TagCode::SetBackgroundColor:
            if (topLevel) {
                ByteReader r(tag->body);
                background = readRgb(r);
            }
            break;
        case TagCode::SoundStreamHead:
        case TagCode::SoundStreamHead2:
            if (topLevel) {
                ByteReader r(tag->body);
                // The first byte is skipped; the second gives the stream's format, and the stream
                // counts as present only if the whole header was read.
                r.u8();
                streamFormat = sound::parseFormatByte(r.u8());
                streamBlockSamples = r.u16();
                hasStreamSound = !r.overrun();
            }
            break;
        case TagCode::DoInitAction:
            if (topLevel) {
                ByteReader r(tag->body);
                const uint16_t id = r.u16();
                // Init actions are both listed with their character id and kept in the frame where
                // they stand.
                initActions.push_back({id, r.rest()});
                current.tags.push_back({tag->code, tag->body});
            }
            break;
        case TagCode::VideoFrame: {
            // Frames belong to their stream, wherever the tag stands.
            ByteReader r(tag->body);
            // The frame is filed under its stream only if that stream was defined earlier and
            // really is a video character; otherwise it is dropped.
            const uint16_t id = r.u16();
            const int number = r.u16();
            auto it = characters.find(id);
            if (!r.overrun() && it != characters.end() && it->second->kind == CharKind::Video)
                static_cast<VideoChar *>(it->second.get())->frames[number] = r.rest();
            break;
        }
        case TagCode::DoABC:
        case TagCode::DoABC1:
            if (topLevel) {
                ByteReader r(tag->body);
                // DoABC carries flags and a name before the code, which are skipped; DoABC1 starts
                // with the code directly.
                if (tag->code == TagCode::DoABC) {
                    r.u32();
                    cstring(r);
                }
                if (!r.overrun())
                    abcBlocks.push_back(r.rest());
            }
            break;
        case TagCode::SymbolClass:
            if (topLevel) {
                ByteReader r(tag->body);
                const int n = r.u16();
                for (int i = 0; i < n && !r.overrun(); ++i) {
                    const uint16_t id = r.u16();
                    const QString name = QString::fromUtf8(cstring(r));
                    if (!r.overrun())
                        symbolClasses.push_back({id, name});
                }
            }
            break;
        case TagCode::FileAttributes:
            if (topLevel && !tag->body.isEmpty()) {
                // The flag bits of the first attribute byte set which script engine the movie
                // targets and whether it may use the network.
                isAvm2 = (uint8_t(tag->body[0]) & 0x08) != 0;
                useNetwork = (uint8_t(tag->body[0]) & 0x01) != 0;
            }
            break;
        case TagCode::DefineSprite:
            if (topLevel && depth < 8) {
                ByteReader r(tag->body);
                auto s = std::make_unique<SpriteChar>();
                // The header is a 16-bit id and a 16-bit declared frame count, hence the 4 bytes
                // skipped before the sprite's own tags.
                s->id = r.u16();
                // The ShowFrame tags decide how it plays; scripts see the count.
                s->timeline.declaredFrames = r.u16();
                // Start and stop are offsets into data_, computed from where the tag body lies
                // inside it.
                const qsizetype start = (tag->body.data() - data_.constData()) + 4;
                const qsizetype stop = (tag->body.data() - data_.constData()) + tag->body.size();
                if (start <= stop)
                    parseTags(start, stop, s->timeline, false, depth + 1);
                characters[s->id] = std::move(s);
            }
            break;
        default:
            if (topLevel)
                define(*tag);
            break;
        }
        // The switch's break only leaves the switch; this ends the walk at the End tag.
        if (tag->code == TagCode::End)
            break;
    }
    // Tags after the last ShowFrame still make a frame.
    if (!current.tags.empty() || tl.frames.empty())
        tl.frames.push_back(std::move(current));
}

void Movie::define(const swf::Tag &tag)
{
    ByteReader r(tag.body);
    switch (tag.code) {
    case TagCode::DefineShape:
    case TagCode::DefineShape2:
    case TagCode::DefineShape3:
    case TagCode::DefineShape4: {
        auto s = std::make_unique<ShapeChar>();
        s->id = r.u16();
        // The shape tag's version, 1 to 4, tells parseShape which fields the records carry.
        const int v = tag.code == TagCode::DefineShape ? 1 : tag.code == TagCode::DefineShape2 ? 2 : tag.code == TagCode::DefineShape3 ? 3 : 4;
        s->data = parseShape(r, v);
        s->built = buildShape(s->data);
        characters[s->id] = std::move(s);
        break;
    }
    case TagCode::DefineMorphShape:
    case TagCode::DefineMorphShape2: {
        auto s = std::make_unique<MorphChar>();
        s->id = r.u16();
        s->data = parseMorph(r, tag.code == TagCode::DefineMorphShape ? 1 : 2);
        characters[s->id] = std::move(s);
        break;
    }
    case TagCode::JPEGTables:
        // Kept for later DefineBits tags, which use the last tables seen before them.
        jpegTables_ = QByteArray(tag.body.data(), tag.body.size());
        break;
    case TagCode::DefineBits:
    case TagCode::DefineBitsJPEG2:
    case TagCode::DefineBitsJPEG3:
    case TagCode::DefineBitsJPEG4: {
        auto b = std::make_unique<BitmapChar>();
        b->id = r.u16();
        if (tag.code == TagCode::DefineBits) {
            b->image = decodeJpeg(jpegTables_, r.rest());
        } else if (tag.code == TagCode::DefineBitsJPEG2) {
            b->image = decodeJpeg({}, r.rest());
        } else {
            // The offset gives the length of the picture data; the zlib-compressed alpha plane
            // follows it.
            const uint32_t alphaOffset = r.u32();
            if (tag.code == TagCode::DefineBitsJPEG4)
                r.u16(); // deblocking
            const QByteArrayView data = r.bytes(alphaOffset);
            b->image = decodeJpeg({}, data);
            // Only JPEG data takes the separate alpha plane.
            if (jpeg::sniff(data) == jpeg::Kind::Jpeg)
                applyAlpha(b->image, r.rest());
        }
        // A bitmap that fails to decode is left out, so its id stays undefined.
        if (!b->image.isNull())
            characters[b->id] = std::move(b);
        break;
    }
    case TagCode::DefineBitsLossless:
    case TagCode::DefineBitsLossless2: {
        auto b = std::make_unique<BitmapChar>();
        b->id = r.u16();
        b->image = decodeLossless(r, tag.code == TagCode::DefineBitsLossless2);
        if (!b->image.isNull())
            characters[b->id] = std::move(b);
        break;
    }
    case TagCode::DefineFont: {
        auto f = std::make_unique<FontChar>();
        f->id = r.u16();
        const qsizetype base = r.pos();
        const int first = r.u16();
        // The offset table holds one 16-bit entry per glyph before the first glyph, so the first
        // offset divided by 2 is the glyph count; a first offset of 12 means 6 glyphs.
        const int n = first / 2;
        std::vector<int> offsets{first};
        for (int i = 1; i < n && !r.overrun(); ++i)
            offsets.push_back(r.u16());
        for (int i = 0; i < n && !r.overrun(); ++i) {
            ByteReader g(r.data());
            // Glyph offsets count from the start of the offset table, not from the tag's start.
            g.seek(base + offsets[size_t(i)]);
            f->glyphs.push_back({parseGlyph(g), 0, uint16_t(i)});
        }
        characters[f->id] = std::move(f);
        break;
    }
    case TagCode::DefineFontInfo:
    case TagCode::DefineFontInfo2: {
        const uint16_t id = r.u16();
        auto it = characters.find(id);
        if (it == characters.end() || it->second->kind != CharKind::Font)
            break;
        auto *f = static_cast<FontChar *>(it->second.get());
        const int len = r.u8();
        f->name = decodeString(r.bytes(len).toByteArray());
        const uint8_t flags = r.u8();
        f->italic = flags & 4;
        f->bold = flags & 2;
        const bool wide = flags & 1;
        if (tag.code == TagCode::DefineFontInfo2)
            r.u8(); // language
        // Codes are read in glyph order and the glyph's index is stored under each code; the font
        // must already be defined, or the tag is ignored.
        for (auto &g : f->glyphs) {
            g.code = wide ? r.u16() : r.u8();
            f->glyphForCode.insert(g.code, int(&g - f->glyphs.data()));
        }
        break;
    }
    case TagCode::DefineFont2:
    case TagCode::DefineFont3: {
        auto f = std::make_unique<FontChar>();
        f->id = r.u16();
        if (tag.code == TagCode::DefineFont3)
            f->unitsPerEm = 20480;
        const uint8_t flags = r.u8();
        f->hasLayout = flags & 0x80;
        const bool wideOffsets = flags & 0x08;
        const bool wideCodes = flags & 0x04;
        f->italic = flags & 0x02;
        f->bold = flags & 0x01;
        r.u8(); // language
        const int len = r.u8();
        // NUL characters are removed from the name.
        f->name = decodeString(r.bytes(len).toByteArray()).remove(QChar(0));
        const int n = r.u16();
        const qsizetype base = r.pos();
        std::vector<uint32_t> offsets;
        for (int i = 0; i < n && !r.overrun(); ++i)
            offsets.push_back(wideOffsets ? r.u32() : r.u16());
        // With no glyphs there is no code offset field, so the offset becomes the current position
        // and the seek below stays where it is.
        const uint32_t codeOffset = n ? (wideOffsets ? r.u32() : r.u16()) : uint32_t(r.pos() - base);
        for (int i = 0; i < n && !r.overrun(); ++i) {
            ByteReader g(r.data());
            g.seek(base + offsets[size_t(i)]);
            f->glyphs.push_back({parseGlyph(g), 0, 0});
        }
        // The code table is located through its own offset, not read right after the glyph shapes.
        r.seek(base + codeOffset);
        for (int i = 0; i < int(f->glyphs.size()); ++i) {
            f->glyphs[size_t(i)].code = wideCodes ? r.u16() : r.u8();
            f->glyphForCode.insert(f->glyphs[size_t(i)].code, i);
        }
        // The layout block gives ascent, descent, leading and one advance per glyph, in that
        // order.
        if (f->hasLayout) {
            f->ascent = r.u16();
            f->descent = r.u16();
            f->leading = r.s16();
            for (auto &g : f->glyphs)
                g.advance = r.s16();
        }
        characters[f->id] = std::move(f);
        break;
    }
    case TagCode::DefineText:
    case TagCode::DefineText2: {
        auto t = std::make_unique<TextChar>();
        t->id = r.u16();
        const swf::Rect b = readRect(r);
        t->bounds = QRectF(b.xMin, b.yMin, b.width(), b.height());
        t->matrix = readMatrix(r);
        const int glyphBits = r.u8(), advanceBits = r.u8();
        TextRecord state;
        while (!r.overrun()) {
            const uint8_t flags = r.u8();
            if (flags == 0)
                break;
            // The fields come in a fixed order: font id, colour, x, y, then height, which is
            // present whenever a font id is.
            if (flags & 8)
                state.fontId = r.u16();
            if (flags & 4)
                state.color = tag.code == TagCode::DefineText2 ? readRgba(r) : readRgb(r);
            if (flags & 1)
                state.x = r.s16();
            if (flags & 2)
                state.y = r.s16();
            if (flags & 8)
                state.height = r.u16();
            const int count = r.u8();
            // Each record starts from the carried state with its own glyph list; state.x advances
            // by each glyph, so a later record without an x continues after this one.
            TextRecord rec = state;
            rec.glyphs.clear();
            BitReader bits(r);
            for (int i = 0; i < count && !r.overrun(); ++i) {
                const int idx = int(bits.ub(glyphBits));
                const double adv = bits.sb(advanceBits);
                rec.glyphs.push_back({idx, adv});
                state.x += adv;
            }
            t->records.push_back(std::move(rec));
        }
        characters[t->id] = std::move(t);
        break;
    }
    case TagCode::DefineEditText: {
        auto t = std::make_unique<EditTextChar>();
        t->id = r.u16();
        const swf::Rect b = readRect(r);
        t->bounds = QRectF(b.xMin, b.yMin, b.width(), b.height());
        // The two flag bytes decide which optional fields follow, and those fields must be read in
        // this order to stay aligned.
        const uint8_t f1 = r.u8(), f2 = r.u8();
        const bool hasText = f1 & 0x80;
        t->wordWrap = f1 & 0x40;
        t->multiline = f1 & 0x20;
        t->password = f1 & 0x10;
        t->readOnly = f1 & 0x08;
        const bool hasColor = f1 & 0x04, hasMax = f1 & 0x02, hasFont = f1 & 0x01;
        const bool hasFontClass = f2 & 0x80;
        t->autoSize = f2 & 0x40;
        const bool hasLayout = f2 & 0x20;
        t->noSelect = f2 & 0x10;
        t->border = f2 & 0x08;
        t->html = f2 & 0x02;
        t->useOutlines = f2 & 0x01;
        if (hasFont)
            t->fontId = r.u16();
        // A font class name is read and discarded; the height that follows is still taken.
        if (hasFontClass)
            r.cstring();
        if (hasFont || hasFontClass)
            t->height = r.u16();
        if (hasColor)
            t->color = readRgba(r);
        if (hasMax)
            r.u16();
        if (hasLayout) {
            t->align = r.u8();
            t->leftMargin = r.u16();
            t->rightMargin = r.u16();
            t->indent = r.u16();
            t->leading = r.s16();
        }
        t->variable = decodeString(r.cstring());
        if (hasText)
            t->text = decodeString(r.cstring());
        characters[t->id] = std::move(t);
        break;
    }
    case TagCode::DefineButton:
    case TagCode::DefineButton2: {
        auto btn = std::make_unique<ButtonChar>();
        btn->id = r.u16();
        const bool two = tag.code == TagCode::DefineButton2;
        qsizetype actionsAt = -1;
        if (two) {
            btn->trackAsMenu = r.u8() & 1;
            // The action offset counts from the position of the offset field itself, so an offset
            // of 20 read at position 3 puts the actions at 23; an offset of 0 means no actions.
            const qsizetype here = r.pos();
            const uint16_t off = r.u16();
            if (off)
                actionsAt = here + off;
        }
        while (!r.overrun()) {
            const uint8_t flags = r.u8();
            if (flags == 0)
                break;
            ButtonRecord rec;
            rec.states = flags & 0x0F;
            rec.charId = r.u16();
            rec.depth = r.u16();
            rec.matrix = readMatrix(r);
            if (two) {
                rec.cxform = readCxform(r, true);
                // Filters and the following byte are read only to step past them.
                if (flags & 0x10)
                    readFilters(r); // buttons draw their states without filters
                if (flags & 0x20)
                    r.u8();
            }
            btn->records.push_back(rec);
        }
        if (!two) {
            // The first button kind has one action block covering the rest of the tag, under
            // condition 0x0008.
            btn->actions.push_back({0x0008, 0, r.rest()});
        } else if (actionsAt >= 0) {
            r.seek(actionsAt);
            while (!r.overrun() && !r.atEnd()) {
                const qsizetype start = r.pos();
                // Each block's size includes its 4-byte header, hence size - 4 bytes of actions; a
                // size of 0 marks the last block, which takes the rest.
                const uint16_t size = r.u16();
                const uint16_t cond = r.u16();
                ButtonAction a;
                a.conditions = cond & 0x01FF;
                // The low 9 bits are conditions and the top 7 a key code; 0x0408 gives key 2 and
                // conditions 0x008.
                a.keyCode = uint8_t(cond >> 9);
                if (size == 0) {
                    a.actions = r.rest();
                    btn->actions.push_back(a);
                    break;
                }
                a.actions = r.bytes(qsizetype(size) - 4);
                btn->actions.push_back(a);
                r.seek(start + size);
            }
        }
        characters[btn->id] = std::move(btn);
        break;
    }
    case TagCode::DefineVideoStream: {
        auto v = std::make_unique<VideoChar>();
        v->id = r.u16();
        v->frameCount = r.u16();
        v->width = r.u16();
        v->height = r.u16();
        const uint8_t flags = r.u8();
        // Bit 0 of the flags is smoothing and bits 1 to 3 are deblocking.
        v->deblocking = (flags >> 1) & 7;
        v->smoothing = flags & 1;
        v->codec = r.u8();
        if (!r.overrun())
            characters[v->id] = std::move(v);
        break;
    }
    case TagCode::DefineSound: {
        auto s = std::make_unique<SoundChar>();
        s->id = r.u16();
        s->format = sound::parseFormatByte(r.u8());
        s->samples = r.u32();
        s->data = r.rest();
        // A sound whose header ran past the tag's end is dropped.
        if (!r.overrun())
            characters[s->id] = std::move(s);
        break;
    }
    case TagCode::ExportAssets: {
        const int n = r.u16();
        for (int i = 0; i < n && !r.overrun(); ++i) {
            const uint16_t id = r.u16();
            const QString name = decodeString(r.cstring());
            // Names are kept in lower case for case-insensitive lookup and, separately, as
            // written.
            exports.insert(name.toLower(), id);
            exportNames.insert(name, id);
        }
        break;
    }
    default:
        break;
    }
}

// The file a local address names, only inside the movie's folder; an
// empty string and the reason when it is refused.
QString Movie::localFile(const QString &folder, const QString &url, QString *refused)
{
    QString path = url.trimmed();
    // Backslashes become slashes and any query is cut before the address is parsed.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    const QUrl u(path);
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        path = u.toLocalFile();
    } else if (scheme.size() > 1) {
        *refused = QStringLiteral("only local files beside the movie are loaded");
        return {};
    } else {
        // Plain paths may be percent-encoded, so "a%20b.swf" becomes "a b.swf".
        path = QUrl::fromPercentEncoding(path.toUtf8());
    }
    if (folder.isEmpty()) {
        *refused = QStringLiteral("the movie has no folder to load from");
        return {};
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo target(QDir(folder), path);
    const QString canonical = target.canonicalFilePath();
    // When the folder or the file doesn't exist, canonical paths are empty, and the check falls
    // back to comparing cleaned absolute paths.
    if (root.isEmpty() || canonical.isEmpty()) {
        const QString clean = QDir::cleanPath(target.absoluteFilePath());
        // The trailing slash keeps a sibling folder such as "/movies2" from passing as inside
        // "/movies".
        if (!clean.startsWith(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/'))) {
            *refused = QStringLiteral("the file lies outside the movie's folder");
            return {};
        }
        return clean;
    }
    // Canonical paths resolve links and "..", so a link pointing out of the folder is refused too.
    if (!canonical.startsWith(root + QLatin1Char('/'))) {
        *refused = QStringLiteral("the file lies outside the movie's folder");
        return {};
    }
    return canonical;
}

} // namespace orv::flash
