#pragma once
// A running movie: the display list, the timelines, scripts, input and
// sound, advanced one frame at a time and drawn into any QPainter.
#include "flash/avm1/interpreter.h"
#include "flash/movie.h"

#include <QPainter>
#include <QSet>
#include <deque>
#include <map>
#include <optional>

namespace orv::flash {

class Player;
class Clip;
class AudioMixer;
class VideoDecoder;
class Drawing;
class Avm2;
namespace avm2 {
class Object;
}
struct RenderCache; // the renderer's pictures of one object, kept between frames

struct ClipAction {
    uint32_t events = 0;
    uint8_t key = 0;
    QByteArrayView actions;
};

namespace ClipEvent {
enum : uint32_t {
    KeyUp = 1u << 7, KeyDown = 1u << 6, MouseUp = 1u << 5, MouseDown = 1u << 4, MouseMove = 1u << 3,
    Unload = 1u << 2, EnterFrame = 1u << 1, Load = 1u << 0,
    Press = 1u << 10, Release = 1u << 11, ReleaseOutside = 1u << 12, RollOver = 1u << 13, RollOut = 1u << 14,
    Data = 1u << 8, Initialize = 1u << 9, DragOver = 1u << 15, DragOut = 1u << 16, KeyPress = 1u << 17, Construct = 1u << 18,
    LoadMethodLater = 1u << 31, // the handlers of the timeline alone; the method is queued by the caller
};
}

class DisplayObject {
public:
    DisplayObject(Player &p, const Character *ch, Clip *parent);
    virtual ~DisplayObject();

    Player &player;
    const Character *character; // null for clips made by scripts from nothing
    Clip *parent;
    // The movie its characters come from: a loaded movie's, or null for
    // the player's own; children inherit it.
    const Movie *movie = nullptr;
    int depth = 0;
    QTransform matrix;
    ColorTransform cxform;
    int ratio = 0;
    QString name;
    int clipDepth = 0;
    bool visible = true;
    bool removed = false;
    bool scripted = false; // created by a script rather than the timeline
    int blendMode = 0;     // 0/1 normal, 2 layer, 3 multiply ...
    QRectF scrollRect;     // empty: none
    avm1::ObjectPtr maskObject; // set by setMask
    DisplayObject *scriptMask = nullptr; // set by an ActionScript 3 mask
    int maskUsers = 0;     // clips this one masks (it is then not drawn)
    QColor opaqueBackground; // invalid: none
    bool cacheAsBitmap = false; // drawn as one picture, laid on whole pixels
    std::vector<Filter> filters;
    std::vector<ClipAction> clipActions;
    // Scale and rotation as scripts see them, kept apart so that they
    // survive a scale of zero.
    double xscale = 100, yscale = 100, rotation = 0;
    bool transformFromScript = false;
    int64_t bornTick = -1; // the player's frame count when it was made
    int64_t execOrder = 0; // when it was made: newer clips run their frames first
    bool loadDispatched = false; // its load event has been sent
    avm1::Value focusRect;       // _focusrect set by a script
    bool unloading = false; // removed, waiting for its unload handlers
    bool hasScriptObject() const { return bool(object_); }
    // Makes o the script object standing for this instance.
    void bindObject(const avm1::ObjectPtr &o)
    {
        object_ = o;
        o->display = this;
    }
    // Whether scripts reach it by its instance name (clips, buttons and
    // text fields; shapes stay out of their reach).
    bool isScriptVisible() const;

    virtual Clip *asClip() { return nullptr; }
    uint16_t characterId() const { return character ? character->id : 0; }
    CharKind kind() const { return character ? character->kind : CharKind::Sprite; }

    avm1::ObjectPtr object(); // the script object standing for this instance
    // The ActionScript 3 object standing for this instance, kept apart
    // from the ActionScript 1/2 one; the ActionScript 3 machine sets it.
    avm2::Object *as3Object() const { return as3_; }
    void setAs3Object(avm2::Object *o) { as3_ = o; }
    void setMatrixFromPlacement(const QTransform &m);
    void updateMatrixFromScript();
    QString targetPath() const;
    // The path as scripts write it with dots: "_level0.a.b".
    QString targetPathDots() const;
    QTransform worldTransform() const;

