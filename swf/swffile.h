#pragma once
// The SWF container: header, decompression and the tag stream.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace orv::swf {

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    int32_t width() const { return xMax - xMin; }
    int32_t height() const { return yMax - yMin; }
};

struct Header {
    QByteArray signature; // "FWS", "CWS" or "ZWS"
    uint8_t version = 0;
    uint32_t fileLength = 0; // uncompressed length, header included
    Rect frame;
    double frameRate = 0;   // frames per second (8.8 fixed)
    uint16_t frameCount = 0;
    qsizetype tagOffset = 0; // where the first tag starts (uncompressed form)
};

// The first three bytes, when there are three.
QByteArray signatureOf(QByteArrayView file);
bool isMovieSignature(QByteArrayView sig);

// Parses the header of an uncompressed movie image (FWS layout).
std::optional<Header> parseHeader(QByteArrayView fws);

enum class LoadError { None, NotSwf, Damaged, Truncated };

struct Uncompressed {
    QByteArray data;  // the movie as an FWS file (signature rewritten)
    LoadError error = LoadError::None;
    bool complete = true; // false: the body ended early; data holds what there was
};

// Turns FWS, CWS or ZWS bytes into the uncompressed form. The output never
// grows past the header's file length nor past what the stream really holds.
Uncompressed uncompress(QByteArrayView file);

struct Tag {
    uint16_t code = 0;
    uint32_t length = 0;    // as the header says
    qsizetype offset = 0;   // of the tag header
    qsizetype headerSize = 0;
    QByteArrayView body;    // clipped to the buffer
    bool truncated() const { return qsizetype(length) != body.size(); }
};

// Walks tags from `offset`, stopping after the End tag or at the buffer's end.
class TagWalker {
public:
    TagWalker(QByteArrayView data, qsizetype offset) : data_(data), pos_(offset) {}
    // The next tag, or nothing when the stream is over.
    std::optional<Tag> next();

private:
    QByteArrayView data_;
    qsizetype pos_;
    bool done_ = false;
};

namespace TagCode {
enum : uint16_t {
    End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5, DefineBits = 6,
    DefineButton = 7, JPEGTables = 8, SetBackgroundColor = 9, DefineFont = 10, DefineText = 11,
    DoAction = 12, DefineFontInfo = 13, DefineSound = 14, StartSound = 15, DefineButtonSound = 17,
    SoundStreamHead = 18, SoundStreamBlock = 19, DefineBitsLossless = 20, DefineBitsJPEG2 = 21,
    DefineShape2 = 22, DefineButtonCxform = 23, Protect = 24, PlaceObject2 = 26, RemoveObject2 = 28,
    DefineShape3 = 32, DefineText2 = 33, DefineButton2 = 34, DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36, DefineEditText = 37, DefineSprite = 39, FrameLabel = 43,
    SoundStreamHead2 = 45, DefineMorphShape = 46, DefineFont2 = 48, ExportAssets = 56,
    DoInitAction = 59, DefineVideoStream = 60, VideoFrame = 61, DefineFontInfo2 = 62, FileAttributes = 69, PlaceObject3 = 70,
    DoABC1 = 72, DefineFontAlignZones = 73, CSMTextSettings = 74, DefineFont3 = 75, SymbolClass = 76,
    Metadata = 77, DefineScalingGrid = 78, DoABC = 82, DefineShape4 = 83, DefineMorphShape2 = 84,
    DefineSceneAndFrameLabelData = 86, DefineBinaryData = 87, DefineFontName = 88,
    StartSound2 = 89, DefineBitsJPEG4 = 90, DefineFont4 = 91,
};
}

} // namespace orv::swf
