#pragma once
#include <QString>

namespace orv {

// The folder holding the running binary, and the way the program names files
// below it: "\DATA\SETS.OVDATE" or "data\fav\1\0.OVFav", with "\" as the
// separator and every name matched without regard to case.
class ProgramFolder {
public:
    explicit ProgramFolder(QString root);

    // The folder of the running binary unless a test has set another one.
    static ProgramFolder current();
    static void setCurrent(const QString &root);

    const QString &root() const { return root_; }

    // A real path for a program path. Components that exist are taken with
    // their real spelling; the rest are kept as given (files yet to be made).
    QString path(QStringView programPath) const;

private:
    QString root_;
};

} // namespace orv