    // Last morph shape built, by ratio.
    int builtRatio = -1;
    std::shared_ptr<ShapeData> morphShape;
    std::shared_ptr<BuiltShape> morphBuilt;
    // What scripts drew into this clip, under its children.
    std::shared_ptr<Drawing> drawing;
    // Video: the decoder that follows this instance's frame (its ratio).
    std::shared_ptr<VideoDecoder> video;
    // A text field's own definition, once a script made or restyled it.
    std::shared_ptr<EditTextChar> ownText;
    // That definition, copied from the shared one the first time a script
    // changes it.
    EditTextChar *ownTextChar();
    // Edit text contents when changed by a script.
    QString editText;
    bool editTextSet = false;
    std::shared_ptr<RenderCache> renderCache;

private:
    avm1::ObjectPtr object_;
    avm2::Object *as3_ = nullptr;
};

class Clip : public DisplayObject {
public:
    Clip(Player &p, const Character *ch, Clip *parent, const Timeline *tl) : DisplayObject(p, ch, parent), timeline(tl) {}
    ~Clip() override;

    Clip *asClip() override { return this; }

    const Timeline *timeline;
    int frame = -1; // current frame, from 0; -1 before the first is entered
    bool playing = true;
    // ActionScript 3 steps the frame before enterFrame and builds it after:
    // 1 when the step is pending, 2 when it loops back, 3 when placed and
    // waiting to be built.
    uint8_t stepPending = 0;
    bool initialised = false;
    std::map<int, std::unique_ptr<DisplayObject>> children;
    // Buttons: which state is shown (1 up, 2 over, 4 down).
    int buttonState = 1;
    bool isButton() const { return kind() == CharKind::Button; }

    int totalFrames() const { return timeline ? timeline->frameCount() : 1; }
    DisplayObject *childByName(const QString &name, bool caseSensitive) const;
    DisplayObject *childAt(int depth) const;

    void removeChild(int depth);
};

enum class Quality { Low, Medium, High };

// One PlaceObject tag, parsed.
struct Placement {
    int depth = 0;
    uint16_t charId = 0;
    bool move = false, hasChar = false, hasMatrix = false, hasCx = false, hasRatio = false, hasName = false,
         hasClipDepth = false, hasActions = false;
    QTransform matrix;
    ColorTransform cxform;
    int ratio = 0, clipDepth = 0, blend = -1;
    int cacheAsBitmap = -1; // -1: not given
    QString name;
    QColor opaque;
    std::vector<ClipAction> actions;
    bool hasFilters = false;
    std::vector<Filter> filters;
};

// Filters applied to a picture in place, one picture pixel to a stage pixel.
void filterPicture(QImage &picture, const std::vector<Filter> &filters);

struct SoundStart {
    int frame;          // root frame when it started
    uint16_t soundId;   // 0 for the stream
    bool stop = false;  // a stop request
};

class Player {
public:
    explicit Player(std::shared_ptr<Movie> movie);
    ~Player();

    const Movie &movie() const { return *movie_; }
    // The movie an object's characters come from.
    const Movie &movieOf(const DisplayObject *o) const { return o && o->movie ? *o->movie : *movie_; }
    std::shared_ptr<Movie> moviePtr() const { return movie_; }
    Clip &root() { return *root_; }

    // One frame at the movie's rate: timelines, clip events and scripts.
    void tick();
    // The main timeline, as the host controls it.
    int currentFrame() const;
    int totalFrames() const;
    bool isPlaying() const;
    void play();
    void stop();
    void gotoFrame(int frame, bool andPlay);
    void rewind();

    // Stage drawing: view maps stage twips to device pixels.
    void render(QPainter &p, const QTransform &view, Quality q, bool drawBackground = true);
    QColor background() const;
    // One object's content alone (its own matrix, colour and filters left
    // out) through view (twips to device), as a script takes a picture of it.
    void renderObject(DisplayObject *o, QPainter &p, const QTransform &view, const ColorTransform &cx, Quality q);

