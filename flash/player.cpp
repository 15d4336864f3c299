/*
 * Plays a loaded movie as a tree of display objects, where each clip owns its children in a map
 * keyed by depth. Timelines are stepped each tick and their frames' place and remove tags are
 * applied. Scripts are queued at three priorities and run, and mouse and key input is routed to
 * buttons and clips. Every entry point (the constructor, tick, gotoFrame, the input handlers)
 * resets the interpreter's instruction budget, changes the tree, runs the queue, then lets
 * unloading clips leave and clears graveyard_, which keeps removed objects alive until that point.
 * ActionScript 1 movies, ActionScript 3 movies with bytecode (avm2_ set) and ActionScript 3 movies
 * without it each step their clips by a different path.
 */
#include "flash/player.h"

#include "flash/audio.h"
#include "flash/avm2/avm2.h"
#include "flash/drawing.h"
#include "flash/video.h"

#include <QtMath>
#include <cmath>

namespace orv::flash {

// Copy on write. The first call copies the movie's shared EditTextChar, or makes a blank one when
// the character is not edit text, and points `character` at the copy. Later edits such as a new
// box size then touch only this instance, and later calls return the same copy.
EditTextChar *DisplayObject::ownTextChar()
{
    if (!ownText) {
        ownText = character && character->kind == CharKind::EditText
                      ? std::make_shared<EditTextChar>(*static_cast<const EditTextChar *>(character))
                      : std::make_shared<EditTextChar>();
        character = ownText.get();
    }
    return ownText.get();
}

using namespace swf;

// ---------------------------------------------------------------- objects

DisplayObject::DisplayObject(Player &p, const Character *ch, Clip *parent)
    : player(p), character(ch), parent(parent), movie(parent ? parent->movie : nullptr)
{
}

// The script object may outlive this object, so its back pointer is cleared; Avm2 and the player's
// focus are also told so that neither keeps a dangling pointer.
DisplayObject::~DisplayObject()
{
    if (object_)
        object_->display = nullptr;
    if (as3_)
        Avm2::displayDestroyed(this);
    if (player.focus() == this)
        player.setFocus(nullptr);
}

// Sprites, buttons, edit text and video get script objects of their own. Any other kind does only
// when it has no character at all, as with the root clip, which is made with a null character.
bool DisplayObject::isScriptVisible() const
{
    switch (kind()) {
    case CharKind::Sprite:
    case CharKind::Button:
    case CharKind::EditText:
    case CharKind::Video:
        return true;
    default:
        return !character;
    }
}

Clip::~Clip() = default;

avm1::ObjectPtr DisplayObject::object()
{
    // Shapes, pictures and static text have no object of their own:
    // scripts that name them reach their parent.
    if (!isScriptVisible() && parent)
        return parent->object();
    // The object is made on first use and then kept, so every later call returns the same one.
    if (!object_) {
        avm1::Interpreter &in = player.interpreter();
        // Clips, buttons and text fields take their methods from their
        // classes' prototypes.
        const bool button = kind() == CharKind::Button;
        // A button becomes a Button and any other clip a MovieClip. Edit text becomes a TextField,
        // and anything else a plain Object; when the class has no prototype, the object prototype
        // is used instead.
        const QString cls = button ? QStringLiteral("Button")
                            : asClip()  ? QStringLiteral("MovieClip")
                            : kind() == CharKind::EditText ? QStringLiteral("TextField")
                                                           : QStringLiteral("Object");
        object_ = in.newObject(in.proto(cls) ? in.proto(cls) : in.objectProto());
        object_->kind = button ? avm1::Kind::Button : asClip() ? avm1::Kind::Clip : kind() == CharKind::EditText ? avm1::Kind::TextField : avm1::Kind::Host;
        object_->display = this;
        // A text field is made by its class's constructor (which makes it
        // a broadcaster of its own events).
        if (kind() == CharKind::EditText)
            if (const avm1::ObjectPtr p = in.proto(cls))
                if (const avm1::Value ctor = in.get(p, QStringLiteral("constructor")); ctor.type == avm1::Value::Obj)
                    in.callConstructorOn(ctor.o, object_);
    }
    return object_;
}

// Splits a placement matrix into the scales and rotation scripts read. Each scale is the length of
// a column times 100, yscale turns negative when the determinant is negative (a mirror), and
// rotation comes from atan2(m12, m11). Example: m11 0, m12 2, m21 -2, m22 0 gives xscale 200,
// yscale 200, determinant 4 and rotation 90. Skew is not kept in these three values.
void DisplayObject::setMatrixFromPlacement(const QTransform &m)
{
    matrix = m;
    xscale = std::sqrt(m.m11() * m.m11() + m.m12() * m.m12()) * 100;
    yscale = std::sqrt(m.m21() * m.m21() + m.m22() * m.m22()) * 100;
    if (m.m11() * m.m22() - m.m12() * m.m21() < 0)
        yscale = -yscale;
    rotation = qRadiansToDegrees(std::atan2(m.m12(), m.m11()));
}

void DisplayObject::updateMatrixFromScript()
{
    // Rebuilds the matrix from rotation and the two scales, keeping the translation, so any skew
    // from the placement is lost. Example: rotation 90, both scales 100 gives (0, 1, -1, 0).
    // Setting transformFromScript makes later placement matrices leave this object alone (see
    // applyProperties).
    const double r = qDegreesToRadians(rotation);
    const double sx = xscale / 100, sy = yscale / 100;
    matrix = QTransform(sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), matrix.dx(), matrix.dy());
    transformFromScript = true;
}

QString DisplayObject::targetPath() const
{
    // Builds the slash form by walking up and prepending "/name" for each object that has a
    // parent. Example: b inside a inside the root gives "/a/b", and the root alone gives "/". A
    // top object that sits at a nonzero depth and is registered as that level gives "_level2/a/b".
    QString p;
    const DisplayObject *o = this;
    for (; o->parent; o = o->parent)
        p = QLatin1Char('/') + o->name + p;
    // Levels above the root go by their names.
    if (o->depth != 0 && player.level(o->depth) == o)
        return QStringLiteral("_level") + QString::number(o->depth) + p;
    return p.isEmpty() ? QStringLiteral("/") : p;
}

QString DisplayObject::targetPathDots() const
{
    // Always starts with "_level" and a number: the level's depth when the top object is a
    // registered level, otherwise 0. Example: "_level0.a.b".
    QString p;
    const DisplayObject *o = this;
    for (; o->parent; o = o->parent)
        p = QLatin1Char('.') + o->name + p;
    const bool level = o->depth != 0 && player.level(o->depth) == o;
    return QStringLiteral("_level") + QString::number(level ? o->depth : 0) + p;
}

QTransform DisplayObject::worldTransform() const
{
    // QTransform multiplies row vectors, so local * parent * grandparent maps this object's space
    // onto the stage.
    QTransform t = matrix;
    for (const DisplayObject *o = parent; o; o = o->parent)
        t = t * o->matrix;
    return t;
}

