// What the player does for the ActionScript 1/2 machine: clips and text
// fields made by scripts, depths and masks, the host's commands, and the
// script objects it keeps.
#include "flash/player.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace orv::flash {

// Installs an empty clip at `depth` of `parent`, replacing whatever was there; with no parent
// nothing is made and nullptr comes back. It is marked initialised at frame 0 on a timeline with
// no frames, so it starts with nothing to play.
Clip *Player::createEmptyClip(Clip *parent, const QString &name, int depth)
{
    // One static empty timeline serves every clip made here; the clips point at it, so it has to
    // outlive all of them.
    static const Timeline empty;
    if (!parent)
        return nullptr;
    auto o = std::make_unique<Clip>(*this, nullptr, parent, &empty);
    o->depth = depth;
    o->name = name;
    o->scripted = true;
    o->initialised = true;
    o->frame = 0;
    Clip *raw = o.get();
    // The old occupant of the depth goes through removeChild before its slot is overwritten.
    parent->removeChild(depth);
    parent->children[depth] = std::move(o);
    if (!movie_->isAvm2)
        avm1Instantiated(raw, false);
    return raw;
}

// Sizes and position arrive in pixels and are kept in twips, twenty to the pixel: width and height
// are capped at 1e5 pixels and the position clamped to ±1e7, so a 300-pixel width becomes 6000
// twips. Returns nullptr without a parent.
DisplayObject *Player::createTextField(Clip *parent, const QString &name, int depth, const QRectF &rect)
{
    if (!parent)
        return nullptr;
    auto d = std::make_unique<DisplayObject>(*this, nullptr, parent);
    EditTextChar *t = d->ownTextChar();
    t->bounds = QRectF(0, 0, std::min(rect.width(), 1e5) * 20, std::min(rect.height(), 1e5) * 20);
    t->height = 240;
    t->deviceFont = QStringLiteral("Times New Roman");
    t->readOnly = true; // dynamic until a script makes it an input field
    d->name = name;
    d->depth = depth;
    // The rectangle's corner becomes a translation of the field; its bounds start at (0, 0).
    d->matrix = QTransform::fromTranslate(std::clamp(rect.x(), -1e7, 1e7) * 20, std::clamp(rect.y(), -1e7, 1e7) * 20);
    d->scripted = true;
    DisplayObject *made = d.get();
    parent->removeChild(depth);
    parent->children[depth] = std::move(d);
    return made;
}

// Moves o to `depth`; a child already there trades places and takes o's old depth. Both are marked
// scripted. Nothing happens for a null or parentless object, a removed one, or the depth it
// already has.
void Player::swapDepths(DisplayObject *o, int depth)
{
    Clip *p = o ? o->parent : nullptr;
    if (!p || depth == o->depth || o->removed)
        return;
    // The object must be the one its parent holds at its own depth; otherwise nothing moves.
    auto at = p->children.find(o->depth);
    if (at == p->children.end() || at->second.get() != o)
        return; // not where its parent keeps it (on its way out)
    // o's entry comes out of the map before the target depth is looked at, so the two moves cannot
    // overwrite each other.
    auto mine = std::move(at->second);
    p->children.erase(at);
    auto it = p->children.find(depth);
    if (it != p->children.end()) {
        auto theirs = std::move(it->second);
        theirs->depth = mine->depth;
        theirs->scripted = true;
        p->children[mine->depth] = std::move(theirs);
    }
    mine->depth = depth;
    mine->scripted = true;
    p->children[depth] = std::move(mine);
}

// o is used without a check, so callers must pass one. The old mask loses one from its user count
// only if it still has a display object; a null mask just clears the link. The link is held
// through the mask's script object, so it can outlast the mask's display.
void Player::setMask(DisplayObject *o, DisplayObject *mask)
{
    if (o->maskObject && o->maskObject->display)
        --o->maskObject->display->maskUsers;
    o->maskObject = nullptr;
    if (mask) {
        o->maskObject = mask->object();
        ++mask->maskUsers;
    }
}

// Only "quit", in any letter case, does anything; its arguments and every other command are
// ignored.
void Player::fsCommand(const QString &command, const QString &args)
{
    Q_UNUSED(args);
    if (command.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0)
        quit_ = true;
}

