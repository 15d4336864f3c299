#pragma once
// The machine's link to the player: display objects and their script
// objects, events, the stage, timers and loading.
#include "flash/avm2/builtins.h"
#include "flash/avm2/host.h"
#include "flash/player.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <deque>
#include <map>

namespace orv::flash::avm2 {

class EventObject : public Object {
public:
    QString type;
    bool bubbles = false, cancelable = false;
    int phase = 2;
    Value target, currentTarget;
    bool stop = false, stopNow = false, prevented = false;
    // Mouse and keyboard details, as the event classes report them.
    std::map<QString, Value> fields;
    void references(const std::function<void(const Value &)> &visit) const override;
};

class EventDispatcherObject : public Object {
public:
    struct Listener {
        QString type;
        Value fn;
        bool capture = false;
        int priority = 0;
        bool weak = false;
        bool removed = false;
    };
    std::vector<Listener> listeners;
    Value forwardTarget; // EventDispatcher(target): events name that object
    bool hasListener(const QString &type, bool capture) const;
    void references(const std::function<void(const Value &)> &visit) const override;
};

// A display object's script side. While on a display list the player's
// object owns the tree and holds this; off every list this owns it.
class DisplayNode : public EventDispatcherObject {
public:
    ~DisplayNode() override;
    flash::DisplayObject *display = nullptr;
    std::unique_ptr<flash::DisplayObject> owned;
    Ref<Object> graphics;
    Value filters;
    Value mask;
    std::map<int, Value> frameScripts;
    bool isStage = false;
    std::map<QString, Value> state; // native properties kept for scripts
    bool constructed = false;
    bool live = false;      // built and in its place: what is added to it is announced
    int pendingFrame = -1;  // the frame whose script waits to run
    void references(const std::function<void(const Value &)> &visit) const override;
};

// Graphics draws into its owner's drawing; the owner lets go of it when
// it goes.
class GraphicsObject : public Object {
public:
    DisplayNode *owner = nullptr;
};

class Runtime : public Host {
public:
    explicit Runtime(Player &p);
    ~Runtime() override;

    Player &player;
    Vm vm;
    Ref<DisplayNode> stage;

    void trace(const QString &line) override;

    // ------------------------------------------------------ display links
    // The script object of a display object, made (of its class) when a
    // script first needs it.
    Ref<DisplayNode> nodeFor(flash::DisplayObject *d);
    void bind(DisplayNode *node, flash::DisplayObject *d, bool owned);
    Class *classForKind(const flash::DisplayObject *d);
    Class *linkedClass(uint16_t symbol);
    static flash::DisplayObject *displayOf(const Value &v);
    static Clip *clipOf(const Value &v);
    // A new clip with no timeline, owned by its node.
    Clip *newClip(DisplayNode *node);
    bool onStage(const flash::DisplayObject *d) const;
    Value parentOf(flash::DisplayObject *d);
    // Display list changes, with their added/removed events.
    void addChildAt(Clip *parent, flash::DisplayObject *child, int index);
    void removeChild(Clip *parent, flash::DisplayObject *child);
    static std::vector<flash::DisplayObject *> children(Clip *c);

    // ------------------------------------------------------------ events
    Ref<EventObject> makeEvent(const QString &cls, const QString &type, bool bubbles = false, bool cancelable = false);
    // Capture, target and bubble phases; false when the default was prevented.
    bool dispatch(const Value &target, EventObject *e);
    // To the target alone.
    void fire(const Value &target, const QString &type, const QString &cls = QStringLiteral("flash.events::Event"));
    // enterFrame and the other events every listener hears.
    void broadcast(const QString &type);
    void listenerAdded(EventDispatcherObject *o, const QString &type);
    std::vector<Ref<EventDispatcherObject>> broadcastListeners;
    // Runs a script call; an error that escapes is reported.
    void guarded(const std::function<void()> &f);
    // The local file a load names (inside the movie's folder only); empty
    // with the reason when refused.
    QString localFile(const QString &url, QString *refused) const;

    // ------------------------------------------------------------ timers
    struct Timer {
        int id = 0;
        double due = 0, every = 0;
        bool repeat = false;
        Value fn, self;
        std::vector<Value> args;
        bool cleared = false;
    };
    std::vector<Timer> timers;
    int nextTimerId = 1;
    int addTimer(double delay, bool repeat, const Value &fn, const Value &self, std::vector<Value> args);
    void clearTimer(int id);
    void runTimers();
    double nowMs() const;
    QElapsedTimer frameClock; // since this frame began

