/*
 * Finds the built program and sample folders from build-time macros, and copies and reads files so
 * tests can work on their own copy of the program. ProgramFolderCopy pairs a QTemporaryDir with
 * copyTree and records whether both succeeded.
 */
#include "testfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace orv::test {

QString builtProgramFolder()
{
    return QStringLiteral(ORVANE_PROGRAM_DIR);
}

QString samplesSwfDir()
{
    const QString d = QStringLiteral(ORVANE_SAMPLES_DIR) + QStringLiteral("/swf");
    // Empty when the samples folder is not a directory.
    return QFileInfo(d).isDir() ? QDir(d).absolutePath() : QString();
}

// Returns false at the first failure, leaving a partial copy behind. Hidden entries are copied
// too.
bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = src.relativeFilePath(it.filePath());
        const QString dst = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else {
            QDir().mkpath(QFileInfo(dst).path());
            if (!QFile::copy(it.filePath(), dst))
                return false;
            // Owner-write is added so tests can overwrite copied files.
            QFile::setPermissions(dst, it.fileInfo().permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

QString writeFile(const QString &path, const QByteArray &data)
{
    // Open or write failure is ignored; the path is returned either way.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ProgramFolderCopy::ProgramFolderCopy()
{
    ok_ = dir_.isValid() && copyTree(builtProgramFolder(), dir_.path());
}

} // namespace orv::test
