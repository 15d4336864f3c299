#pragma once
// The figures of the system-information page. The real source reads /proc,
// statvfs and QSysInfo; tests give it a folder of their own files.
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

struct MemoryFigures {
    int loadPercent = 0;
    qint64 physTotalKiB = 0, physAvailKiB = 0;
    qint64 swapTotalKiB = 0, swapAvailKiB = 0;
    qint64 virtTotalKiB = 0, virtAvailKiB = 0;
};

struct DiskFigures {
    qint64 freeBytes = 0, totalBytes = 0;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual QString computerName() const = 0;
    virtual QString kernelType() const = 0;    // "Linux"
    virtual QString kernelVersion() const = 0; // "6.1.0-18-amd64"
    virtual std::optional<MemoryFigures> memory() const = 0;
    // The mounted file systems a user keeps files on, sorted.
    virtual QStringList drives() const = 0;
    virtual std::optional<DiskFigures> disk(const QString &drive) const = 0;
};

// Reads the files below procRoot ("/proc" normally).
class ProcSystemInfo : public SystemInfo {
public:
    explicit ProcSystemInfo(QString procRoot = QStringLiteral("/proc"));
    QString computerName() const override;
    QString kernelType() const override;
    QString kernelVersion() const override;
    std::optional<MemoryFigures> memory() const override;
    QStringList drives() const override;
    std::optional<DiskFigures> disk(const QString &drive) const override;

private:
    QString root_;
};

} // namespace orv
