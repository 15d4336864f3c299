/*
 * Turns program-style paths, separated by "\" or "/", into real paths below a root folder. Each
 * component that exists on disk takes the spelling found in its directory listing, so names match
 * without regard to case on a case-sensitive file system. current() returns the root a test set
 * with setCurrent(), or the folder of the binary when none is set.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orv {

namespace {
QString &overrideRoot()
{
    static QString root;
    return root;
}
} // namespace

ProgramFolder::ProgramFolder(QString root) : root_(std::move(root))
{
    // Trailing slashes are removed, but a lone "/" is kept: "/opt/x//" becomes "/opt/x".
    while (root_.size() > 1 && root_.endsWith(QLatin1Char('/')))
        root_.chop(1);
}

ProgramFolder ProgramFolder::current()
{
    if (!overrideRoot().isEmpty())
        return ProgramFolder(overrideRoot());
    return ProgramFolder(QCoreApplication::applicationDirPath());
}

void ProgramFolder::setCurrent(const QString &root)
{
    overrideRoot() = root;
}

QString ProgramFolder::path(QStringView programPath) const
{
    QString result = root_;
    // Once a component is not an existing folder, every later component is appended as given,
    // without listing any directory.
    bool exists = QFileInfo(result).isDir();
    const auto parts = programPath.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (QStringView part : parts) {
        // Program paths never leave the program folder.
        if (part == u"." || part == u"..")
            continue;
        QString name = part.toString();
        if (exists) {
            QDir dir(result);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // An exact match wins. Otherwise the first case-insensitive match in listing order is
            // used, so "DATA" becomes "data" when only "data" exists.
            if (!entries.contains(name)) {
                for (const QString &e : entries) {
                    if (e.compare(name, Qt::CaseInsensitive) == 0) {
                        name = e;
                        break;
                    }
                }
            }
        }
        result += QLatin1Char('/') + name;
        exists = exists && QFileInfo(result).isDir();
    }
    return result;
}

} // namespace orv
