/*
 * Holds the history window's rules apart from any widget. It reads history paths from numbered
 * records of one file and takes from the options whether history is allowed and how many entries
 * to list. It exports the loaded paths as a saved list behind a two-press gate and can delete the
 * file. load must run first, since pressExport and clear work on the loaded entries.
 */
#include "library/historybook.h"

#include "player/core/listfile.h"
#include "player/core/options.h"
#include "player/core/playlist.h"
#include "player/core/records.h"

#include <QFile>

namespace orv {

HistoryBook::HistoryBook(QString historyFile, QString listsFolder) : file_(std::move(historyFile)), lists_(std::move(listsFolder)) {}

Notice HistoryBook::refusal(const Options &options)
{
    // An empty notice means history is allowed.
    if (!options.ticked(Sets::NoHistory))
        return {};
    return {HistoryText::kDisabled, HistoryText::kDisabledTitle, Notice::Icon::Information};
}

int HistoryBook::maximum(const Options &options)
{
    bool ok = false;
    // Text that is not a number gives 0, and numbers are clamped to 0..99: "150" gives 99 and "-3"
    // gives 0.
    const int n = options.text(Sets::HistoryLength).trimmed().toInt(&ok);
    return ok ? std::clamp(n, 0, 99) : 0;
}

void HistoryBook::load(int maximum)
{
    entries_.clear();
    // Reading stops after the first empty record or after record maximum + 1. With maximum 3 and
    // records A, B and then an empty one, the list ends as A, B. With four filled records the
    // fourth is dropped, so at most maximum entries remain.
    for (int n = 1; n <= maximum + 1; ++n) {
        const QString path = records::read(file_, n).text();
        entries_ << path;
        if (path.isEmpty())
            break;
    }
    entries_.removeLast(); // the empty record, or record maximum + 1
}

HistoryBook::ExportStep HistoryBook::pressExport(const QString &name, Notice *notice)
{
    if (entries_.isEmpty())
        return ExportStep::Nothing;
    // The first press with entries only sets nameShown_, which then stays true for the life of the
    // book, even after clear.
    if (!nameShown_) {
        nameShown_ = true;
        return ExportStep::ShowName;
    }
    if (name.isEmpty()) {
        *notice = {HistoryText::kEnterName, QString(), Notice::Icon::Information};
        return ExportStep::Refused;
    }
    // Names with a slash, a backslash or a NUL are refused before any path is built from them.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        *notice = {HistoryText::kBadName, QString(), Notice::Icon::Information};
        return ExportStep::Refused;
    }
    SavedLists lists(lists_);
    if (!ListFile::write(lists.pathOf(name), entries_)) {
        *notice = {HistoryText::kWriteFailed, QString(), Notice::Icon::Error};
        return ExportStep::Refused;
    }
    return ExportStep::Written;
}

void HistoryBook::clear()
{
    QFile::remove(file_);
    entries_.clear();
}

} // namespace orv