DisplayObject *Clip::childByName(const QString &n, bool caseSensitive) const
{
    // Scans in ascending depth, so with duplicate names the lowest depth wins; removed children
    // are skipped.
    for (const auto &[d, c] : children)
        if (!c->removed && c->name.compare(n, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

DisplayObject *Clip::childAt(int d) const
{
    auto it = children.find(d);
    return it == children.end() ? nullptr : it->second.get();
}

void Clip::removeChild(int d)
{
    // Depths unknown to this clip are ignored.
    auto it = children.find(d);
    if (it == children.end())
        return;
    // A clip with unload handlers steps aside to a depth below everything
    // and stays until the end of the frame, so they can still reach it.
    // Several may share that depth; each keeps a slot of its own.
    if (d >= 0 && !it->second->unloading && player.hasUnloadHandler(it->second.get())) {
        std::unique_ptr<DisplayObject> o = std::move(it->second);
        children.erase(it);
        // Depth 0 becomes -1 and depth 5 becomes -6. If that slot is taken, lower ones are tried
        // (-7, -8, ...), so the map key may differ from o->depth.
        o->depth = -1 - d;
        o->unloading = true;
        int slot = o->depth;
        while (children.count(slot))
            --slot;
        DisplayObject *kept = o.get();
        children[slot] = std::move(o);
        // queueUnload marks the subtree unloading and queues its unload handlers; finishUnloads
        // later removes it by pointer.
        player.queueUnload(kept);
        return;
    }
    // Without unload handlers the child goes at once and is parked in the graveyard until the end
    // of the entry point.
    std::unique_ptr<DisplayObject> o = std::move(it->second);
    children.erase(it);
    player.retire(std::move(o));
}

// ----------------------------------------------------------------- player

Player::Player(std::shared_ptr<Movie> movie) : movie_(std::move(movie))
{
    // The root clip has no character and no parent and plays the movie's main timeline.
    interp_ = std::make_unique<avm1::Interpreter>(*this);
    audio_ = std::make_unique<AudioMixer>(*movie_);
    root_ = std::make_unique<Clip>(*this, nullptr, nullptr, &movie_->root);
    root_->name = QString();
    // The first frame is entered at load, so the frame count and the first
    // picture are there before the first tick.
    interp_->budget = instructionBudget;
    // ActionScript 3 movies enter the root's first frame directly. ActionScript 1 goes through
    // avm1Instantiated, which queues its initialize and construct scripts and enters frame 0.
    if (movie_->isAvm2)
        initialiseClip(root_.get());
    else
        avm1Instantiated(root_.get(), true);
    // Runs what entering the first frame queued, so its scripts have run before the first tick.
    runQueue();
    if (!movieLoads_.empty())
        finishMovieLoads();
    // Avm2 exists only when the movie has bytecode blocks. The budget is reset because the first
    // frame's scripts may have used it up.
    if (movie_->isAvm2 && !movie_->abcBlocks.empty()) {
        avm2_ = std::make_unique<Avm2>(*this);
        interp_->budget = instructionBudget;
        avm2_->start();
    }
}

Player::~Player()
{
    // What the movie kept for its next run is saved as it closes.
    if (!movie_->isAvm2)
        avm1::flushSharedObjects(*interp_);
    // The tree is torn down in the body, while every member still exists, because each
    // DisplayObject's destructor calls back into the player (focus) and into Avm2.
    levels_.clear();
    root_.reset();
    graveyard_.clear();
}

bool Player::hasUnloadHandler(DisplayObject *o)
{
    // Only clips have unload handlers; handlers from the timeline are checked before any script
    // method.
    if (!o->asClip())
        return false;
    for (const ClipAction &a : o->clipActions)
        if (a.events & ClipEvent::Unload)
            return true;
    // onUnload is looked for only on a script object that already exists, so asking never creates
    // one.
    if (!o->hasScriptObject())
        return false;
    const avm1::Value fn = interp_->get(o->object(), QStringLiteral("onUnload"));
    return fn.type == avm1::Value::Obj && fn.o->isFunction();
}

void Player::queueUnload(DisplayObject *o)
{
    // Children hear of it before their parent.
    std::function<void(DisplayObject *)> unload = [&](DisplayObject *d) {
        if (Clip *c = d->asClip())
            for (auto &[depth, child] : c->children)
                unload(child.get());
        d->unloading = true;
        fireClipEvent(d, ClipEvent::Unload);
    };
    unload(o);
    if (Clip *c = o->asClip())
        unloading_.push_back(c);
}

void Player::finishUnloads()
{
    // Those that stepped aside for their unload handlers leave now.
    std::vector<Clip *> done;
    // Swapped out first, so clips queued for unloading while these leave wait for the next call
    // rather than change the list being walked.
    done.swap(unloading_);
    for (Clip *c : done) {
        // Clips already retired or detached are skipped.
        if (c->removed || !c->parent)
            continue;
        auto &siblings = c->parent->children;
        // Found by pointer, since the key they stepped aside to may differ from their depth field.
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->second.get() == c) {
                std::unique_ptr<DisplayObject> o = std::move(it->second);
                siblings.erase(it);
                retire(std::move(o));
                break;
            }
    }
}

void Player::retire(std::unique_ptr<DisplayObject> o)
{
    // Marks the whole subtree removed. Queued scripts, tree walks and the hover and pressed button
    // pointers all check this flag and drop anything under it.
    std::function<void(DisplayObject *)> mark = [&](DisplayObject *d) {
        d->removed = true;
        if (Clip *c = d->asClip())
            for (auto &[k, ch] : c->children)
                mark(ch.get());
    };
    mark(o.get());
    if (hoverButton_ && hoverButton_->removed)
        hoverButton_ = nullptr;
    if (pressedButton_ && pressedButton_->removed)
        pressedButton_ = nullptr;
    // An ActionScript 3 object keeps what it stands for.
    if (avm2_ && avm2_->keepRemoved(o))
        return;
    graveyard_.push_back(std::move(o));
}

std::unique_ptr<DisplayObject> Player::instantiate(const Character *ch, Clip *parent)
{
    // A null character, sound or font makes nothing; callers treat null as nothing placed.
    if (!ch)
        return nullptr;
    // A character that holds itself (directly or deeper down) would nest
    // without end; so would absurdly deep trees.
    int levels = 0;
    // Refused when the new object would have more than 65 ancestors, or when a sprite or button
    // ancestor already shows the same character.
    for (const DisplayObject *a = parent; a; a = a->parent, ++levels)
        if (levels > 64 || (a->character == ch && (ch->kind == CharKind::Sprite || ch->kind == CharKind::Button)))
            return nullptr;
    if (ch->kind == CharKind::Sprite) {
        // bornTick lets advanceClip and stepClip skip a clip on the tick it was made, so it does
        // not step twice in its first frame.
        auto c = std::make_unique<Clip>(*this, ch, parent, &static_cast<const SpriteChar *>(ch)->timeline);
        c->bornTick = ticks_;
        return c;
    }
    if (ch->kind == CharKind::Button) {
        // A button is a clip without a timeline; its children come from the state records
        // (buildButtonState).
        auto c = std::make_unique<Clip>(*this, ch, parent, nullptr);
        c->frame = 0;
        return c;
    }
    if (ch->kind == CharKind::Sound || ch->kind == CharKind::Font)
        return nullptr;
    // Shapes, morphs, text, bitmaps and video are plain display objects with no children.
    return std::make_unique<DisplayObject>(*this, ch, parent);
}

void Player::initialiseClip(Clip *c, const avm1::ObjectPtr &init)
{
    // Runs once per clip, guarded by the initialised flag.
    if (c->initialised)
        return;
    c->initialised = true;
    if (c->isButton()) {
        // A button starts in state 1 (up).
        buildButtonState(c, 1);
        return;
    }
    // The first frame is applied with its scripts queued, not run, and its placed clips
    // initialised. Then Avm2 is told, then the init object's enumerable properties are copied,
    // then the registered class runs as constructor with the clip's object as this.
    c->frame = 0;
    // The first frame's children exist when the constructor runs; its
    // scripts wait in the queue.
    applyFrame(c, 0, true);
    if (avm2_)
        avm2_->clipInitialised(c);
    if (init)
        for (const auto &e : init->props.entries())
            if (e.live && !(e.prop.attrs & avm1::Attr::DontEnum))
                interp_->set(c->object(), e.name, interp_->get(init, e.name));
    if (const avm1::ObjectPtr cls = avm1ClassOf(c->character, movieOf(c))) {
        // The clip becomes an instance of its registered class.
        avm1::ObjectPtr obj = c->object();
        const avm1::Value proto = interp_->get(cls, QStringLiteral("prototype"));
        if (proto.type == avm1::Value::Obj)
            obj->proto = proto.o;
        interp_->define(obj, QStringLiteral("__constructor__"), avm1::Value(cls), avm1::Attr::DontEnum);
        interp_->call(avm1::Value(cls), avm1::Value(obj), {});
    }
}

void Player::buildButtonState(Clip *b, int state)
{
    // State bits follow the records' mask: 1 up, 2 over, 4 down, 8 hit.
    const auto *btn = static_cast<const ButtonChar *>(b->character);
    b->buttonState = state;
    // Children of the old state go; those of the new one come (kept when
    // the same record shows in both).
    std::map<int, const ButtonRecord *> wanted;
    // One wanted record per depth; a later record at the same depth overrides an earlier one.
    // Example: for state 2, a record with states 0x3 is wanted and one with 0x4 is not.
    for (const ButtonRecord &r : btn->records)
        if (r.states & state)
            wanted[r.depth] = &r;
    std::vector<int> drop;
    // A child stays only when the new state has a record at its depth with the same character,
    // which keeps shared parts from being rebuilt.
    for (auto &[d, ch] : b->children)
        if (!wanted.count(d) || wanted[d]->charId != ch->characterId())
            drop.push_back(d);
    for (int d : drop)
        b->removeChild(d);
    // Depths still occupied (children kept above) are not remade.
    for (auto &[d, r] : wanted) {
        if (b->children.count(d))
            continue;
        auto o = instantiate(movieOf(b).character(r->charId), b);
        if (!o)
            continue;
        o->depth = d;
        o->setMatrixFromPlacement(r->matrix);
        o->cxform = r->cxform;
        Clip *oc = o->asClip();
        b->children[d] = std::move(o);
        // Child clips enter their first frame at once.
        if (oc)
            initialiseClip(oc);
    }
}

void Player::applyFrame(Clip *c, int frame, bool runScripts, bool placements, bool removalsOnly)
{
    // Out-of-range frames and clips without a timeline do nothing. runScripts queues DoAction,
    // runs DoInitAction and starts sounds. placements allows place and remove tags, and
    // removalsOnly keeps only the removes (stepClip uses it before the frame number changes).
    if (!c->timeline || frame < 0 || frame >= int(c->timeline->frames.size()))
        return;
    const Frame &f = c->timeline->frames[size_t(frame)];
    // Marks where this call's placed clips begin in pendingInit_, so nested applyFrame calls each
    // finish only their own.
    const size_t firstPending = pendingInit_.size();
    for (const ControlTag &tag : f.tags) {
        switch (tag.code) {
        case TagCode::PlaceObject:
        case TagCode::PlaceObject2:
        case TagCode::PlaceObject3:
            if (placements && !removalsOnly)
                placeObject(c, tag, false);
            break;
        case TagCode::RemoveObject:
        case TagCode::RemoveObject2: {
            if (!placements)
                break;
            ByteReader r(tag.body);
            // RemoveObject carries a character id before the depth; it is skipped.
            if (tag.code == TagCode::RemoveObject)
                r.u16();
            const int d = r.u16();
            DisplayObject *o = c->childAt(d);
            // Children made by scripts (attachMovie, duplicate) are never removed by the timeline.
            if (o && !o->scripted)
                c->removeChild(d);
            break;
        }
        case TagCode::DoAction:
            if (runScripts)
                queueActions(c, tag.body);
            break;
        case TagCode::DoInitAction:
            // Init actions (class definitions) run at once, before the
            // clips of the frame are made.
            if (runScripts) {
                ByteReader r(tag.body);
                // The sprite id is read and not used; the actions run at once with the clip as
                // target, but only in ActionScript 1 movies and while budget is left.
                r.u16();
                if (!movie_->isAvm2 && interp_->budget > 0)
                    interp_->runActions(c, r.rest());
            }
            break;
        case TagCode::StartSound:
        case TagCode::StartSound2:
            // A loaded movie's sounds are its own; the mixer knows only ours.
            if (runScripts && tag.code == TagCode::StartSound && !c->movie) {
                ByteReader r(tag.body);
                const uint16_t id = r.u16();
                const uint8_t flags = r.u8();
                // Flag bits read here: 0x20 stop, 0x01 in point, 0x02 out point (read and
                // ignored), 0x04 loop count, 0x10 passed to startSound; any other data after them
                // is not read.
                const bool stopIt = flags & 0x20;
                soundLog.push_back({currentFrame(), id, stopIt});
                // In point (in 44.1 kHz samples), out point, loop count.
                const double in = (flags & 0x01) ? r.u32() / 44100.0 : 0;
                if (flags & 0x02)
                    r.u32();
                const int loops = (flags & 0x04) ? r.u16() : 1;
                if (stopIt)
                    audio_->stopSound(id);
                else
                    audio_->startSound(id, (flags & 0x10) != 0, r.overrun() ? 0 : in, r.overrun() ? 1 : loops);
            }
            break;
        case TagCode::SoundStreamBlock:
            // Stream blocks play only for the root, keyed by this frame number.
            if (runScripts && c == root_.get())
                audio_->streamBlock(frame, tag.body);
            break;
        default:
            break;
        }
    }
    // Children placed in this frame enter their first frame after the
    // parent's own scripts are queued.
    while (pendingInit_.size() > firstPending) {
        std::vector<Clip *> batch(pendingInit_.begin() + qsizetype(firstPending), pendingInit_.end());
        pendingInit_.resize(firstPending);
        for (Clip *child : batch)
            if (!child->removed) {
                // ActionScript 1 clips go through avm1Instantiated. The others run their
                // initialize and construct handlers at once, then initialise and hear Load, unless
                // those handlers removed them.
                if (!movie_->isAvm2) {
                    avm1Instantiated(child, true);
                    continue;
                }
                for (const ClipAction &a : child->clipActions)
                    if (a.events & (ClipEvent::Initialize | ClipEvent::Construct))
                        interp_->runActions(child, a.actions);
                if (child->removed)
                    continue;
                initialiseClip(child);
                fireClipEvent(child, ClipEvent::Load);
            }
    }
    // Avm2 hears of the frame after its children exist.
    if (runScripts && avm2_)
        avm2_->frameEntered(c, frame);
}

Placement Player::parsePlacement(const Clip *c, const ControlTag &tag) const
{
    return parsePlacementOf(movieOf(c), tag);
}

Placement Player::parsePlacementOf(const Movie &movie, const ControlTag &tag)
{
    // movie_ here is the given movie, not the player's, because the function is static.
    const Movie *movie_ = &movie;
    Placement pl;
    ByteReader r(tag.body);
    // The first PlaceObject form always has a character and a matrix, and a colour transform
    // without alpha only when bytes remain.
    if (tag.code == TagCode::PlaceObject) {
        pl.charId = r.u16();
        pl.depth = r.u16();
        pl.matrix = readMatrix(r);
        pl.hasChar = pl.hasMatrix = true;
        if (!r.atEnd()) {
            pl.cxform = readCxform(r, false);
            pl.hasCx = true;
        }
        return pl;
    }
    // PlaceObject2 flags: 0x80 clip actions, 0x40 clip depth, 0x20 name, 0x10 ratio, 0x08 colour
    // transform, 0x04 matrix, 0x02 character, 0x01 move. PlaceObject3 adds a second flag byte.
    const uint8_t f = r.u8();
    uint8_t f2 = 0;
    if (tag.code == TagCode::PlaceObject3)
        f2 = r.u8();
    const bool hasActions = f & 0x80, hasClipDepth = f & 0x40, hasName = f & 0x20, hasRatio = f & 0x10;
    pl.hasCx = f & 0x08;
    pl.hasMatrix = f & 0x04;
    pl.hasChar = f & 0x02;
    pl.move = f & 0x01;
    pl.depth = r.u16();
    // A class name is read and dropped.
    if (f2 & 0x08 || ((f2 & 0x10) && pl.hasChar))
        r.cstring(); // class name
    if (pl.hasChar)
        pl.charId = r.u16();
    if (pl.hasMatrix)
        pl.matrix = readMatrix(r);
    if (pl.hasCx)
        pl.cxform = readCxform(r, true);
    if (hasRatio) {
        pl.hasRatio = true;
        pl.ratio = r.u16();
    }
    if (hasName) {
        pl.hasName = true;
        pl.name = movie_->decodeString(r.cstring());
    }
    if (hasClipDepth) {
        pl.hasClipDepth = true;
        pl.clipDepth = r.u16();
    }
    if (tag.code == TagCode::PlaceObject3) {
        if (f2 & 0x01) {
            pl.hasFilters = true;
            pl.filters = readFilters(r);
        }
        if (f2 & 0x02)
            pl.blend = r.u8();
        if (f2 & 0x04)
            pl.cacheAsBitmap = r.u8() != 0;
        // The byte under bit 0x20 is read and dropped.
        if (f2 & 0x20)
            r.u8();
        if (f2 & 0x40)
            pl.opaque = readRgba(r);
    }
    if (hasActions) {
        pl.hasActions = true;
        // A reserved word and the all-events mask are skipped; the mask and each record's event
        // flags are 32 bits from version 6, 16 before.
        r.u16();
        const bool wide = movie_->version() >= 6;
        wide ? r.u32() : r.u16();
        // Records run until zero event flags or until the tag runs out.
        while (!r.overrun()) {
            const uint32_t ev = wide ? r.u32() : r.u16();
            if (ev == 0)
                break;
            uint32_t size = r.u32();
            ClipAction a;
            a.events = ev;
            if (ev & ClipEvent::KeyPress) {
                a.key = r.u8();
                // The key byte counts inside the record size. Example: size 10 with KeyPress means
                // one key byte and 9 bytes of actions; a size of 0 stays 0.
                size = size ? size - 1 : 0;
            }
            a.actions = r.bytes(qsizetype(size));
            pl.actions.push_back(a);
        }
    }
    return pl;
}

void Player::applyProperties(DisplayObject *target, const Placement &pl)
{
    // Only the fields the tag carries are set. A matrix is ignored once a script has set the
    // transform; blend and cacheAsBitmap use -1 for unset and opaque an invalid colour.
    if (pl.hasMatrix && !target->transformFromScript)
        target->setMatrixFromPlacement(pl.matrix);
    if (pl.hasCx)
        target->cxform = pl.cxform;
    if (pl.hasRatio)
        target->ratio = pl.ratio;
    if (pl.hasName)
        target->name = pl.name;
    if (pl.hasClipDepth)
        target->clipDepth = pl.clipDepth;
    if (pl.hasActions)
        target->clipActions = pl.actions;
    if (pl.blend >= 0)
        target->blendMode = pl.blend;
    if (pl.opaque.isValid())
        target->opaqueBackground = pl.opaque;
    if (pl.cacheAsBitmap >= 0)
        target->cacheAsBitmap = pl.cacheAsBitmap;
    if (pl.hasFilters)
        target->filters = pl.filters;
}

void Player::placeObject(Clip *c, const ControlTag &tag, bool)
{
    applyPlacement(c, parsePlacement(c, tag));
}

void Player::applyPlacement(Clip *c, const Placement &pl)
{
    // Five cases follow: an ActionScript 3 character swap, a new instance, a move of the existing
    // object, or nothing.
    DisplayObject *existing = c->childAt(pl.depth);
    DisplayObject *target = nullptr;
    bool announce = false;
    // ActionScript 3 keeps a replaced shape (or text, or morph) the same
    // object, now drawing the new character.
    if (pl.hasChar && pl.move && existing && movie_->isAvm2 && !existing->asClip() && existing->character
        && existing->characterId() != pl.charId)
        if (const Character *ch = movie_->character(pl.charId); ch && ch->kind == existing->kind()
            && (ch->kind == CharKind::Shape || ch->kind == CharKind::Morph || ch->kind == CharKind::Text)) {
            existing->character = ch;
            existing->renderCache.reset();
            applyProperties(existing, pl);
            return;
        }
    // A new instance is made when the tag names a character and is not a move of the same
    // character. Example: a move naming id 7 at a depth holding id 5 replaces it; a move naming id
    // 7 over id 7 only changes properties.
    if (pl.hasChar && (!pl.move || !existing || existing->characterId() != pl.charId)) {
        auto o = instantiate(movieOf(c).character(pl.charId), c);
        if (!o)
            return;
        o->depth = pl.depth;
        if (existing) {
            // Replacing keeps what this tag does not set.
            if (!pl.hasMatrix)
                o->setMatrixFromPlacement(existing->matrix);
            if (!pl.hasCx)
                o->cxform = existing->cxform;
            if (pl.move && !pl.hasName)
                o->name = existing->name;
            // The old object leaves before the new one takes the slot; one with unload handlers
            // steps aside to a negative depth.
            c->removeChild(pl.depth);
        }
        target = o.get();
        Clip *oc = o->asClip();
        c->children[pl.depth] = std::move(o);
        // ActionScript 3 names every display object it places.
        if (!pl.hasName && ((oc && !oc->isButton()) || movie_->isAvm2))
            target->name = QStringLiteral("instance%1").arg(++instanceCounter_);
        // New clips wait in pendingInit_ until applyFrame or rebuildTo finishes them; other
        // objects are announced to Avm2 after their properties are set.
        if (oc)
            pendingInit_.push_back(oc);
        else if (avm2_)
            announce = true;
    } else if (existing && pl.move) {
        target = existing;
    } else {
        return;
    }
    applyProperties(target, pl);
    if (announce)
        avm2_->placed(target);
}

void Player::queueActions(Clip *c, QByteArrayView code)
{
    ScriptAction a;
    a.clip = c;
    a.code = {code};
    queueScript(std::move(a));
}

void Player::queueScript(ScriptAction a)
{
    // Initialize runs before Construct, and both before ordinary frame scripts and methods.
    const int priority = a.type == ScriptAction::Initialize ? 2 : a.type == ScriptAction::Construct ? 1 : 0;
    scriptQueue_[priority].push_back(std::move(a));
}

void Player::runQueue()
{
    // ActionScript 3 movies never run these queued ActionScript 1 scripts; they are dropped.
    if (movie_->isAvm2) {
        for (auto &q : scriptQueue_)
            q.clear();
        return;
    }
    // Always the first of the highest priority: what a script queues
    // ahead of the rest runs before them.
    for (int guard = 0; guard < 1000000; ++guard) {
        std::deque<ScriptAction> *q = nullptr;
        for (int p = 2; p >= 0 && !q; --p)
            if (!scriptQueue_[p].empty())
                q = &scriptQueue_[p];
        if (!q || interp_->budget <= 0)
            break;
        ScriptAction a = std::move(q->front());
        q->pop_front();
        Clip *c = a.clip;
        // What was queued for a clip that has gone since does not run.
        if (!c || ((c->removed || c->unloading) && !a.unload))
            continue;
        switch (a.type) {
        case ScriptAction::Normal:
        case ScriptAction::Initialize:
            for (QByteArrayView code : a.code)
                if (!c->removed || a.unload)
                    interp_->runActions(c, code);
            break;
        case ScriptAction::Construct: {
            for (QByteArrayView code : a.code)
                interp_->runActions(c, code);
            // The constructor runs after the construct handlers, only while the clip is still
            // there.
            if (a.constructor && !c->removed)
                interp_->callConstructorOn(a.constructor, c->object());
            break;
        }
        case ScriptAction::Method: {
            // The method is looked up when it runs, so a handler set by an earlier script is
            // found.
            const avm1::ObjectPtr obj = c->object();
            const avm1::Value fn = interp_->get(obj, QLatin1String(a.method));
            if (fn.type == avm1::Value::Obj && fn.o->isFunction())
                interp_->call(fn, avm1::Value(obj), a.args);
            break;
        }
        }
    }
    for (auto &q : scriptQueue_)
        q.clear();
}

void Player::fireClipEvent(DisplayObject *o, uint32_t event, uint8_t key)
{
    // Buttons use buttonTransition instead; plain objects have no events.
    Clip *c = o->asClip();
    if (!c || c->isButton())
        return;
    // With LoadMethodLater, only the timeline's handlers are queued; runFrameAvm1 queues onLoad
    // itself after the first frame.
    const bool methodLater = event & ClipEvent::LoadMethodLater;
    event &= ~uint32_t(ClipEvent::LoadMethodLater);
    const bool unload = event == ClipEvent::Unload;
    // The handlers of the timeline first, then the one a script set.
    for (const ClipAction &a : o->clipActions)
        if ((a.events & event) && (event != ClipEvent::KeyPress || a.key == key)) {
            ScriptAction s;
            s.clip = c;
            s.code = {a.actions};
            s.unload = unload;
            queueScript(std::move(s));
        }
    static const std::pair<uint32_t, const char *> names[] = {
        {ClipEvent::EnterFrame, "onEnterFrame"}, {ClipEvent::Load, "onLoad"}, {ClipEvent::MouseDown, "onMouseDown"},
        {ClipEvent::MouseUp, "onMouseUp"}, {ClipEvent::MouseMove, "onMouseMove"}, {ClipEvent::KeyDown, "onKeyDown"},
        {ClipEvent::KeyUp, "onKeyUp"}, {ClipEvent::Unload, "onUnload"}, {ClipEvent::Press, "onPress"},
        {ClipEvent::Release, "onRelease"}, {ClipEvent::ReleaseOutside, "onReleaseOutside"}, {ClipEvent::RollOver, "onRollOver"},
        {ClipEvent::RollOut, "onRollOut"}, {ClipEvent::DragOver, "onDragOver"}, {ClipEvent::DragOut, "onDragOut"},
        {ClipEvent::Data, "onData"}};
    // The event must equal one table entry exactly, so a combined mask queues no method.
    for (const auto &[ev, nm] : names)
        if (ev == event && !methodLater) {
            // Keys reach a clip's own handlers only when it has the focus.
            if ((event == ClipEvent::KeyDown || event == ClipEvent::KeyUp) && focus_ != o)
                break;
            ScriptAction s;
            s.type = ScriptAction::Method;
            s.clip = c;
            s.method = nm;
            s.unload = unload;
            queueScript(std::move(s));
        }
}

void Player::avm1Instantiated(Clip *c, bool byTimeline, const avm1::ObjectPtr &init)
{
    // A rising counter; tick runs clips with higher values first.
    c->execOrder = ++execCounter_;
    if (c->isButton()) {
        // Buttons need only their up state built.
        initialiseClip(c);
        return;
    }
    const avm1::ObjectPtr cls = avm1ClassOf(c->character, movieOf(c));
    avm1::ObjectPtr obj = c->object();
    if (cls) {
        // The class prototype is set before any of the clip's scripts run, so they find its
        // methods.
        if (const avm1::Value proto = interp_->get(cls, QStringLiteral("prototype")); proto.type == avm1::Value::Obj)
            obj->proto = proto.o;
        // As made by new: the object knows its class.
        interp_->define(obj, QStringLiteral("__constructor__"), avm1::Value(cls), avm1::Attr::DontEnum);
    }
    std::vector<QByteArrayView> initialize, construct;
    for (const ClipAction &a : c->clipActions) {
        if (a.events & ClipEvent::Initialize)
            initialize.push_back(a.actions);
        if (a.events & ClipEvent::Construct)
            construct.push_back(a.actions);
    }
    // Timeline clips queue initialize at priority 2 and construct, then the constructor, at 1,
    // ahead of frame scripts; their first frame is then entered below.
    if (byTimeline) {
        // The timeline's clips are built after the frame's changes.
        ScriptAction i;
        i.type = ScriptAction::Initialize;
        i.clip = c;
        i.code = initialize;
        queueScript(std::move(i));
        ScriptAction k;
        k.type = ScriptAction::Construct;
        k.clip = c;
        k.code = construct;
        k.constructor = cls;
        queueScript(std::move(k));
    } else {
        // A script's clips are built at once: their first frame's content,
        // then the init object's properties (which may size it), then the
        // constructor.
        runFrameAvm1(c, [&] {
            if (init)
                for (const auto &e : init->props.entries())
                    if (e.live && !(e.prop.attrs & avm1::Attr::DontEnum))
                        interp_->set(obj, e.name, interp_->get(init, e.name));
            for (QByteArrayView code : construct)
                interp_->runActions(c, code);
            if (cls && !c->removed)
                interp_->callConstructorOn(cls, obj);
        });
        return;
    }
    if (!c->removed)
        runFrameAvm1(c);
}

void Player::runFrameAvm1(Clip *c, const std::function<void()> &afterFirstFrame)
{
    // Buttons and removed clips have no frames to run.
    if (c->removed || c->isButton())
        return;
    // The first call per clip only dispatches load and enters frame 0 when no frame has been
    // entered yet; onLoad then waits in the queue behind the first frame's scripts.
    if (!c->loadDispatched) {
        // The load handlers of the timeline come before the first frame's
        // scripts; onLoad after them, so that the first frame may set it.
        c->loadDispatched = true;
        fireClipEvent(c, ClipEvent::Load | ClipEvent::LoadMethodLater);
        if (c->frame < 0 && c->timeline) {
            c->initialised = true;
            c->frame = 0;
            applyFrame(c, 0, true);
        }
        if (afterFirstFrame && !c->removed)
            afterFirstFrame();
        ScriptAction s;
        s.type = ScriptAction::Method;
        s.clip = c;
        s.method = "onLoad";
        queueScript(std::move(s));
        return;
    }
    // Later calls hear enterFrame, then advance by one frame if playing.
    fireClipEvent(c, ClipEvent::EnterFrame);
    if (!c->playing || !c->timeline)
        return;
    c->initialised = true;
    const int total = c->totalFrames();
    if (c->frame < 0) {
        c->frame = 0;
        applyFrame(c, 0, true);
    } else if (c->frame + 1 < total) {
        ++c->frame;
        applyFrame(c, c->frame, true);
    } else if (total > 1) {
        rebuildTo(c, 0);
        c->frame = 0;
        applyFrame(c, 0, true, false);
    }
}

void Player::advanceClip(Clip *c)
{
    // Used for ActionScript 3 movies without Avm2. Children step before their parent, and only
    // clips already initialised.
    if (c->removed)
        return;
    // Children that were there before this frame step first (in depth
    // order, from a list taken first, since scripts change it); clips
    // that come into being during this frame wait for the next.
    std::vector<DisplayObject *> kids;
    for (auto &[d, ch] : c->children)
        kids.push_back(ch.get());
    for (DisplayObject *k : kids)
        if (!k->removed && k->bornTick != ticks_)
            if (Clip *kc = k->asClip(); kc && kc->initialised)
                advanceClip(kc);
    if (c->removed)
        return;
    if (!c->isButton() && c->initialised && c->playing && c->timeline) {
        const int total = c->totalFrames();
        // Same stepping and looping as runFrameAvm1, without enterFrame.
        if (c->frame + 1 < total) {
            ++c->frame;
            applyFrame(c, c->frame, true);
        } else if (total > 1) {
            rebuildTo(c, 0);
            c->frame = 0;
            applyFrame(c, 0, true, false);
        }
    }
}

// The frame numbers step first; each frame is built after enterFrame.
void Player::stepClip(Clip *c)
{
    // Used only when Avm2 exists. stepPending records what is left after enterFrame: 3 the frame
    // is built and waits for Avm2, 2 a loop back to 0 needs rebuilding, 1 a frame needs applying.
    if (c->removed)
        return;
    for (auto &[d, ch] : c->children)
        if (!ch->removed && ch->bornTick != ticks_)
            if (Clip *kc = ch->asClip(); kc && kc->initialised)
                stepClip(kc);
    finishStep(c); // one left from when it was off the list
    if (!c->isButton() && c->initialised && c->playing && c->timeline) {
        const int total = c->totalFrames();
        if (c->frame + 1 < total) {
            // What the next frame removes goes before the frame changes;
            // what it places is there for enterFrame, built after it.
            applyFrame(c, c->frame + 1, false, true, true);
            ++c->frame;
            // Avm2 holds the building of new children until finishStep reports the frame built.
            avm2_->holdBuilding(true);
            applyFrame(c, c->frame, true);
            avm2_->holdBuilding(false);
            c->stepPending = 3;
        } else if (total > 1) {
            // Looping sets frame 0 now but rebuilds only in finishStep.
            c->frame = 0;
            c->stepPending = 2;
        }
    }
}

// Scripts may have changed the tree since: what is still on it, children first.
void Player::finishSteps(Clip *c)
{
    std::vector<DisplayObject *> kids;
    for (auto &[d, ch] : c->children)
        kids.push_back(ch.get());
    // Only children still attached to this clip are finished, since scripts may have removed or
    // moved them.
    for (DisplayObject *k : kids)
        if (Clip *kc = k->asClip(); kc && !kc->removed && k->parent == c)
            finishSteps(kc);
    finishStep(c);
}

void Player::finishStep(Clip *c)
{
    // Cleared before acting, so a reentrant call does not repeat the step.
    const uint8_t step = c->stepPending;
    c->stepPending = 0;
    if (c->removed || !step)
        return;
    if (step == 3) {
        avm2_->built(c);
    } else if (step == 1) {
        applyFrame(c, c->frame, true);
    } else {
        rebuildTo(c, 0);
        applyFrame(c, 0, true, false);
    }
}

void Player::collectEnterFrame(Clip *c)
{
    std::vector<DisplayObject *> kids;
    for (auto &[d, ch] : c->children)
        kids.push_back(ch.get());
    // Topmost children first, each subtree before its parent, then the clip itself.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Clip *kc = (*it)->asClip(); kc && !kc->removed)
            collectEnterFrame(kc);
    fireClipEvent(c, ClipEvent::EnterFrame);
}

void Player::tick()
{
    // Pending data loads finish before any clip steps.
    interp_->budget = instructionBudget;
    ++ticks_;
    if (!dataLoads_.empty())
        finishDataLoads();
    if (avm2_) {
        // Frame numbers advance, Avm2 hears enterFrame, the pending frames are built, then
        // enterFrame events are queued.
        stepClip(root_.get());
        avm2_->enterFrame();
        finishSteps(root_.get());
        collectEnterFrame(root_.get());
    } else if (movie_->isAvm2) {
        advanceClip(root_.get());
        collectEnterFrame(root_.get());
    } else {
        // Every clip runs its frame, the newest first; clips made during
        // this frame have run their first already.
        std::vector<Clip *> clips;
        // Every non-button clip under every level.
        std::function<void(Clip *)> collect = [&](Clip *c) {
            clips.push_back(c);
            for (auto &[d, ch] : c->children)
                if (Clip *cc = ch->asClip(); cc && !cc->removed && !cc->isButton())
                    collect(cc);
        };
        for (Clip *l : levels())
            collect(l);
        // Newest first by execOrder; stable so that ties keep tree order.
        std::stable_sort(clips.begin(), clips.end(), [](Clip *a, Clip *b) { return a->execOrder > b->execOrder; });
        std::vector<DisplayObject *> alive(clips.begin(), clips.end());
        for (Clip *c : clips)
            if (!c->removed)
                runFrameAvm1(c);
    }
    runQueue();
    // Loaders hear that what they loaded has run its first frame, the
    // latest first.
    if (!loadInits_.empty()) {
        std::vector<std::pair<avm1::ObjectPtr, avm1::ObjectPtr>> inits;
        inits.swap(loadInits_);
        // Latest first, and only for loaded movies that still have a display object.
        for (auto it = inits.rbegin(); it != inits.rend(); ++it)
            if (it->second->display)
                interp_->callMethod(it->first, QStringLiteral("broadcastMessage"),
                                    {avm1::Value(QStringLiteral("onLoadInit")), avm1::Value(it->second)});
        runQueue();
    }
    // Movies asked for during the frame come at its end (a missing file is
    // reported at once); they play from the next.
    if (!movieLoads_.empty())
        finishMovieLoads();
    if (avm2_)
        avm2_->frameDone();
    // Timers set by setInterval and setTimeout.
    elapsedMs += 1000.0 / std::max(1.0, movie_->header.frameRate);
    interp_->runTimers(elapsedMs);
    runQueue();
    // Unloading clips leave, and only then are removed objects freed.
    finishUnloads();
    graveyard_.clear();
    // Script objects that only hold each other go, now and then.
    if (ticks_ % 64 == 0)
        interp_->collectGarbage();
}

int Player::currentFrame() const
{
    // Zero-based, and 0 before any frame was entered.
    return std::max(0, root_->frame);
}

int Player::totalFrames() const
{
    return root_->totalFrames();
}

bool Player::isPlaying() const
{
    // A one-frame movie never counts as playing.
    return root_->playing && root_->totalFrames() > 1;
}

void Player::play()
{
    root_->playing = true;
}

void Player::stop()
{
    root_->playing = false;
}

void Player::rewind()
{
    gotoFrame(0, false);
}

void Player::gotoFrame(int frame, bool andPlay)
{
    // The frame is zero-based; the queue runs at once, as in tick.
    interp_->budget = instructionBudget;
    gotoClipFrame(root_.get(), frame, andPlay);
    runQueue();
    finishUnloads();
    graveyard_.clear();
}

void Player::rebuildTo(Clip *c, int target)
{
    // The net placements of frames 0..target: what stands at each depth.
    std::map<int, Placement> net;
    // Replays the place and remove tags of frames 0..target without making anything. A tag with a
    // new character replaces the depth's entry, and a move merges only the fields it sets.
    // Example: A at depth 1 in frame 0 and a move with matrix M in frame 1 gives A with M for
    // target 1; a removal of depth 1 in frame 2 leaves nothing there for target 2.
    for (int f = 0; f <= target && f < int(c->timeline->frames.size()); ++f) {
        for (const ControlTag &tag : c->timeline->frames[size_t(f)].tags) {
            if (tag.code == TagCode::PlaceObject || tag.code == TagCode::PlaceObject2 || tag.code == TagCode::PlaceObject3) {
                Placement pl = parsePlacement(c, tag);
                auto it = net.find(pl.depth);
                if (pl.hasChar && (!pl.move || it == net.end() || it->second.charId != pl.charId)) {
                    net[pl.depth] = pl;
                } else if (it != net.end()) {
                    Placement &old = it->second;
                    if (pl.hasMatrix) { old.hasMatrix = true; old.matrix = pl.matrix; }
                    if (pl.hasCx) { old.hasCx = true; old.cxform = pl.cxform; }
                    if (pl.hasRatio) { old.hasRatio = true; old.ratio = pl.ratio; }
                    if (pl.hasName) { old.hasName = true; old.name = pl.name; }
                    if (pl.hasClipDepth) { old.hasClipDepth = true; old.clipDepth = pl.clipDepth; }
                    if (pl.hasActions) { old.hasActions = true; old.actions = pl.actions; }
                    if (pl.blend >= 0) old.blend = pl.blend;
                    if (pl.opaque.isValid()) old.opaque = pl.opaque;
                    if (pl.cacheAsBitmap >= 0) old.cacheAsBitmap = pl.cacheAsBitmap;
                    if (pl.hasFilters) { old.hasFilters = true; old.filters = pl.filters; }
                }
            } else if (tag.code == TagCode::RemoveObject || tag.code == TagCode::RemoveObject2) {
                ByteReader r(tag.body);
                if (tag.code == TagCode::RemoveObject)
                    r.u16();
                net.erase(r.u16());
            }
        }
    }
    // Instances that would not stand there go; the rest stay as they are.
    std::vector<int> drop;
    // Script-made children stay; others go when their depth is empty in the net result or holds
    // another character.
    for (auto &[d, o] : c->children) {
        if (o->scripted)
            continue;
        auto it = net.find(d);
        if (it == net.end() || it->second.charId != o->characterId())
            drop.push_back(d);
    }
    for (int d : drop)
        c->removeChild(d);
    for (auto &[d, pl] : net) {
        DisplayObject *o = c->childAt(d);
        // A survivor gets the net properties, which may reset its name and colour and, unless a
        // script set it, its matrix.
        if (o && o->characterId() == pl.charId) {
            applyProperties(o, pl);
        } else {
            Placement fresh = pl;
            // Not a move, so applyPlacement makes a new instance.
            fresh.move = false;
            applyPlacement(c, fresh);
        }
    }
    // New children enter their first frame (scripts of the target frame
    // are queued by the caller).
    std::vector<Clip *> batch(pendingInit_.begin(), pendingInit_.end());
    pendingInit_.clear();
    for (Clip *child : batch)
        if (!child->removed)
            initialiseClip(child);
}

void Player::gotoClipFrame(Clip *c, int frame, bool andPlay)
{
    if (!c || c->isButton() || !c->timeline)
        return;
    // A step left over from stepClip finishes before the jump.
    finishStep(c);
    const int total = c->totalFrames();
    // Clamped to the timeline. Going to the current frame only sets playing and reruns nothing.
    frame = std::clamp(frame, 0, total - 1);
    c->playing = andPlay;
    if (frame == c->frame)
        return;
    // ActionScript 3 clips are on the frame gone to while the frames passed
    // over are built and while going back removes what goes.
    const int from = c->frame;
    if (movie_->isAvm2)
        c->frame = frame;
    // Forward: frames passed over are applied without scripts, then the target with them. Example:
    // from 2 to 5, frames 3 and 4 place and remove only. Backward: rebuild, then the target's
    // scripts without its placements.
    if (frame > from) {
        for (int f = from + 1; f < frame; ++f)
            applyFrame(c, f, false);
        c->frame = frame;
        applyFrame(c, frame, true);
    } else {
        rebuildTo(c, frame);
        c->frame = frame;
        applyFrame(c, frame, true, false);
    }
}

Clip *Player::attachMovie(Clip *parent, const QString &exportName, const QString &name, int depth, const avm1::ObjectPtr &init)
{
    const Movie &from = movieOf(parent);
    // The name is lower-cased before the lookup in exports.
    const auto id = from.exports.value(exportName.toLower(), 0);
    const Character *ch = from.character(id);
    if (!ch || !parent)
        return nullptr;
    auto o = instantiate(ch, parent);
    // Only sprites can be attached.
    if (!o || !o->asClip())
        return nullptr;
    Clip *c = o->asClip();
    c->depth = depth;
    c->name = name;
    // scripted keeps the timeline from removing or rebuilding it; whatever held the depth is
    // removed first.
    c->scripted = true;
    parent->removeChild(depth);
    parent->children[depth] = std::move(o);
    // The init object's properties come before the class constructor and
    // the load event see the clip.
    if (movie_->isAvm2) {
        initialiseClip(c, init);
        fireClipEvent(c, ClipEvent::Load);
    } else
        avm1Instantiated(c, false, init);
    return c;
}

Clip *Player::duplicate(DisplayObject *src, const QString &name, int depth, const avm1::ObjectPtr &init)
{
    // A copy takes the source's transform, colour, clip actions and its own copy of any drawing,
    // but not its script properties.
    if (!src || !src->parent || !src->character)
        return nullptr;
    Clip *parent = src->parent;
    auto o = instantiate(src->character, parent);
    if (!o || !o->asClip())
        return nullptr;
    Clip *c = o->asClip();
    c->depth = depth;
    c->name = name;
    c->scripted = true;
    c->matrix = src->matrix;
    c->xscale = src->xscale;
    c->yscale = src->yscale;
    c->rotation = src->rotation;
    c->cxform = src->cxform;
    c->clipActions = src->clipActions;
    if (src->drawing)
        c->drawing = std::make_shared<Drawing>(*src->drawing);
    parent->removeChild(depth);
    parent->children[depth] = std::move(o);
    if (movie_->isAvm2) {
        initialiseClip(c, init);
        fireClipEvent(c, ClipEvent::Load);
    } else
        avm1Instantiated(c, false, init);
    return c;
}

// --------------------------------------------------------------- targets

DisplayObject *Player::resolveTarget(const QString &pathIn, DisplayObject *from)
{
    // An empty path names the object itself.
    QString path = pathIn.trimmed();
    if (path.isEmpty())
        return from;
    // Names match case-sensitively only from version 7.
    const bool cs = movie_->version() >= 7;
    DisplayObject *cur = from;
    QStringList parts;
    // A leading slash starts from the top of the object's own chain, which may be a level rather
    // than the root.
    if (path.startsWith(QLatin1Char('/'))) {
        while (cur && cur->parent)
            cur = cur->parent;
        if (!cur)
            cur = root_.get();
        path = path.mid(1);
    }
    // Any slash, or no dot, means slash syntax; otherwise dots. Example: "a.b/c" splits as "a.b"
    // and "c".
    if (path.contains(QLatin1Char('/')) || !path.contains(QLatin1Char('.')))
        parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    else
        parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!cur)
            return nullptr;
        // "..", "_parent", "_root", "_levelN", "." and "this" are handled before child names; the
        // word matches ignore case. A missing step yields null.
        if (part == QLatin1String("..") || part.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0) {
            cur = cur->parent;
        } else if (part.compare(QLatin1String("_root"), Qt::CaseInsensitive) == 0) {
            while (cur->parent)
                cur = cur->parent;
        } else if (part.startsWith(QLatin1String("_level"), Qt::CaseInsensitive) && part.size() > 6 && part[6].isDigit()) {
            cur = level(part.mid(6).toInt());
        } else if (part == QLatin1String(".") || part.compare(QLatin1String("this"), Qt::CaseInsensitive) == 0) {
        } else {
            Clip *c = cur->asClip();
            cur = c ? c->childByName(part, cs) : nullptr;
        }
    }
    return cur;
}

