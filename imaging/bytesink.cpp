/*
 * FileSink writes bytes to a file and keeps an ok_ flag. A failed open, write or flush clears the
 * flag; after that, write refuses and close reports failure until open succeeds again.
 */
#include "imaging/bytesink.h"

namespace orv {

bool FileSink::open(const QString &path, bool removeFirst)
{
    close();
    ok_ = false;
    if (path.isEmpty())
        return false;
    if (removeFirst && QFile::exists(path))
        QFile::remove(path);
    file_.setFileName(path);
    ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return ok_;
}

bool FileSink::write(const uint8_t *data, size_t size)
{
    if (!ok_)
        return false;
    while (size > 0) {
        // The remainder is written again until QFile has taken every byte; a count of zero or less
        // ends in failure.
        const qint64 n = file_.write(reinterpret_cast<const char *>(data), qint64(size));
        if (n <= 0) {
            ok_ = false;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool FileSink::close()
{
    if (!file_.isOpen())
        return ok_;
    if (ok_ && !file_.flush())
        ok_ = false;
    file_.close();
    return ok_;
}

} // namespace orv
