#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

namespace orv {

// Replaces a whole file through a temporary file in the same folder, so a
// failed or interrupted write leaves the previous file untouched.
bool writeFileAtomically(const QString &path, const QByteArray &data);
// The same without telling anyone: for files outside the program's own
// (the user's desktop files), whose callers say what went wrong.
bool replaceFile(const QString &path, const QByteArray &data);

// Every writer of the program's own files reports here, so a read-only
// DATA folder or a full disk is told to the user once per file instead of
// passing silently. Without a handler (tests, tools) nothing is shown.
namespace writes {
using Handler = std::function<void(const QString &path)>;
void setFailureHandler(Handler handler);
// The handler runs for the first failure of a file after a success (or
// ever); a failing file that keeps failing is not reported again.
void failed(const QString &path);
void succeeded(const QString &path);
} // namespace writes

} // namespace orv