// ------------------------------------------------------------ properties

avm1::Value Player::getProperty(DisplayObject *o, int index)
{
    if (!o)
        return {};
    // Indices follow the ActionScript 1 property numbers. Positions are in twips and returned in
    // pixels: dx 200 gives 10.
    Clip *c = o->asClip();
    switch (index) {
    case 0:
        return avm1::Value(o->matrix.dx() / 20.0);
    case 1:
        return avm1::Value(o->matrix.dy() / 20.0);
    case 2:
        return avm1::Value(o->xscale);
    case 3:
        return avm1::Value(o->yscale);
    case 4:
        // A sprite with no frames reports frame 0; otherwise the frame is one-based.
        if (c && c->timeline && (c->timeline->reportedFrames() == 0 || c->timeline->frames.empty()))
            return avm1::Value(0); // a sprite with no frames is on none
        return avm1::Value(c ? std::max(0, c->frame) + 1 : 1);
    case 5:
        return avm1::Value(c ? (c->timeline ? c->timeline->reportedFrames() : c->totalFrames()) : 1);
    case 6:
        return avm1::Value(o->cxform.am * 100);
    case 7:
        return avm1::Value(o->visible);
    case 8:
    case 9: {
        // Width and height of the bounds in the parent's space.
        const QRectF b = boundsIn(o, o->matrix);
        return avm1::Value((index == 8 ? b.width() : b.height()) / 20.0);
    }
    case 10:
        return avm1::Value(o->rotation);
    case 11:
        return avm1::Value(o->targetPath());
    case 12:
        return avm1::Value(c ? (c->timeline ? c->timeline->reportedFrames() : c->totalFrames()) : 1);
    case 13:
        return avm1::Value(o->name);
    case 14:
        return avm1::Value(QString());
    case 15:
    {
        const Movie &m = movieOf(o);
        return avm1::Value(m.url.isEmpty() ? QStringLiteral("file:///movie.swf") : m.url);
    }
    case 16:
        return avm1::Value(1);
    case 17: // _focusrect: the player's setting unless the object has one
        if (o != root_.get() && !o->focusRect.isUndefined())
            return o->focusRect;
        return o == root_.get() ? avm1::Value(rootFocusRect_) : avm1::Value::null();
    case 18:
        return avm1::Value(5);
    case 19:
        return avm1::Value(QStringLiteral("HIGH"));
    case 20:
    case 21: {
        bool ok = false;
        // Mouse position in the object's own space, or in stage space when the transform cannot be
        // inverted.
        const QTransform inv = o->worldTransform().inverted(&ok);
        const QPointF p = ok ? inv.map(mouse_) : mouse_;
        return avm1::Value((index == 20 ? p.x() : p.y()) / 20.0);
    }
    default:
        return {};
    }
}