    // Input in stage twips.
    void mouseMove(QPointF twips);
    void mouseDown(QPointF twips);
    void mouseUp(QPointF twips);
    void keyDown(int flashKeyCode, int ascii);
    void keyUp(int flashKeyCode);
    // The wheel turned by lines (positive: away from the user).
    void mouseWheel(int lines);
    // Typed text and editing commands ("Paste", "SelectAll"...), for the
    // text field that has the focus.
    void textInput(const QString &text);
    void textControl(const QString &command);
    // The player's window gained or lost the focus.
    void setStageFocus(bool focused);
    QString clipboardText; // what a paste inserts
    bool isKeyDown(int flashKeyCode) const { return heldKeys_.contains(flashKeyCode); }
    void releaseKeys()
    {
        for (int code : QSet<int>(heldKeys_))
            keyUp(code);
    }
    // A clip that follows the mouse, optionally inside a rectangle of its
    // parent's space (twips).
    void startDrag(DisplayObject *o, bool lockCenter, std::optional<QRectF> limit);
    void stopDrag() { dragged_ = nullptr; }
    bool overButton() const { return hoverButton_ != nullptr; }

    // Host access to properties by index (0 _x ... 21 _ymouse).
    avm1::Value getProperty(DisplayObject *o, int index);
    void setProperty(DisplayObject *o, int index, const avm1::Value &v);
    DisplayObject *resolveTarget(const QString &path, DisplayObject *from);

    avm1::Interpreter &interpreter() { return *interp_; }
    // Output of the scripts' trace(), in order.
    void trace(const QString &line) { traces_ << line; }
    QStringList takeTraces();
    // Addresses the scripts asked to open, all of them; and those asked for
    // while a click or a key was handled, the only ones a host opens.
    QStringList takeUrls();
    QStringList takeUserUrls();
    AudioMixer &audio() { return *audio_; }
    std::vector<SoundStart> soundLog;

