#pragma once
#include <QString>
#include <QTemporaryDir>

namespace orv::test {

// A private copy of the built program folder, removed when it goes.
class ProgramFolderCopy {
public:
    ProgramFolderCopy();
    bool isValid() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// The built program folder (read only for tests).
QString builtProgramFolder();
// ../shared/samples/swf when it exists, else empty.
QString samplesSwfDir();

bool copyTree(const QString &from, const QString &to);

// Whole-file helpers for fixtures: write returns the path, read gives
// empty bytes for a missing file.
QString writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

} // namespace orv::test