QRectF Player::boundsIn(DisplayObject *o, const QTransform &t) const
{
    // Bounds in the space `t` maps to, in twips; an empty result is a null rectangle.
    QRectF b;
    if (o->drawing && !o->drawing->isEmpty())
        b = t.mapRect(o->drawing->bounds());
    if (o->character) {
        switch (o->character->kind) {
        case CharKind::Shape:
            b |= t.mapRect(static_cast<const ShapeChar *>(o->character)->data.bounds);
            break;
        case CharKind::Text: {
            const auto *text = static_cast<const TextChar *>(o->character);
            b = (text->matrix * t).mapRect(text->bounds);
            break;
        }
        case CharKind::EditText:
            b = t.mapRect(static_cast<const EditTextChar *>(o->character)->bounds);
            break;
        case CharKind::Morph:
            b = t.mapRect(static_cast<const MorphChar *>(o->character)->data.startBounds);
            break;
        case CharKind::Bitmap: {
            const QImage &img = static_cast<const BitmapChar *>(o->character)->image;
            // Bitmap and video sizes are pixels, times 20 for twips.
            b = t.mapRect(QRectF(0, 0, img.width() * 20.0, img.height() * 20.0));
            break;
        }
        case CharKind::Video: {
            const auto *v = static_cast<const VideoChar *>(o->character);
            b = t.mapRect(QRectF(0, 0, v->width * 20.0, v->height * 20.0));
            break;
        }
        default:
            break;
        }
    }
    // Children are added through their own matrices; a child that has no area adds nothing.
    if (Clip *c = o->asClip())
        for (auto &[k, ch] : c->children)
            if (!ch->removed) {
                // A flattened child covers nothing.
                const QRectF r = boundsIn(ch.get(), ch->matrix * t);
                if (r.width() > 0 && r.height() > 0)
                    b |= r;
            }
    return b.width() > 0 && b.height() > 0 ? b : QRectF();
}