    // Internals used by the interpreter and the renderer.
    void gotoClipFrame(Clip *c, int frame, bool andPlay);
    void queueActions(Clip *c, QByteArrayView code);
    // A clip made by the timeline or a script joins the machine: its
    // initialize and construct handlers, its class, its first frame.
    void avm1Instantiated(Clip *c, bool byTimeline, const avm1::ObjectPtr &init = nullptr);
    // One frame of a clip: its load or enterFrame event, then its timeline.
    void runFrameAvm1(Clip *c, const std::function<void()> &afterFirstFrame = nullptr);
    void runQueue();
    // removalsOnly: the frame's RemoveObject tags alone.
    void applyFrame(Clip *c, int frame, bool runScripts, bool placements = true, bool removalsOnly = false);
    std::unique_ptr<DisplayObject> instantiate(const Character *ch, Clip *parent);
    void initialiseClip(Clip *c, const avm1::ObjectPtr &init = nullptr);
    void fireClipEvent(DisplayObject *o, uint32_t event, uint8_t key = 0);
    void retire(std::unique_ptr<DisplayObject> o);
    bool hasUnloadHandler(DisplayObject *o);
    void queueUnload(DisplayObject *o);
    // Ends the stay of clips removed while their unload handlers ran.
    void finishUnloads();
    void buildButtonState(Clip *button, int state);
    Clip *attachMovie(Clip *parent, const QString &exportName, const QString &name, int depth, const avm1::ObjectPtr &init = nullptr);
    // Whether what o shows (through world, to twips) covers a stage point.
    bool hitsContent(DisplayObject *o, const QTransform &world, QPointF pt);
    // Bounds of o and its content through t, in twips.
    QRectF boundsIn(DisplayObject *o, const QTransform &t) const;
    Clip *duplicate(DisplayObject *o, const QString &name, int depth, const avm1::ObjectPtr &init = nullptr);
    Clip *createEmptyClip(Clip *parent, const QString &name, int depth);
    // A text field made by a script; the rectangle in pixels.
    DisplayObject *createTextField(Clip *parent, const QString &name, int depth, const QRectF &rect);
    // Moves o to another depth of its parent, swapping with what is there.
    void swapDepths(DisplayObject *o, int depth);
    // A clip masked by another (or by none).
    void setMask(DisplayObject *o, DisplayObject *mask);
    // Requests of the scripts for the host: fscommand, movies and
    // variables loaded into clips or levels.
    void fsCommand(const QString &command, const QString &args);
    bool quitRequested() const { return quit_; }
    // A movie file beside ours into a clip or a level ("_levelN"), read on
    // the next frame; an empty address unloads. A loader (MovieClipLoader)
    // hears of its progress. False when the target names nothing.
    bool loadMovie(const QString &url, const QString &target, DisplayObject *from,
                   const avm1::ObjectPtr &loader = nullptr);
    // _level1 and up (0 is the root); null when nothing is loaded there.
    Clip *level(int n) const;
    // The root and the levels above it, bottom first.
    std::vector<Clip *> levels() const;
    void loadVariables(const QString &url, const QString &target, DisplayObject *from);
    // Text for a script object (XML, LoadVars): read from a local file
    // beside the movie on the next frame, then given to its onData
    // (undefined when it cannot be read).
    void loadData(const QString &url, const avm1::ObjectPtr &target);
    // Script objects the player holds, for the garbage collector.
    void visitScriptRoots(const std::function<void(const avm1::ObjectPtr &)> &visit);
    void visitScriptObjectsOf(DisplayObject *d, const std::function<void(const avm1::ObjectPtr &)> &visit);
    // Keyboard and focus as scripts see them.
    int lastKeyCode = 0, lastKeyAscii = 0;
    bool isKeyToggled(int code) const { return toggledKeys_.contains(code); }
    DisplayObject *focus() const { return focus_; }
    void setFocus(DisplayObject *d) { focus_ = d; }
    bool mouseHidden = false;
    QString stageScaleMode = QStringLiteral("showAll");
    QString stageAlign;
    bool stageShowMenu = true;
    QPointF mouseTwips() const { return mouse_; }
    // Bitmaps seen through a colour transform, kept from frame to frame.
    QHash<quint64, QImage> &tintCache() { return tintCache_; }
    // Gradient brushes by what they show, and the bytes the objects' kept
    // pictures take (shared, so a picture freed late still finds the sum).
    QHash<quint64, QBrush> &gradientCache() { return gradientCache_; }
    // Morph shapes built at a ratio, shared by the instances showing them.
    struct BuiltMorph {
        const MorphChar *morph = nullptr;
        int ratio = 0;
        std::shared_ptr<ShapeData> shape;
        std::shared_ptr<BuiltShape> built;
    };
    QHash<quint64, BuiltMorph> &morphCache() { return morphCache_; }
    // Outlines of the movie's shape lines, by line, pen and zoom level.
    QHash<quint64, QPainterPath> &strokeCache() { return strokeCache_; }
    const std::shared_ptr<qint64> &renderCacheBytes() const { return renderCacheBytes_; }
    // Unturned pictures of moving objects by what they show (character,
    // ratio, scale, colour): a looping tween finds each of its steps again,
    // and copies of one object share theirs. Kept once seen twice.
    struct SharedPictures {
        struct Picture {
            QImage image;
            QPointF at;
        };
        QHash<quint64, Picture> pictures;
        QSet<quint64> seen;
        qint64 bytes = 0;
        qint64 hits = 0, misses = 0; // since the pictures were last cleared
    };
    SharedPictures &sharedPictures() { return sharedPictures_; }
    // Object.registerClass: linkage names (as written) to constructors.
    QHash<QString, avm1::ObjectPtr> &avm1Classes() { return avm1Classes_; }
    // The constructor registered for a character, if any.
    avm1::ObjectPtr avm1ClassOf(const Character *ch, const Movie &from) const;
    // The number in the next "instanceN" name.
    int nextInstanceNumber() { return ++instanceCounter_; }
    // Instructions a frame's scripts may run before they are stopped, as the
    // reference stops a script that runs too long.
    int64_t instructionBudget = 2000000;
    // Pictures in memory are drawn from one of Qt's pool threads (see
    // render()); off, everything is drawn on the calling thread.
    bool drawFromPool = true;
    double elapsedMs = 0;

private:
    void advanceClip(Clip *c);
    void stepClip(Clip *c);
    void finishSteps(Clip *c);
    void finishStep(Clip *c);
    void broadcast(uint32_t event);
    void announceMouse(QPointF twips, const QString &event, uint32_t clipEvent);
    void collectEnterFrame(Clip *c);
    Clip *hitButton(Clip *c, const QTransform &world, QPointF pt);
    Clip *hitButtonOnStage(QPointF pt);
    bool isClipButton(Clip *c);
    void buttonTransition(Clip *b, int newState, uint16_t condition);
    void rebuildTo(Clip *c, int frame);
    void placeObject(Clip *c, const ControlTag &tag, bool rebuild);
    Placement parsePlacement(const Clip *c, const ControlTag &tag) const;
public:
    static Placement parsePlacementOf(const Movie &movie, const ControlTag &tag);
private:
    void applyPlacement(Clip *c, const Placement &pl);
    void applyProperties(DisplayObject *o, const Placement &pl);

