#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

// Where an encoder puts its bytes. A failed write makes the sink fail for good,
// so an encoder may check once at the end.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const uint8_t *data, size_t size) = 0;
    virtual bool ok() const = 0;
};

// Collects everything in memory (tests, benchmarks, clipboard-style uses).
class MemorySink final : public ByteSink {
public:
    bool write(const uint8_t *data, size_t size) override
    {
        bytes_.insert(bytes_.end(), data, data + size);
        return true;
    }
    bool ok() const override { return true; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    QByteArray toByteArray() const
    {
        return QByteArray(reinterpret_cast<const char *>(bytes_.data()), qsizetype(bytes_.size()));
    }
    void clear() { bytes_.clear(); }
    void reserve(size_t n) { bytes_.reserve(n); }

private:
    std::vector<uint8_t> bytes_;
};

// Writes straight into a file. The file is emptied when opened; what was
// written before a failure stays in it.
class FileSink final : public ByteSink {
public:
    FileSink() = default;
    ~FileSink() override { close(); }
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    // Empties or creates the file. Removing it first replaces a read-only file
    // in a writable folder too.
    bool open(const QString &path, bool removeFirst = false);
    bool write(const uint8_t *data, size_t size) override;
    bool ok() const override { return ok_; }
    // Flushes and closes; false when anything failed on the way.
    bool close();

private:
    QFile file_;
    bool ok_ = false;
};

} // namespace orv