void Player::setProperty(DisplayObject *o, int index, const avm1::Value &v)
{
    if (!o)
        return;
    // Numeric properties ignore values that are not finite.
    const double n = interp_->toNumber(v);
    const bool finite = std::isfinite(n);
    switch (index) {
    case 0:
        if (finite) {
            // Positions snap to whole twips: 10.07 px becomes 201.4, then 201.
            o->matrix = QTransform(o->matrix.m11(), o->matrix.m12(), o->matrix.m21(), o->matrix.m22(), std::trunc(n * 20), o->matrix.dy());
            o->transformFromScript = true;
        }
        break;
    case 1:
        if (finite) {
            o->matrix = QTransform(o->matrix.m11(), o->matrix.m12(), o->matrix.m21(), o->matrix.m22(), o->matrix.dx(), std::trunc(n * 20));
            o->transformFromScript = true;
        }
        break;
    case 2:
        if (finite) {
            o->xscale = n;
            o->updateMatrixFromScript();
        }
        break;
    case 3:
        if (finite) {
            o->yscale = n;
            o->updateMatrixFromScript();
        }
        break;
    case 6:
        if (finite) {
            o->cxform.am = n / 100;
            o->transformFromScript = true;
        }
        break;
    case 7:
        o->visible = interp_->toBool(v);
        break;
    case 8:
    case 9:
        // Unrotated text fields change their box instead: 100 px with xscale 50 gives 2000 / 0.5 =
        // 4000 twips of width.
        if (finite && n >= 0 && o->kind() == CharKind::EditText && o->rotation == 0 && (index == 8 ? o->xscale : o->yscale) != 0) {
            // A text field changes its box, in whole twips, not its scale.
            QRectF &b = o->ownTextChar()->bounds;
            const double twips = std::trunc(n * 20) / std::fabs((index == 8 ? o->xscale : o->yscale) / 100);
            index == 8 ? b.setWidth(twips) : b.setHeight(twips);
        } else if (finite && n >= 0) {
            // The scale that gives the size asked for, measured unrotated.
            const double size = [&] {
                const QRectF b = boundsIn(o, QTransform());
                return index == 8 ? b.width() : b.height();
            }();
            // Nothing to measure: the player flattens the clip along that axis.
            (index == 8 ? o->xscale : o->yscale) = size > 0 ? n * 20 / size * 100 : 0;
            o->updateMatrixFromScript();
        }
        break;
    case 10:
        if (finite) {
            // Brought into -180..180: 270 becomes -90, and -450 becomes -90.
            o->rotation = std::fmod(n, 360.0);
            if (o->rotation > 180)
                o->rotation -= 360;
            if (o->rotation < -180)
                o->rotation += 360;
            o->updateMatrixFromScript();
        }
        break;
    case 17:
        if (o == root_.get())
            rootFocusRect_ = interp_->toBool(v);
        else
            o->focusRect = interp_->version() >= 6 && v.isNullish() ? avm1::Value::null() : avm1::Value(interp_->toBool(v));
        break;
    case 13:
        o->name = interp_->toString(v);
        break;
    default:
        break;
    }
}