    std::shared_ptr<Movie> movie_;
    std::unique_ptr<Clip> root_;
    std::unique_ptr<avm1::Interpreter> interp_;
    std::unique_ptr<AudioMixer> audio_;
    std::unique_ptr<Avm2> avm2_; // movies scripted in ActionScript 3
    // What the ActionScript 1/2 machine runs after the frame's changes, by
    // priority: initialize handlers, then constructors, then the rest
    // (frame scripts, clip events, handler methods) in order.
    struct ScriptAction {
        enum Type : uint8_t { Normal, Initialize, Construct, Method };
        Type type = Normal;
        Clip *clip = nullptr;
        std::vector<QByteArrayView> code;
        avm1::ObjectPtr constructor;
        const char *method = nullptr;
        std::vector<avm1::Value> args;
        bool unload = false; // runs although the clip is gone
    };
    void queueScript(ScriptAction a);
    std::deque<ScriptAction> scriptQueue_[3];
    std::vector<Clip *> unloading_;
    std::vector<Clip *> pendingInit_;
    std::vector<std::unique_ptr<DisplayObject>> graveyard_;
    QPointF mouse_;
    bool mouseDown_ = false;
    Clip *hoverButton_ = nullptr;
    Clip *pressedButton_ = nullptr;
    QStringList traces_;
    QHash<quint64, QImage> tintCache_;
    QHash<quint64, QBrush> gradientCache_;
    QHash<quint64, QPainterPath> strokeCache_;
    QHash<quint64, BuiltMorph> morphCache_;
    std::shared_ptr<qint64> renderCacheBytes_ = std::make_shared<qint64>(0);
    SharedPictures sharedPictures_;
    QHash<QString, avm1::ObjectPtr> avm1Classes_;
    QSet<int> toggledKeys_;
    DisplayObject *focus_ = nullptr;
    bool quit_ = false;
    bool rootFocusRect_ = true;
    int64_t execCounter_ = 0;
    struct DataLoad {
        QString url;
        avm1::ObjectPtr target;
        bool variables = false; // decoded into the target rather than given to its onData
    };
    std::vector<DataLoad> dataLoads_;
    void finishDataLoads();
    struct MovieLoad {
        QString url;
        int level = -1;          // a level, or
        avm1::ObjectPtr target;  // the clip's object
        avm1::ObjectPtr loader;
    };
    std::vector<MovieLoad> movieLoads_;
    QStringList userUrls_;
    struct UserAction {
        explicit UserAction(Player &p);
        ~UserAction();
        Player &player;
        qsizetype start;
    };
    void finishMovieLoads();
    // A clip now showing another movie, as if newly placed.
    void replaceContent(Clip *c, const std::shared_ptr<Movie> &m);
    std::map<int, std::unique_ptr<Clip>> levels_;
    // Movies loaded so far, by file: the functions they defined keep
    // pointing into their bytes, so they stay.
    QHash<QString, std::shared_ptr<Movie>> loadedMovies_;
    // Loaders waiting for the first frame of what they loaded.
    std::vector<std::pair<avm1::ObjectPtr, avm1::ObjectPtr>> loadInits_;
    int instanceCounter_ = 0;
    int64_t ticks_ = 0;
    QSet<int> heldKeys_;
    DisplayObject *dragged_ = nullptr;
    QPointF dragOffset_;
    std::optional<QRectF> dragLimit_;
    void followMouse();
    friend class Renderer;
};

} // namespace orv::flash
