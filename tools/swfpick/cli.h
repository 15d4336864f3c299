#pragma once
#include <QStringList>
#include <QTextStream>

namespace orv::swfpick {

// Runs a command line (program name excluded). Returns the exit code.
int runCli(const QStringList &args, QTextStream &out, QTextStream &err);

// One line per fact of a movie, as `swfpick info` prints them.
QString describeMovie(QByteArrayView file, QString *error);

} // namespace orv::swfpick
