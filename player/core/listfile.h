#pragma once
// List files (*.OVlist): one entry per line in double quotes, CR LF, GBK.
#include <QByteArray>
#include <QStringList>

namespace orv::ListFile {

QByteArray encode(const QStringList &entries);
// Every line loses its first and last character; a line under two
// characters yields nothing, one of exactly two an empty entry.
QStringList decode(QByteArrayView bytes);

// A file that cannot be opened reads as no entries (ok=false).
QStringList read(const QString &path, bool *ok = nullptr);
// Replaces the file whole; the old file survives a failed write.
bool write(const QString &path, const QStringList &entries);

} // namespace orv::ListFile
