#include "platform/filewrite.h"

#include <QSaveFile>
#include <QSet>

namespace orv {

namespace writes {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
QSet<QString> &failing()
{
    static QSet<QString> s;
    return s;
}
} // namespace

void setFailureHandler(Handler h)
{
    handler() = std::move(h);
    failing().clear();
}

void failed(const QString &path)
{
    if (failing().contains(path))
        return;
    failing().insert(path);
    if (handler())
        handler()(path);
}

void succeeded(const QString &path)
{
    failing().remove(path);
}
} // namespace writes

bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // A file in a folder that refuses new files can still be replaced in place.
    file.setDirectWriteFallback(true);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && file.write(data) != data.size()) {
        file.cancelWriting();
        ok = false;
    }
    ok = ok && file.commit();
    if (ok)
        writes::succeeded(path);
    else
        writes::failed(path);
    return ok;
}

} // namespace orv
