#pragma once
// A loaded movie: its dictionary of characters and its timelines, parsed
// once and shared by every instance that plays it.
#include "flash/shape.h"
#include "swf/sound.h"
#include "swf/swffile.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace orv::flash {

enum class CharKind { Shape, Morph, Bitmap, Font, Text, EditText, Sprite, Button, Sound, Video };

struct Character {
    explicit Character(CharKind k) : kind(k) {}
    virtual ~Character() = default;
    CharKind kind;
    uint16_t id = 0;
};

struct ShapeChar : Character {
    ShapeChar() : Character(CharKind::Shape) {}
    ShapeData data;
    BuiltShape built;
};

struct MorphChar : Character {
    MorphChar() : Character(CharKind::Morph) {}
    MorphData data;
};

struct BitmapChar : Character {
    BitmapChar() : Character(CharKind::Bitmap) {}
    QImage image; // premultiplied ARGB
};

struct Glyph {
    QPainterPath path; // in font units
    double advance = 0;
    uint16_t code = 0;
};

struct FontChar : Character {
    FontChar() : Character(CharKind::Font) {}
    QString name;
    bool bold = false, italic = false;
    double unitsPerEm = 1024; // 20480 for DefineFont3
    std::vector<Glyph> glyphs;
    QHash<uint16_t, int> glyphForCode;
    bool hasLayout = false;
    double ascent = 0, descent = 0, leading = 0;
};

struct TextRecord {
    uint16_t fontId = 0;
    QColor color = Qt::black;
    double x = 0, y = 0, height = 240;
    std::vector<std::pair<int, double>> glyphs; // glyph index, advance (twips)
};

struct TextChar : Character {
    TextChar() : Character(CharKind::Text) {}
    QRectF bounds;
    QTransform matrix;
    std::vector<TextRecord> records;
};

struct EditTextChar : Character {
    EditTextChar() : Character(CharKind::EditText) {}
    QRectF bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false, border = false;
    bool html = false, useOutlines = false, autoSize = false, noSelect = false;
    uint16_t fontId = 0;
    double height = 240;
    QColor color = Qt::black;
    int align = 0; // left, right, centre, justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    QString variable;
    QString text;
    // Set by scripts' text formats: a device font by name, and bold or
    // italic where not -1.
    QString deviceFont;
    int bold = -1, italic = -1;
};

struct ControlTag {
    uint16_t code = 0;
    QByteArrayView body;
};

struct Frame {
    std::vector<ControlTag> tags;
};

// Frame labels match without regard to ASCII letter case only.
QString labelKey(const QString &label);

struct Timeline {
    std::vector<Frame> frames;
    QHash<QString, int> labels; // lower-case name to frame index
    std::vector<std::pair<int, QString>> frameLabels; // frame index and label as written, in order
    std::vector<std::pair<int, QString>> scenes;      // first frame index and name (the main timeline's)
    bool labelsFromScenes = false;                    // frameLabels came from the scene data
    int declaredFrames = -1;    // a sprite's own count, which scripts see
    int frameCount() const { return std::max<int>(1, int(frames.size())); }
    // What _totalframes and _framesloaded say.
    int reportedFrames() const { return declaredFrames >= 0 ? declaredFrames : frameCount(); }
};

struct SpriteChar : Character {
    SpriteChar() : Character(CharKind::Sprite) {}
    Timeline timeline;
};

struct ButtonRecord {
    uint8_t states = 0; // 1 up, 2 over, 4 down, 8 hit
    uint16_t charId = 0;
    uint16_t depth = 0;
    QTransform matrix;
    ColorTransform cxform;
};

struct ButtonAction {
    uint16_t conditions = 0; // DefineButton2 condition bits; 0x0008 release for DefineButton
    uint8_t keyCode = 0;
    QByteArrayView actions;
};

struct ButtonChar : Character {
    ButtonChar() : Character(CharKind::Button) {}
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    bool trackAsMenu = false;
};

struct SoundChar : Character {
    SoundChar() : Character(CharKind::Sound) {}
    swf::sound::FormatInfo format;
    uint32_t samples = 0;
    QByteArrayView data;
};

// Embedded video (DefineVideoStream), with its frames by number.
struct VideoChar : Character {
    VideoChar() : Character(CharKind::Video) {}
    int frameCount = 0;
    int width = 0, height = 0; // pixels
    uint8_t deblocking = 0;
    bool smoothing = false;
    uint8_t codec = 0; // 2 Sorenson H.263, 3 screen video, 4 VP6, 5 VP6 with alpha, 6 screen video 2
    std::map<int, QByteArrayView> frames;
};

class Movie {
public:
    // Loads FWS/CWS/ZWS movies, and JPEG/PNG/GIF pictures as one-frame
    // movies. A damaged movie loads as far as it is sound; nothing at all
    // gives an error.
    static std::shared_ptr<Movie> load(const QByteArray &file, QString *error);

    swf::Header header;
    bool complete = true;
    QColor background = Qt::white;
    Timeline root;
    std::map<uint16_t, std::unique_ptr<Character>> characters;
    QHash<QString, uint16_t> exports; // linkage name to character
    QHash<QString, uint16_t> exportNames; // the same, the names as written
    std::vector<std::pair<uint16_t, QByteArrayView>> initActions; // sprite id, actions
    bool hasStreamSound = false;
    swf::sound::FormatInfo streamFormat;
    uint16_t streamBlockSamples = 0;
    bool isAvm2 = false;
    bool useNetwork = false; // a local movie may reach the network, not files
    // ActionScript 3: bytecode blocks in order, and classes linked to
    // characters (0: the main timeline).
    std::vector<QByteArrayView> abcBlocks;
    std::vector<std::pair<uint16_t, QString>> symbolClasses;
    // The folder the file lies in, for the local files its scripts load;
    // empty: loading nothing.
    QString folder;
    // Where it was read from, as scripts see it (_url); empty: unknown.
    QString url;
    // The file a local address names, only inside `folder`; an empty
    // string and the reason when it is refused (addresses of the network,
    // paths that leave the folder, links out of it, no folder at all).
    static QString localFile(const QString &folder, const QString &url, QString *refused);

    // Bytes of the movie there are (uncompressed, header included).
    qsizetype loadedBytes() const { return data_.size(); }
    const Character *character(uint16_t id) const
    {
        auto it = characters.find(id);
        return it == characters.end() ? nullptr : it->second.get();
    }
    QString decodeString(const QByteArray &bytes) const;
    int version() const { return header.version; }
    QRectF frameRect() const
    {
        return QRectF(header.frame.xMin, header.frame.yMin, header.frame.width(), header.frame.height());
    }

private:
    QByteArray data_; // the uncompressed file; tag views point into it
    QByteArray jpegTables_;
    void parseTags(qsizetype offset, qsizetype end, Timeline &timeline, bool topLevel, int depth);
    void define(const swf::Tag &tag);
};

} // namespace orv::flash