// Only queues the load; finishMovieLoads does the work. An empty url queues an unload. "_levelN"
// with one to five digits, in any case, names a level; any other target is resolved from `from`,
// or from the root without one, and an empty target means `from` itself. Returns false when that
// is not a clip or is a button.
bool Player::loadMovie(const QString &url, const QString &target, DisplayObject *from, const avm1::ObjectPtr &loader)
{
    // Level -1 marks a load aimed at a clip rather than a level.
    MovieLoad load{url, -1, nullptr, loader};
    const QString t = target.trimmed();
    // E.g. "_LEVEL2" selects level 2, while "_level123456" does not match and is resolved as a
    // path.
    static const QRegularExpression levelName(QStringLiteral("^_level(\\d{1,5})$"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = levelName.match(t); m.hasMatch()) {
        load.level = m.captured(1).toInt();
    } else {
        DisplayObject *d = t.isEmpty() ? from : resolveTarget(t, from ? from : root_.get());
        Clip *c = d ? d->asClip() : nullptr;
        if (!c || c->isButton())
            return false;
        // A clip with no parent is a level: the root is level 0 and any other is known by its
        // depth, which is set to its level number when the level is made.
        if (!c->parent)
            load.level = c == root_.get() ? 0 : c->depth;
        else
            load.target = c->object();
    }
    movieLoads_.push_back(std::move(load));
    return true;
}

Clip *Player::level(int n) const
{
    // Level 0 is always the root; other numbers come from levels_, nullptr when there is none.
    if (n == 0)
        return root_.get();
    auto it = levels_.find(n);
    return it == levels_.end() ? nullptr : it->second.get();
}

std::vector<Clip *> Player::levels() const
{
    // The root comes first, then every level in levels_.
    std::vector<Clip *> out{root_.get()};
    for (const auto &[n, c] : levels_)
        out.push_back(c.get());
    return out;
}

// Points c at m's root timeline and m's movie as a fresh start: its children and script drawing
// go, it is no longer initialised or loaded, and it plays from frame -1. c keeps only raw pointers
// into m, so the caller keeps m alive (finishMovieLoads holds it in loadedMovies_ or a static).
void Player::replaceContent(Clip *c, const std::shared_ptr<Movie> &m)
{
    // The movie it showed unloads first.
    if (c->loadDispatched && hasUnloadHandler(c)) {
        fireClipEvent(c, ClipEvent::Unload);
        runQueue();
    }
    // Depths are gathered first because removeChild changes children during the loop; children
    // already unloading are left to finish.
    std::vector<int> depths;
    for (const auto &[d, ch] : c->children)
        if (!ch->unloading)
            depths.push_back(d);
    for (int d : depths)
        c->removeChild(d);
    c->drawing.reset();
    c->timeline = &m->root;
    c->movie = m.get();
    c->frame = -1;
    c->playing = true;
    c->initialised = false;
    c->loadDispatched = false;
    // A new execution number later than every clip made so far, and a new birth tick.
    c->execOrder = ++execCounter_;
    c->bornTick = ticks_;
    // What the scripts kept in the clip goes with the old movie.
    if (c->hasScriptObject()) {
        // The script object keeps its identity but loses every property, and gets the MovieClip
        // prototype back when the interpreter has one.
        const avm1::ObjectPtr o = c->object();
        o->props.clear();
        if (avm1::ObjectPtr proto = interp_->proto(QStringLiteral("MovieClip")))
            o->proto = proto;
    }
}

// The queue is swapped out first, so loads that scripts start during this call, through runQueue,
// wait for the next call. For each load it resolves the target, unloads or reads the file, shares
// the parsed movie through a cache, reports progress to the loader's listeners, then replaces the
// target's content and queues the loader and clip for loadInits_.
void Player::finishMovieLoads()
{
    std::vector<MovieLoad> done;
    done.swap(movieLoads_);
    // 256 MiB, the largest file read as a movie.
    constexpr qint64 kMaxBytes = qint64(256) << 20;
    for (MovieLoad &l : done) {
        // Evaluated anew each time, since the scripts run between steps may remove the target
        // clip; a level with no clip also yields nullptr.
        auto targetObject = [&]() -> avm1::ObjectPtr {
            if (l.level >= 0) {
                Clip *c = level(l.level);
                return c ? c->object() : nullptr;
            }
            return l.target && l.target->display ? l.target : nullptr;
        };
        // Broadcasts the event name, then the target (undefined when gone), then the event's own
        // arguments, e.g. onLoadProgress(target, bytes, bytes); queued scripts run straight after
        // each event. Loads without a loader tell nobody.
        auto tell = [&](const char *event, std::vector<avm1::Value> args) {
            if (!l.loader)
                return;
            const avm1::ObjectPtr t = targetObject();
            args.insert(args.begin(), t ? avm1::Value(t) : avm1::Value());
            args.insert(args.begin(), avm1::Value(QString::fromLatin1(event)));
            interp_->callMethod(l.loader, QStringLiteral("broadcastMessage"), args);
            runQueue();
        };
        if (l.level < 0 && !targetObject())
            continue; // the clip went before its movie came
        // An empty url unloads: a level above 0 leaves levels_ and is retired, while level 0 or a
        // clip is emptied; for a clip, the check above ensures the target object still exists.
        if (l.url.isEmpty()) { // unload
            if (l.level > 0) {
                if (auto it = levels_.find(l.level); it != levels_.end()) {
                    std::unique_ptr<Clip> gone = std::move(it->second);
                    levels_.erase(it);
                    retire(std::move(gone));
                }
            } else if (Clip *c = l.level == 0 ? root_.get() : targetObject()->display->asClip()) {
                // Static, so the empty movie outlives every clip left pointing at it.
                static const std::shared_ptr<Movie> nothing = std::make_shared<Movie>();
                replaceContent(c, nothing);
            }
            continue;
        }
        QString refused;
        const QString path = Movie::localFile(movie_->folder, l.url, &refused);
        QFile f(path);
        // A missing, non-regular or oversized file, or one that cannot be opened, reports
        // onLoadError with "URLNotFound" and 0; the size is checked before the file is read.
        if (path.isEmpty() || !QFileInfo(path).isFile() || f.size() > kMaxBytes || !f.open(QIODevice::ReadOnly)) {
            tell("onLoadError", {avm1::Value(QStringLiteral("URLNotFound")), avm1::Value(0)});
            continue;
        }
        // The key joins the canonical path and the modification time in milliseconds, so repeated
        // loads share one Movie while an edited file is read again.
        const QString key = QFileInfo(path).canonicalFilePath() + QLatin1Char('|')
                            + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
        std::shared_ptr<Movie> m = loadedMovies_.value(key);
        if (!m) {
            QString error;
            m = Movie::load(f.readAll(), &error);
            // What is not a movie of ours loads as nothing.
            if (!m || m->isAvm2)
                m = std::make_shared<Movie>();
            // Folder and url are set even on the empty movie that stands for an unreadable file.
            m->folder = QFileInfo(path).absolutePath();
            m->url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
            loadedMovies_.insert(key, m);
        }
        if (l.level < 0 && !targetObject())
            continue;
        // The header's stated length when it has one, else the bytes actually loaded; loaded and
        // total are reported equal since the load completes at once.
        const double bytes = m->header.fileLength ? double(m->header.fileLength) : double(m->loadedBytes());
        Clip *c = nullptr;
        if (l.level > 0) {
            // A level that does not exist yet is made on demand with its depth set to the level
            // number; an existing one is reused.
            std::unique_ptr<Clip> &slot = levels_[l.level];
            if (!slot) {
                slot = std::make_unique<Clip>(*this, nullptr, nullptr, &m->root);
                slot->depth = l.level;
                slot->movie = m.get();
            }
            c = slot.get();
        } else if (l.level == 0) {
            c = root_.get();
        } else if (avm1::ObjectPtr t = targetObject()) {
            c = t->display->asClip();
        }
        if (!c)
            continue;
        tell("onLoadStart", {});
        tell("onLoadProgress", {avm1::Value(bytes), avm1::Value(bytes)});
        tell("onLoadComplete", {avm1::Value(0)});
        // The listeners' scripts may have removed the clip, so it is checked again before its
        // content is replaced.
        if (c->removed || (l.level < 0 && !targetObject()))
            continue;
        replaceContent(c, m);
        if (l.loader)
            loadInits_.emplace_back(l.loader, c->object());
    }
}

// Resolves the target as loadMovie does and queues a variables load only for an object scripts can
// see; anything else is dropped without notice.
void Player::loadVariables(const QString &url, const QString &target, DisplayObject *from)
{
    const QString t = target.trimmed();
    DisplayObject *d = t.isEmpty() ? from : resolveTarget(t, from ? from : root_.get());
    if (d && d->isScriptVisible())
        dataLoads_.push_back({url, d->object(), true});
}

// A null object is dropped; otherwise the load is queued for onData.
void Player::loadData(const QString &url, const avm1::ObjectPtr &target)
{
    if (target)
        dataLoads_.push_back({url, target, false});
}

// Swaps the queue out, like finishMovieLoads, so loads started by the scripts run here wait for
// the next call. A file that cannot be opened leaves the text undefined and the size 0.
void Player::finishDataLoads()
{
    std::vector<DataLoad> done;
    done.swap(dataLoads_);
    constexpr qint64 kMaxBytes = qint64(64) << 20;
    for (const DataLoad &d : done) {
        QString refused;
        const QString path = Movie::localFile(movie_->folder, d.url, &refused);
        avm1::Value text;
        qsizetype size = 0;
        QFile f(path);
        // At most 64 MiB is read, and a leading UTF-8 byte order mark is stripped before decoding,
        // so the size reported counts the bytes without it.
        if (!path.isEmpty() && f.size() <= kMaxBytes && f.open(QIODevice::ReadOnly)) {
            QByteArray bytes = f.read(kMaxBytes);
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            size = bytes.size();
            text = avm1::Value(QString::fromUtf8(bytes));
        }
        // A variables load is skipped when nothing was read or the target has left the display; an
        // onData load always runs, with _bytesLoaded and _bytesTotal both set to the size and
        // undefined text on failure.
        if (d.variables) {
            // Into a clip or a text field: the variables, then its data event.
            if (text.isUndefined() || !d.target->display)
                continue;
            avm1::decodeVariables(*interp_, d.target, text.s);
            fireClipEvent(d.target->display, ClipEvent::Data);
        } else {
            interp_->define(d.target, QStringLiteral("_bytesLoaded"), avm1::Value(double(size)), avm1::Attr::DontEnum);
            interp_->define(d.target, QStringLiteral("_bytesTotal"), avm1::Value(double(size)), avm1::Attr::DontEnum);
            interp_->callMethod(d.target, QStringLiteral("onData"), {text});
        }
        runQueue();
    }
}

// Hands every script object the player refers to to `visit`: those of every level's tree and the
// retired clips, registered classes, pending data and movie loads, pending load-init pairs, and
// queued script actions' constructors and object arguments. The callback may get the same object
// more than once, and null pointers, e.g. the target of a level load.
void Player::visitScriptRoots(const std::function<void(const avm1::ObjectPtr &)> &visit)
{
    std::function<void(DisplayObject *)> walk = [&](DisplayObject *d) {
        visitScriptObjectsOf(d, visit);
        if (d->hasScriptObject())
            visit(d->object());
        if (Clip *c = d->asClip())
            for (auto &[depth, child] : c->children)
                walk(child.get());
    };
    for (Clip *l : levels())
        walk(l);
    for (const auto &g : graveyard_)
        walk(g.get());
    for (const avm1::ObjectPtr &o : avm1Classes_)
        visit(o);
    for (const DataLoad &d : dataLoads_)
        visit(d.target);
    for (const MovieLoad &l : movieLoads_) {
        visit(l.target);
        visit(l.loader);
    }
    for (const auto &[loader, target] : loadInits_) {
        visit(loader);
        visit(target);
    }
    for (const auto &q : scriptQueue_)
        for (const ScriptAction &a : q) {
            visit(a.constructor);
            for (const avm1::Value &v : a.args)
                if (v.type == avm1::Value::Obj)
                    visit(v.o);
        }
}

// Goes through every export name in `from` that names ch's id and returns the first with a
// registered class, so one character exported under several names can still find its class.
avm1::ObjectPtr Player::avm1ClassOf(const Character *ch, const Movie &from) const
{
    if (!ch || avm1Classes_.isEmpty())
        return nullptr;
    // Classes are registered by the name as written.
    for (auto it = from.exportNames.constBegin(); it != from.exportNames.constEnd(); ++it)
        if (it.value() == ch->id)
            if (avm1::ObjectPtr cls = avm1Classes_.value(it.key()))
                return cls;
    return nullptr;
}

void Player::visitScriptObjectsOf(DisplayObject *d, const std::function<void(const avm1::ObjectPtr &)> &visit)
{
    // Only the mask link is reported for now.
    if (d->maskObject)
        visit(d->maskObject);
}

} // namespace orv::flash
