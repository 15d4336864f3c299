#pragma once
// What the machine needs from whoever runs it: where trace lines go.
#include <QString>

namespace orv::flash {
class Player;
}

namespace orv::flash::avm2 {

class Vm;

class Host {
public:
    virtual ~Host() = default;
    virtual void trace(const QString &line) = 0;
};

} // namespace orv::flash::avm2
