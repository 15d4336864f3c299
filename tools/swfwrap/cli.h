#pragma once
#include <QByteArray>
#include <QStringList>
#include <QTextStream>

namespace orv::swfwrap {

// Runs a command line (program name excluded) with the given stub. Returns
// the exit code: 0 when every file was converted.
int runCli(const QStringList &args, const QByteArray &stub, QTextStream &out, QTextStream &err);

} // namespace orv::swfwrap