QStringList Player::takeTraces()
{
    // Hands over the collected traces and empties the list.
    return std::exchange(traces_, {});
}

// Notes how many URLs were requested before a user event; the destructor copies those requested
// during it to userUrls_. They stay in the interpreter's list for takeUrls as well.
Player::UserAction::UserAction(Player &p) : player(p), start(p.interp_->urls.size()) {}

Player::UserAction::~UserAction()
{
    player.userUrls_ += player.interp_->urls.mid(start);
}

QStringList Player::takeUserUrls()
{
    QStringList t;
    t.swap(userUrls_);
    return t;
}

QStringList Player::takeUrls()
{
    QStringList t = interp_->urls;
    interp_->urls.clear();
    return t;
}

// ------------------------------------------------------------------ input

Clip *Player::hitButtonOnStage(QPointF pt)
{
    // The highest level first.
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
        if (it->second->visible)
            if (Clip *hit = hitButton(it->second.get(), it->second->matrix, pt))
                return hit;
    // Levels are tried from the highest first, then the root.
    return hitButton(root_.get(), root_->matrix, pt);
}

Clip *Player::hitButton(Clip *c, const QTransform &world, QPointF pt)
{
    // Topmost first.
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        DisplayObject *o = it->second.get();
        // Topmost child first; hidden objects, removed objects and masks are skipped.
        if (!o->visible || o->removed || o->clipDepth)
            continue;
        Clip *oc = o->asClip();
        if (!oc)
            continue;
        const QTransform w = o->matrix * world;
        if (oc->isButton()) {
            const auto *btn = static_cast<const ButtonChar *>(oc->character);
            bool ok = false;
            const QPointF local = w.inverted(&ok).map(pt);
            if (!ok)
                continue;
            // Only hit-state records count. A shape is tested against its bounds first, then its
            // fill paths, and text by its bounds.
            for (const ButtonRecord &r : btn->records) {
                if (!(r.states & 8))
                    continue;
                const Character *hc = movieOf(oc).character(r.charId);
                if (!hc)
                    continue;
                bool ok2 = false;
                const QPointF lp = r.matrix.inverted(&ok2).map(local);
                if (!ok2)
                    continue;
                if (hc->kind == CharKind::Shape) {
                    const auto *s = static_cast<const ShapeChar *>(hc);
                    if (s->data.bounds.contains(lp))
                        for (const auto &g : s->built.groups)
                            for (const auto &p : g.fills)
                                if (p.contains(lp))
                                    return oc;
                } else if (hc->kind == CharKind::Text || hc->kind == CharKind::EditText || hc->kind == CharKind::Sprite) {
                    QRectF b = hc->kind == CharKind::Text ? static_cast<const TextChar *>(hc)->bounds
                             : hc->kind == CharKind::EditText ? static_cast<const EditTextChar *>(hc)->bounds
                                                              : QRectF();
                    if (b.contains(lp))
                        return oc;
                }
            }
        } else if (isClipButton(oc)) {
            // A clip with press or roll handlers is a button over all it shows.
            if (hitsContent(oc, w, pt))
                return oc;
        } else if (Clip *hit = hitButton(oc, w, pt)) {
            // Other clips are searched for buttons inside them; the first hit wins.
            return hit;
        }
    }
    return nullptr;
}

