// MovieClip: timeline control, clips made and removed by scripts, depths,
// bounds and hit tests, masks and dragging.
#include "flash/avm1/activation.h"
#include "flash/avm1/operators.h"
#include "flash/player.h"

#include <cmath>

namespace orv::flash::avm1 {

namespace {

// Maps a script depth to the internal depth by clamping it to -16384..2130690045 and adding 16384,
// so the result runs from 0 to 2130706429; -16384 gives 0, 5 gives 16389, and 2.7 truncates to 2
// before the shift. NaN gives 16384, the same as script depth 0.
int depthArgument(Interpreter &in, const Value &v)
{
    const double d = in.toNumber(v);
    if (std::isnan(d))
        return 16384;
    return int(std::clamp(d, -16384.0, 2130690045.0)) + 16384;
}

// Runs the frame change in a fresh activation whose target is this clip, so the frame value is
// applied to this clip rather than to the calling script's target. It does nothing without a clip
// or a first argument.
void gotoFrom(Interpreter &in, const Value &self, Args &a, bool play)
{
    Clip *c = Interpreter::clipOf(self);
    if (!c || a.size() == 0)
        return;
    Activation act(in);
    act.target = c->object();
    gotoFrameValue(act, a[0], play, 0);
}

// A clip or a path to one, from a script argument.
DisplayObject *displayArgument(Interpreter &in, const Value &v, DisplayObject *from)
{
    // An object argument gives its own display object directly, which is null for a plain object.
    if (v.type == Value::Obj)
        return v.o->display;
    if (v.isNullish())
        return nullptr;
    // Any other value is turned into a string and resolved as a target path, relative to `from`.
    return in.resolveTarget(in.toString(v), from);
}

const char *blendModeName(int mode)
{
    static const char *names[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken", "difference",
                                  "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight"};
    // Modes 0 and 1 both read as "normal", and any mode outside 0..14 also falls back to "normal".
    return mode >= 0 && mode <= 14 ? names[mode] : "normal";
}

} // namespace

ORV_AVM1_INSTALL(MovieClip, 30)
{
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("MovieClip"), proto);
    // The constructor adds nothing; it hands back the object it was called on.
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &self, Args &) { return self; }, proto);
    in.define(in.global(), QStringLiteral("MovieClip"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    // Every method gets DontEnum|DontDelete unless told otherwise, so passing `hidden` gives the
    // default; getRect is the only one that adds a version flag.
    auto method = [&](const char *name, Native f, uint16_t attrs = Attr::DontEnum | Attr::DontDelete) {
        in.defineMethod(proto, QLatin1String(name), std::move(f), attrs);
    };

    // The timeline.
    method("gotoAndPlay", [](Interpreter &in, const Value &self, Args &a) {
        gotoFrom(in, self, a, true);
        return Value();
    });
    method("gotoAndStop", [](Interpreter &in, const Value &self, Args &a) {
        gotoFrom(in, self, a, false);
        return Value();
    });
    method("play", [](Interpreter &, const Value &self, Args &) {
        if (Clip *c = Interpreter::clipOf(self))
            c->playing = true;
        return Value();
    });
    method("stop", [](Interpreter &, const Value &self, Args &) {
        if (Clip *c = Interpreter::clipOf(self))
            c->playing = false;
        return Value();
    });
    method("nextFrame", [](Interpreter &in, const Value &self, Args &) {
        if (Clip *c = Interpreter::clipOf(self))
            in.player().gotoClipFrame(c, c->frame + 1, false);
        return Value();
    });
    method("prevFrame", [](Interpreter &in, const Value &self, Args &) {
        if (Clip *c = Interpreter::clipOf(self))
            in.player().gotoClipFrame(c, c->frame - 1, false);
        return Value();
    });
    // Clips of the movie count its bytes; those made by scripts none.
    method("getBytesLoaded", [](Interpreter &in, const Value &self, Args &) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c)
            return {};
        // A clip with no character but with a parent was made by a script and reports 0. The root
        // and clips placed from the movie's characters report the movie's loaded byte count.
        return Value(!c->character && c->parent ? 0.0 : double(in.player().movie().loadedBytes()));
    });
    method("getBytesTotal", [](Interpreter &in, const Value &self, Args &) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c)
            return {};
        // The same split as getBytesLoaded, but reporting the file length from the movie header.
        return Value(!c->character && c->parent ? 0.0 : double(in.player().movie().header.fileLength));
    });
    method("getSWFVersion", [](Interpreter &in, const Value &self, Args &) -> Value {
        if (!Interpreter::displayOf(self))
            return {};
        // Any display object answers with the one movie's version, whichever clip asks.
        return Value(in.player().movie().version());
    });

    // Depths.
    method("getDepth", [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        // Undoes the 16384 shift, so internal depth 16389 reads back as 5.
        return d ? Value(d->depth - 16384) : Value();
    }, hidden);
    method("getInstanceAtDepth", [](Interpreter &in, const Value &self, Args &a) -> Value {
        Clip *c = Interpreter::clipOf(self);
        const double d = in.toNumber(a[0]);
        // Non-finite depths and depths beyond ±1e7 give undefined, which keeps int(d) + 16384 well
        // inside int.
        if (!c || !std::isfinite(d) || std::fabs(d) > 1e7)
            return {};
        DisplayObject *o = c->childAt(int(d) + 16384);
        // Children that are removed or hidden from scripts are reported as absent.
        return o && !o->removed && o->isScriptVisible() ? Value(o->object()) : Value();
    }, hidden);
    method("getNextHighestDepth", [](Interpreter &, const Value &self, Args &) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c)
            return {};
        // Only live children at script depth 0 or above count, and the answer is one past the
        // highest of them. Children at 0 and 7 give 8, and no such children give 0; negative
        // depths never raise the answer.
        int top = 0;
        for (auto &[d, ch] : c->children)
            if (!ch->removed && d >= 16384)
                top = std::max(top, d - 16384 + 1);
        return Value(top);
    }, hidden);
    method("swapDepths", [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d || !d->parent || a.size() == 0)
            return {};
        Clip *p = d->parent;
        int other;
        // A clip argument is only accepted if it shares this clip's parent, and its internal depth
        // is used as it stands.
        if (a[0].type == Value::Obj) {
            DisplayObject *o = a[0].o->display;
            if (!o || o->parent != p)
                return {};
            other = o->depth;
        } else {
            const double n = in.toNumber(a[0]);
            // NaN is rejected here because depthArgument would turn it into script depth 0.
            if (std::isnan(n))
                return {};
            other = depthArgument(in, a[0]);
        }
        in.player().swapDepths(d, other);
        return {};
    });

    // Clips made and removed by scripts.
    method("attachMovie", [](Interpreter &in, const Value &self, Args &a) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c || a.size() < 3)
            return {};
        // The init object is used only when a fourth argument is present and is an object.
        const ObjectPtr init = a.size() > 3 && a[3].type == Value::Obj ? a[3].o : nullptr;
        // Arguments follow the script form attachMovie(id, name, depth, init); the new clip's
        // object is returned, or undefined if the player made none.
        Clip *n = in.player().attachMovie(c, in.toString(a[0]), in.toString(a[1]), depthArgument(in, a[2]), init);
        return n ? Value(n->object()) : Value();
    });
    method("duplicateMovieClip", [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d || a.size() < 2)
            return {};
        const ObjectPtr init = a.size() > 2 && a[2].type == Value::Obj ? a[2].o : nullptr;
        // Works on any display object, not only clips, and takes the same optional init object as
        // the third argument.
        Clip *n = in.player().duplicate(d, in.toString(a[0]), depthArgument(in, a[1]), init);
        return n ? Value(n->object()) : Value();
    });
    method("createEmptyMovieClip", [](Interpreter &in, const Value &self, Args &a) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c || a.size() < 2)
            return {};
        Clip *n = in.player().createEmptyClip(c, in.toString(a[0]), depthArgument(in, a[1]));
        return n ? Value(n->object()) : Value();
    }, hidden);
    method("removeMovieClip", [](Interpreter &in, const Value &self, Args &) -> Value {
        // The display object may be null here; removeClip receives it unchecked.
        removeClip(in, Interpreter::displayOf(self));
        return {};
    });
    method("createTextField", [](Interpreter &in, const Value &self, Args &a) -> Value {
        Clip *c = Interpreter::clipOf(self);
        if (!c || a.size() < 6)
            return {};
        // Whole pixels; a negative size counts as its magnitude.
        const double x = in.toInt(a[2]), y = in.toInt(a[3]), w = std::fabs(double(in.toInt(a[4]))),
                     h = std::fabs(double(in.toInt(a[5])));
        DisplayObject *d = in.player().createTextField(c, in.toString(a[0]), depthArgument(in, a[1]), QRectF(x, y, w, h));
        if (!d)
            return {};
        // The field is created in every version, but only version 8 and later get it back as the
        // return value.
        return in.version() >= 8 ? Value(d->object()) : Value();
    }, hidden);

    // Bounds, coordinates and hit tests, in pixels.
    auto bounds = [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return {};
        // Starts in stage space; a target argument moves the result into that object's space by
        // multiplying with the inverse of its world transform.
        QTransform to = d->worldTransform();
        DisplayObject *space = nullptr;
        if (a.size()) {
            space = displayArgument(in, a[0], d);
            // A target that cannot be resolved gives undefined rather than stage bounds.
            if (!space)
                return {};
            to = to * space->worldTransform().inverted();
        }
        // Bounds come back in twips and are divided by 20 for pixels, so a left edge of 200 reads
        // as 10.
        const QRectF b = in.player().boundsIn(d, to);
        ObjectPtr r = in.newObject();
        // An empty clip reports the player's own marker value, which a
        // change of space carries through single precision.
        const double marker = space && space != d ? double(float(134217727)) / 20 : 134217727 / 20.0;
        const bool none = b.isEmpty();
        in.set(r, QStringLiteral("xMin"), Value(none ? marker : b.left() / 20));
        in.set(r, QStringLiteral("xMax"), Value(none ? marker : b.right() / 20));
        in.set(r, QStringLiteral("yMin"), Value(none ? marker : b.top() / 20));
        in.set(r, QStringLiteral("yMax"), Value(none ? marker : b.bottom() / 20));
        return Value(r);
    };
    method("getBounds", bounds);
    // Shares the getBounds code but is exposed only from version 8.
    method("getRect", bounds, hidden | Attr::Version8);
    auto mapPoint = [](Interpreter &in, const Value &self, Args &a, bool toGlobal) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d || a[0].type != Value::Obj)
            return {};
        const ObjectPtr p = a[0].o;
        // Both coordinates must be the point's own and numbers already;
        // nothing is inherited or converted.
        if (!p->props.find(in.key(QStringLiteral("x"))) || !p->props.find(in.key(QStringLiteral("y"))))
            return {};
        const Value x = in.get(p, QStringLiteral("x")), y = in.get(p, QStringLiteral("y"));
        if (x.type != Value::Number || y.type != Value::Number)
            return {};
        // Pixels become twips; a value large enough to overflow to infinity is rejected on the
        // next line.
        const QPointF at(x.n * 20, y.n * 20);
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
            return {};
        bool ok = true;
        const QTransform w = d->worldTransform();
        // globalToLocal needs the inverse world transform. When it cannot be inverted, for example
        // at scale 0, ok turns false and the point is left untouched.
        const QPointF out = toGlobal ? w.map(at) : w.inverted(&ok).map(at);
        if (ok) {
            in.set(p, QStringLiteral("x"), Value(out.x() / 20));
            in.set(p, QStringLiteral("y"), Value(out.y() / 20));
        }
        // The result is written back into the point object, and the call itself returns undefined.
        return {};
    };
    method("localToGlobal", [mapPoint](Interpreter &in, const Value &self, Args &a) { return mapPoint(in, self, a, true); });
    method("globalToLocal", [mapPoint](Interpreter &in, const Value &self, Args &a) { return mapPoint(in, self, a, false); });
    method("hitTest", [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return Value(false);
        // A stage point against the bounds, or against what the clip
        // shows when asked for its shape; or another clip, bounds against
        // bounds.
        if (a.size() >= 2) {
            // The stage point is converted to twips so that it can be compared with the
            // world-space bounds.
            const QPointF pt(in.toNumber(a[0]) * 20, in.toNumber(a[1]) * 20);
            if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
                return Value(false);
            // A truthy third argument tests what the clip draws instead of its bounding box.
            if (a.size() >= 3 && in.toBool(a[2]))
                return Value(in.player().hitsContent(d, d->worldTransform(), pt));
            return Value(in.player().boundsIn(d, d->worldTransform()).contains(pt));
        }
        if (a.size() == 1) {
            DisplayObject *other = displayArgument(in, a[0], d);
            // A target that cannot be resolved, or one already removed, never hits.
            if (!other || other->removed)
                return Value(false);
            // Both boxes are taken in stage space, so a box from (0,0) to (10,10) and one from
            // (5,5) to (20,20) overlap and give true.
            return Value(in.player().boundsIn(d, d->worldTransform()).intersects(in.player().boundsIn(other, other->worldTransform())));
        }
        return Value(false);
    });

    // Masks and dragging.
    method("setMask", [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return {};
        DisplayObject *mask = a.size() ? displayArgument(in, a[0], d) : nullptr;
        // A mask that is unresolved or is the clip itself clears the mask, and the call still
        // returns true.
        in.player().setMask(d, mask && mask != d ? mask : nullptr);
        return Value(true);
    }, hidden);
    method("startDrag", [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return {};
        std::optional<QRectF> limit;
        // A constraint is used only when all four edges are given. normalized() swaps reversed
        // edges, so left 100 and right 0 become the 0..100 pixel range, which is 0..2000 twips.
        if (a.size() >= 5)
            limit = QRectF(QPointF(in.toNumber(a[1]) * 20, in.toNumber(a[2]) * 20),
                           QPointF(in.toNumber(a[3]) * 20, in.toNumber(a[4]) * 20)).normalized();
        // The first argument is read as a boolean and passed to the player along with the
        // constraint.
        in.player().startDrag(d, in.toBool(a[0]), limit);
        return {};
    });
    method("stopDrag", [](Interpreter &in, const Value &, Args &) -> Value {
        in.player().stopDrag();
        return {};
    });

    // The properties version 8 added, set through the clip's prototype.
    const uint16_t v8 = Attr::DontEnum | Attr::DontDelete | Attr::Version8;
    // These three plain defaults on the prototype carry no version flag, unlike the accessors
    // below.
    in.define(proto, QStringLiteral("enabled"), Value(true), Attr::DontEnum);
    in.define(proto, QStringLiteral("useHandCursor"), Value(true), Attr::DontEnum);
    in.define(proto, QStringLiteral("_lockroot"), Value(false), Attr::DontEnum);
    in.defineGetter(proto, QStringLiteral("opaqueBackground"), [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d || !d->opaqueBackground.isValid())
            return {};
        // An unset colour reads as undefined; otherwise only the 24 RGB bits are returned.
        return Value(double(d->opaqueBackground.rgb() & 0xFFFFFF));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self)) {
            if (a[0].isNullish())
                d->opaqueBackground = QColor();
            else {
                // The integer is split into channels, so 0xFF8000 becomes red 255, green 128 and
                // blue 0. null or undefined clears the colour instead.
                const uint32_t rgb = uint32_t(in.toInt(a[0]));
                d->opaqueBackground = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
            }
        }
        return {};
    }, v8);
    in.defineGetter(proto, QStringLiteral("scrollRect"), [](Interpreter &in, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        // An empty rectangle, including one never set, reads as undefined.
        if (!d || d->scrollRect.isEmpty())
            return {};
        const ObjectPtr r = in.newObject();
        in.set(r, QStringLiteral("x"), Value(d->scrollRect.x() / 20));
        in.set(r, QStringLiteral("y"), Value(d->scrollRect.y() / 20));
        in.set(r, QStringLiteral("width"), Value(d->scrollRect.width() / 20));
        in.set(r, QStringLiteral("height"), Value(d->scrollRect.height() / 20));
        return Value(r);
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self)) {
            if (a[0].type == Value::Obj) {
                const ObjectPtr r = a[0].o;
                auto n = [&](const char *k) {
                    const double v = in.toNumber(in.get(r, QLatin1String(k)));
                    // A missing or non-finite field becomes 0; other values are clamped to ±1e7
                    // pixels and stored in twips.
                    return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) * 20 : 0.0;
                };
                d->scrollRect = QRectF(n("x"), n("y"), n("width"), n("height"));
            } else
                d->scrollRect = QRectF();
        }
        return {};
    }, v8);
    in.defineGetter(proto, QStringLiteral("cacheAsBitmap"), [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        // Reads as true while the clip has any filters, even if the flag itself was set false.
        return d ? Value(d->cacheAsBitmap || !d->filters.empty()) : Value();
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self))
            d->cacheAsBitmap = in.toBool(a[0]);
        return {};
    }, v8);
    in.defineGetter(proto, QStringLiteral("blendMode"), [](Interpreter &, const Value &self, Args &) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return {};
        return Value(QLatin1String(blendModeName(d->blendMode)));
    }, [](Interpreter &in, const Value &self, Args &a) -> Value {
        DisplayObject *d = Interpreter::displayOf(self);
        if (!d)
            return {};
        // By name, or by the player's number (1 normal ... 14 hard light).
        if (a[0].type == Value::String) {
            // The search starts at 1, so "normal" stores mode 1. Matching is exact, and an unknown
            // name leaves the mode unchanged.
            for (int i = 1; i <= 14; ++i)
                if (a[0].s == QLatin1String(blendModeName(i)))
                    d->blendMode = i;
        } else {
            const int n = in.toInt(a[0]);
            // Numbers outside 1..14 are ignored.
            if (n >= 1 && n <= 14)
                d->blendMode = n;
        }
        return {};
    }, v8);

    // Loading and addresses.
    method("getURL", [](Interpreter &in, const Value &self, Args &a) -> Value {
        Activation act(in);
        // The activation targets the object the method was called on, or nothing if it was called
        // on a primitive.
        act.target = self.type == Value::Obj ? self.o : nullptr;
        // A missing second argument is passed as an empty window string.
        getUrl(act, in.toString(a[0]), a.size() > 1 ? in.toString(a[1]) : QString(), 0);
        return {};
    });
    method("loadMovie", [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self))
            in.player().loadMovie(in.toString(a[0]), QString(), d);
        return {};
    });
    method("unloadMovie", [](Interpreter &in, const Value &self, Args &) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self))
            in.player().loadMovie(QString(), QString(), d);
        return {};
    });
    method("loadVariables", [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (DisplayObject *d = Interpreter::displayOf(self))
            in.player().loadVariables(in.toString(a[0]), QString(), d);
        return {};
    });
}

} // namespace orv::flash::avm1