    // ------------------------------------------------------------ frames
    void start();
    void frameEntered(Clip *c, int frame);
    void enterFrame();
    void frameDone();
    void runFrameScripts();
    // A script's goto builds the new frame at once and runs its scripts.
    void gotoDone();
    bool inGoto = false;
    // Movies before version 10 take a script's gotos once it returns,
    // without frame events; version 10 takes them at once but owes the
    // events until the frame script returns.
    struct QueuedGoto {
        Ref<DisplayNode> node;
        int frame;
        bool play;
    };
    std::vector<QueuedGoto> queuedGotos;
    bool gotoEventsOwed = false;
    int frameScriptDepth = 0;
    void goTo(DisplayNode *node, int frame, bool play);
    void takeQueuedGotos();
    std::vector<Ref<DisplayNode>> pendingScripts; // clips with a frame script to run
    void clipInitialised(Clip *c);
    void construct(DisplayNode *node, Class *cls);
    // Builds the script objects of clips placed before the machine started, children first.
    void constructPlaced(Clip *c, int depth = 0);
    // A timeline's children are built by their parent's constructor, when
    // it reaches the display classes' own: until then they wait.
    bool waitsForParent(const flash::DisplayObject *d) const;
    bool holdBuilding = false; // the frames step: placed now, built after enterFrame
    void buildPlacedChildren(Clip *c);
    // added (and addedToStage through the subtree when on the stage) for a newly placed object.
    void announceAdded(flash::DisplayObject *child, bool subtree);
    void announceRemoved(flash::DisplayObject *child);
    bool parentLive(const flash::DisplayObject *d) const;
    void placed(flash::DisplayObject *d);
    // Children placed with names fill the parent's variables of those names.
    void assignNamedChildren(Clip *c);
    void assignToParent(DisplayObject *child);
    bool started = false;

    // ------------------------------------------------------------- input
    void pointerEvent(const QString &type, QPointF twips);
    void keyEvent(const QString &type, int keyCode, int charCode);
    flash::DisplayObject *topmostAt(Clip *c, const QTransform &world, QPointF pt);
    std::vector<Ref<DisplayNode>> hoverChain;
    Ref<DisplayNode> pressed;
    bool pressedNothing = false, buttonDown = false;
    Value focus;

    // Per-frame work other files hook in (loads, loaded movies, buttons).
    std::vector<std::function<void()>> frameTasks;
    std::vector<std::function<void(QPointF, bool)>> pointerTasks;
    Ref<Object> movieInfo;
    bool movieInfoAnnounced = false;
    std::map<QString, Value> shared; // state of runtime classes (by file)
    std::map<QString, std::shared_ptr<void>> parts; // what runtime files keep, let go before the machine
    std::shared_ptr<qint64> pixelBytes = std::make_shared<qint64>(0); // what all pictures take
    // The library symbol linked to a class (or one of its bases), 0 if none.
    uint16_t symbolOf(Class *c);
    std::map<Class *, uint16_t> symbols;
};

Runtime &runtimeOf(Vm &vm);
// The main movie's LoaderInfo.
Ref<Object> makeMovieInfo(Runtime &rt);

// Helpers the display classes share.
QRectF rectFrom(Vm &vm, const Value &r);
QPointF pointFrom(Vm &vm, const Value &p);
Value makePoint(Vm &vm, QPointF p);
Value makeRectangle(Vm &vm, const QRectF &r);
QTransform matrixFrom(Vm &vm, const Value &m);
Value makeMatrix(Vm &vm, const QTransform &t);
ColorTransform colorTransformFrom(Vm &vm, const Value &v);
Value makeColorTransform(Vm &vm, const ColorTransform &c);
std::vector<Filter> filtersFrom(Vm &vm, const Value &list);
QColor argbColour(double v, bool transparent);
// A display object's property by its player index (0 x ... 21 ymouse).
double displayNumber(flash::DisplayObject *d, int index);
void setDisplayNumber(flash::DisplayObject *d, int index, double v);
// A display object's SoundTransform: a copy of what it keeps (defaults when
// none), and what it keeps of one given (whole percents).
Value displaySoundTransform(Vm &vm, const Value &stored);
Value keptSoundTransform(Vm &vm, const Value &given);

} // namespace orv::flash::avm2