bool Player::isClipButton(Clip *c)
{
    // Timeline mouse handlers make a clip a button regardless of its enabled property.
    constexpr uint32_t mouseEvents = ClipEvent::Press | ClipEvent::Release | ClipEvent::ReleaseOutside | ClipEvent::RollOver
                                   | ClipEvent::RollOut | ClipEvent::DragOver | ClipEvent::DragOut;
    for (const ClipAction &a : c->clipActions)
        if (a.events & mouseEvents)
            return true;
    if (!c->hasScriptObject())
        return false;
    const avm1::ObjectPtr obj = c->object();
    // enabled set to false turns the handlers off; any of the named handlers, as functions, turns
    // it on.
    if (const avm1::Value enabled = interp_->get(obj, QStringLiteral("enabled")); enabled.type == avm1::Value::Bool && !enabled.b)
        return false;
    for (const char *name : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"}) {
        const avm1::Value fn = interp_->get(obj, QLatin1String(name));
        if (fn.type == avm1::Value::Obj && fn.o->isFunction())
            return true;
    }
    return false;
}

bool Player::hitsContent(DisplayObject *o, const QTransform &world, QPointF pt)
{
    if (!o->visible || o->removed)
        return false;
    bool ok = false;
    const QPointF local = world.inverted(&ok).map(pt);
    if (!ok)
        return false;
    auto inFills = [&](const BuiltShape &b) {
        for (const auto &g : b.groups)
            for (const auto &p : g.fills)
                if (p.contains(local))
                    return true;
        return false;
    };
    // A point counts when it falls in a drawing's or shape's fills, or inside the bounds of text,
    // bitmaps, video or morphs, or on any child except masks.
    if (o->drawing && inFills(o->drawing->built()))
        return true;
    if (o->character) {
        switch (o->character->kind) {
        case CharKind::Shape: {
            const auto *s = static_cast<const ShapeChar *>(o->character);
            if (s->data.bounds.contains(local) && inFills(s->built))
                return true;
            break;
        }
        case CharKind::Text:
        case CharKind::EditText:
        case CharKind::Bitmap:
        case CharKind::Video:
        case CharKind::Morph:
            if (boundsIn(o, QTransform()).contains(local))
                return true;
            break;
        default:
            break;
        }
    }
    if (Clip *c = o->asClip())
        for (auto &[d, ch] : c->children)
            if (!ch->clipDepth && hitsContent(ch.get(), ch->matrix * world, pt))
                return true;
    return false;
}

