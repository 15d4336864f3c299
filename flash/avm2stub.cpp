// TEMPORARY: stands in for the ActionScript 3 machine while it moves out.
#include "flash/avm2.h"
#include "flash/player.h"
namespace orv::flash {
struct Avm2::Impl {};
Avm2::Avm2(Player &) : d(std::make_unique<Impl>()) {}
Avm2::~Avm2() = default;
void Avm2::start() {}
void Avm2::frameEntered(Clip *, int) {}
void Avm2::enterFrame() {}
void Avm2::pointerEvent(const QString &, QPointF) {}
void Avm2::keyEvent(const QString &, int, int) {}
}
