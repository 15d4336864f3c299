#pragma once
#include <QByteArray>
#include <QString>

namespace orv {

// Replaces a whole file through a temporary file in the same folder, so a
// failed or interrupted write leaves the previous file untouched.
bool writeFileAtomically(const QString &path, const QByteArray &data);

} // namespace orv
