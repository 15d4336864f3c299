#pragma once
#include <QStringList>
#include <QTextStream>

namespace orv::swfpeel {

// Runs a command line (program name excluded). Returns the exit code.
int runCli(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace orv::swfpeel
