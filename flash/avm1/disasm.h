#pragma once
// A readable listing of action bytecode.
#include <QByteArrayView>
#include <QStringList>

namespace orv::flash::avm1 {

QStringList disassemble(QByteArrayView code, int indent = 0);

} // namespace orv::flash::avm1