void Player::buttonTransition(Clip *b, int newState, uint16_t condition)
{
    if (!b || b->removed)
        return;
    // Condition bits come from the button condition bits; a clip acting as a button hears the
    // mapped clip events.
    if (!b->isButton()) {
        // A clip acting as a button hears the matching events.
        static const std::pair<uint16_t, uint32_t> events[] = {
            {0x0001, ClipEvent::RollOver}, {0x0002, ClipEvent::RollOut}, {0x0004, ClipEvent::Press}, {0x0008, ClipEvent::Release},
            {0x0010, ClipEvent::DragOut}, {0x0020, ClipEvent::DragOver}, {0x0040, ClipEvent::ReleaseOutside}};
        for (const auto &[cond, event] : events)
            if (condition & cond)
                fireClipEvent(b, event);
        // Frames labelled _up, _over and _down show the button's states.
        const char *label = newState == 4 ? "_down" : newState == 2 ? "_over" : "_up";
        // Goes to a label only when the state changes, so a repeated transition does not restart
        // the frame.
        if (b->timeline && newState != b->buttonState) {
            b->buttonState = newState;
            auto it = b->timeline->labels.constFind(labelKey(QLatin1String(label)));
            if (it != b->timeline->labels.constEnd())
                gotoClipFrame(b, it.value(), false);
        }
        return;
    }
    if (b->buttonState != newState)
        buildButtonState(b, newState);
    const auto *btn = static_cast<const ButtonChar *>(b->character);
    // A button's actions run on its parent's timeline, or on the root when it has none.
    for (const ButtonAction &a : btn->actions)
        if (a.conditions & condition)
            queueActions(b->parent ? b->parent : root_.get(), a.actions);
}

void Player::broadcast(uint32_t event)
{
    // Every clip hears mouse and key events, parents before children.
    std::function<void(Clip *)> each = [&](Clip *c) {
        fireClipEvent(c, event);
        std::vector<Clip *> kids;
        for (auto &[d, ch] : c->children)
            if (Clip *cc = ch->asClip())
                kids.push_back(cc);
        // Children are listed before the walk, and those removed meanwhile are skipped.
        for (Clip *k : kids)
            if (!k->removed)
                each(k);
    };
    for (Clip *l : levels())
        each(l);
    runQueue();
    finishUnloads();
    graveyard_.clear();
}

void Player::startDrag(DisplayObject *o, bool lockCenter, std::optional<QRectF> limit)
{
    dragged_ = o;
    dragLimit_ = limit;
    dragOffset_ = QPointF();
    // Without lockCenter, the offset is the object's origin minus the mouse, both in the parent's
    // space, so the grip point stays under the mouse.
    if (!lockCenter && o->parent) {
        // Keep the grip where the mouse took hold.
        bool ok = false;
        const QPointF m = o->parent->worldTransform().inverted(&ok).map(mouse_);
        if (ok)
            dragOffset_ = QPointF(o->matrix.dx(), o->matrix.dy()) - m;
    }
    followMouse();
}

void Player::followMouse()
{
    if (!dragged_)
        return;
    // Dragging stops by itself once the object is removed or detached.
    if (dragged_->removed || !dragged_->parent) {
        dragged_ = nullptr;
        return;
    }
    bool ok = false;
    const QPointF m = dragged_->parent->worldTransform().inverted(&ok).map(mouse_);
    if (!ok)
        return;
    QPointF p = m + dragOffset_;
    // The limit is in the parent's space.
    if (dragLimit_)
        p = QPointF(std::clamp(p.x(), dragLimit_->left(), dragLimit_->right()), std::clamp(p.y(), dragLimit_->top(), dragLimit_->bottom()));
    const QTransform &t = dragged_->matrix;
    // Only the translation moves; scale and rotation stay. The flag keeps placements from moving
    // it back.
    dragged_->matrix = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), p.x(), p.y());
    dragged_->transformFromScript = true;
}

// Mouse listeners of both script machines hear it, then every clip.
void Player::announceMouse(QPointF twips, const QString &event, uint32_t clipEvent)
{
    // "mouseMove" becomes "onMouseMove" for the Mouse listeners.
    interp_->notifyListeners(QStringLiteral("Mouse"), QStringLiteral("on") + event.at(0).toUpper() + event.mid(1));
    if (avm2_)
        avm2_->pointerEvent(event, twips);
    broadcast(clipEvent);
}

void Player::mouseMove(QPointF twips)
{
    mouse_ = twips;
    interp_->budget = instructionBudget;
    followMouse();
    Clip *hit = hitButtonOnStage(twips);
    // Leaving a button gives roll out, or drag out while the mouse is held. Entering gives over,
    // or down when returning to the pressed button, with drag over or roll over.
    if (hit != hoverButton_) {
        if (hoverButton_)
            buttonTransition(hoverButton_, 1, mouseDown_ ? 0x0010 : 0x0002);
        hoverButton_ = hit;
        if (hit)
            buttonTransition(hit, mouseDown_ && pressedButton_ == hit ? 4 : 2, mouseDown_ ? 0x0020 : 0x0001);
    }
    announceMouse(twips, QStringLiteral("mouseMove"), ClipEvent::MouseMove);
}

void Player::mouseDown(QPointF twips)
{
    const UserAction user(*this);
    mouse_ = twips;
    mouseDown_ = true;
    interp_->budget = instructionBudget;
    Clip *hit = hitButtonOnStage(twips);
    // The pressed button is remembered so that mouseUp knows whether the release was inside or
    // outside.
    hoverButton_ = hit;
    pressedButton_ = hit;
    if (hit)
        buttonTransition(hit, 4, 0x0004);
    announceMouse(twips, QStringLiteral("mouseDown"), ClipEvent::MouseDown);
}

void Player::mouseUp(QPointF twips)
{
    const UserAction user(*this);
    mouse_ = twips;
    mouseDown_ = false;
    interp_->budget = instructionBudget;
    Clip *hit = hitButtonOnStage(twips);
    if (pressedButton_) {
        // Released over the pressed button: release, state over; elsewhere: release outside, state
        // up.
        if (hit == pressedButton_)
            buttonTransition(pressedButton_, 2, 0x0008);
        else
            buttonTransition(pressedButton_, 1, 0x0040);
    }
    pressedButton_ = nullptr;
    hoverButton_ = hit;
    announceMouse(twips, QStringLiteral("mouseUp"), ClipEvent::MouseUp);
}

namespace {

// The code key-press handlers name a key by: special keys have small
// numbers of their own, the rest their character.
int keyPressCode(int code, int ascii)
{
    static const std::pair<int, int> special[] = {{37, 1}, {39, 2}, {36, 3}, {35, 4}, {45, 5}, {46, 6}, {8, 8},
                                                  {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18}, {27, 19}};
    // A code in the table maps to its number; otherwise a character from 32 to 255 is its own
    // code, and anything else gives 0, meaning no key press. Example: code 65 with character 97
    // gives 97.
    for (const auto &[key, press] : special)
        if (key == code)
            return press;
    return ascii >= 32 && ascii < 256 ? ascii : 0;
}

} // namespace

void Player::keyDown(int code, int ascii)
{
    const UserAction user(*this);
    interp_->budget = instructionBudget;
    lastKeyCode = code;
    lastKeyAscii = ascii;
    // These three codes toggle only on a fresh press, not while the key is held.
    if (!heldKeys_.contains(code) && (code == 20 || code == 144 || code == 145)) {
        if (toggledKeys_.contains(code))
            toggledKeys_.remove(code);
        else
            toggledKeys_.insert(code);
    }
    heldKeys_.insert(code);
    const int press = keyPressCode(code, ascii);
    // Every clip under every level hears KeyDown and any KeyPress, parents first. Buttons whose
    // key code equals the press queue their actions on the parent.
    std::function<void(Clip *)> each = [&](Clip *c) {
        fireClipEvent(c, ClipEvent::KeyDown);
        if (press)
            fireClipEvent(c, ClipEvent::KeyPress, uint8_t(press));
        if (c->isButton()) {
            const auto *btn = static_cast<const ButtonChar *>(c->character);
            for (const ButtonAction &a : btn->actions)
                if (a.keyCode && a.keyCode == press)
                    queueActions(c->parent ? c->parent : root_.get(), a.actions);
        }
        for (auto &[d, ch] : c->children)
            if (Clip *cc = ch->asClip())
                each(cc);
    };
    for (Clip *l : levels())
        each(l);
    // Key listeners and Avm2 hear of it after the clips' scripts are queued and before they run.
    interp_->notifyListeners(QStringLiteral("Key"), QStringLiteral("onKeyDown"));
    if (avm2_)
        avm2_->keyEvent(QStringLiteral("keyDown"), code, ascii);
    runQueue();
    finishUnloads();
    graveyard_.clear();
}

void Player::keyUp(int code)
{
    const UserAction user(*this);
    interp_->budget = instructionBudget;
    // Key listeners and Avm2 hear of it before the clips' KeyUp handlers run in broadcast.
    heldKeys_.remove(code);
    interp_->notifyListeners(QStringLiteral("Key"), QStringLiteral("onKeyUp"));
    if (avm2_)
        avm2_->keyEvent(QStringLiteral("keyUp"), code, 0);
    broadcast(ClipEvent::KeyUp);
}

void Player::mouseWheel(int lines)
{
    interp_->budget = instructionBudget;
    // The line count is passed to onMouseWheel.
    interp_->notifyListeners(QStringLiteral("Mouse"), QStringLiteral("onMouseWheel"), {avm1::Value(lines)});
    runQueue();
}

void Player::textInput(const QString &text)
{
    // Only a focused input field takes typed text; none does yet.
    Q_UNUSED(text);
}

void Player::textControl(const QString &command)
{
    Q_UNUSED(command);
}

void Player::setStageFocus(bool focused)
{
    // Losing the stage focus calls releaseKeys.
    if (!focused)
        releaseKeys();
}

QColor Player::background() const
{
    // The colour set on the movie, white unless it says otherwise.
    return movie_->background;
}

} // namespace orv::flash
