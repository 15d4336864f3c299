#pragma once
// Checks of a method body before its first run.
#include "flash/avm2/vm.h"

namespace orv::flash::avm2 {

// Marks the body good, or refused with its VerifyError kept to throw.
void verifyBody(Vm &vm, const AbcFile &abc, AbcBody &body, const AbcMethodInfo &info, const QString &name);

} // namespace orv::flash::avm2
