// What the player does for the ActionScript 1/2 machine: clips and text
// fields made by scripts, depths and masks, the host's commands, and the
// script objects it keeps.
#include "flash/player.h"

namespace orv::flash {

Clip *Player::createEmptyClip(Clip *parent, const QString &name, int depth)
{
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
    parent->removeChild(depth);
    parent->children[depth] = std::move(o);
    if (!movie_->isAvm2)
        avm1Instantiated(raw, false);
    return raw;
}

DisplayObject *Player::createTextField(Clip *parent, const QString &name, int depth, const QRectF &rect)
{
    if (!parent)
        return nullptr;
    auto d = std::make_unique<DisplayObject>(*this, nullptr, parent);
    EditTextChar *t = d->ownTextChar();
    t->bounds = QRectF(0, 0, std::min(rect.width(), 1e5) * 20, std::min(rect.height(), 1e5) * 20);
    t->height = 240;
    t->deviceFont = QStringLiteral("Times New Roman");
    d->name = name;
    d->depth = depth;
    d->matrix = QTransform::fromTranslate(std::clamp(rect.x(), -1e7, 1e7) * 20, std::clamp(rect.y(), -1e7, 1e7) * 20);
    d->scripted = true;
    DisplayObject *made = d.get();
    parent->removeChild(depth);
    parent->children[depth] = std::move(d);
    return made;
}

void Player::swapDepths(DisplayObject *o, int depth)
{
    Clip *p = o ? o->parent : nullptr;
    if (!p || depth == o->depth || o->removed)
        return;
    auto at = p->children.find(o->depth);
    if (at == p->children.end() || at->second.get() != o)
        return; // not where its parent keeps it (on its way out)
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

void Player::fsCommand(const QString &command, const QString &args)
{
    Q_UNUSED(args);
    if (command.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0)
        quit_ = true;
}

void Player::loadMovie(const QString &url, const QString &target, DisplayObject *from)
{
    Q_UNUSED(url);
    Q_UNUSED(target);
    Q_UNUSED(from);
}

void Player::loadVariables(const QString &url, const QString &target, DisplayObject *from)
{
    Q_UNUSED(url);
    Q_UNUSED(target);
    Q_UNUSED(from);
}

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
    walk(root_.get());
    for (const auto &g : graveyard_)
        walk(g.get());
    for (const avm1::ObjectPtr &o : avm1Classes_)
        visit(o);
    for (const auto &q : scriptQueue_)
        for (const ScriptAction &a : q) {
            visit(a.constructor);
            for (const avm1::Value &v : a.args)
                if (v.type == avm1::Value::Obj)
                    visit(v.o);
        }
}

avm1::ObjectPtr Player::avm1ClassOf(const Character *ch) const
{
    if (!ch || avm1Classes_.isEmpty())
        return nullptr;
    for (auto it = movie_->exports.constBegin(); it != movie_->exports.constEnd(); ++it)
        if (it.value() == ch->id)
            if (avm1::ObjectPtr cls = avm1Classes_.value(it.key()))
                return cls;
    return nullptr;
}

void Player::visitScriptObjectsOf(DisplayObject *d, const std::function<void(const avm1::ObjectPtr &)> &visit)
{
    if (d->maskObject)
        visit(d->maskObject);
}

} // namespace orv::flash
