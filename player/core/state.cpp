/*
 * Keeps the player's state between runs in files under the program folder. saveState writes the
 * named playlist, the SAVE.OVDATE records, the exit playlist and the resume frame, each as the
 * options allow; readStartState reads them back, using fallbacks for missing records.
 * chooseStartMovie then picks the first thing to show from that state, either the last movie or
 * the skin's logo.
 */
#include "player/core/state.h"

#include "platform/programfolder.h"
#include "platform/filewrite.h"
#include "player/core/listfile.h"

#include <QFile>

namespace orv {

void saveState(const ProgramFolder &folder, const Options &options, const ExitState &s)
{
    const QString save = folder.path(u"\\DATA\\SAVE.OVDATE");
    // The no-save-on-exit option stops the named list, every SAVE.OVDATE record and the resume
    // frame; the exit playlist has its own option below.
    const bool keepSettings = !options.ticked(Sets::NoSaveOnExit);
    int namedList = 0, listIndex = -1;
    if (keepSettings && s.listTitle != kUnsavedListTitle) {
        SavedLists lists(folder.path(u"\\lists"));
        const QString file = lists.pathOf(s.listTitle);
        ListFile::write(file, s.playlist);
        // The list file may have just been created, so the folder is read again before its index
        // is looked up.
        lists.refresh();
        namedList = 1;
        // indexOf takes a file name, so only the part after the last "/" of the path is passed.
        listIndex = lists.indexOf(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1));
    }
    if (keepSettings) {
        using namespace records;
        write(save, Save::Skin, RecordValue::text(s.skin));
        write(save, Save::Width, RecordValue::single(float(s.width)));
        write(save, Save::Height, RecordValue::single(float(s.height)));
        write(save, Save::Quality, RecordValue::int16(qint16(s.quality)));
        write(save, Save::OptionPanelHeight, RecordValue::int16(qint16(s.optionPanelHeight)));
        write(save, Save::MoviePath, RecordValue::text(s.moviePath));
        write(save, Save::ScaleMode, RecordValue::int16(qint16(s.scaleMode)));
        write(save, Save::TotalFrames, RecordValue::int32(s.totalFrames));
        write(save, Save::FunctionPage, RecordValue::int16(qint16(s.functionPage)));
        write(save, Save::Left, RecordValue::single(float(s.left)));
        // Top is the one record stored as a plain integer, which refuses values outside 16 bits,
        // so it is clamped first: 40000 is stored as 32767.
        write(save, Save::Top, RecordValue::int16(qint16(std::clamp(s.top, -32768, 32767))), RecordEncoding::PlainInt);
        write(save, Save::NamedList, RecordValue::int16(qint16(namedList)));
        write(save, Save::FilterColour, RecordValue::int32(s.filterColour));
        write(save, Save::ListIndex, RecordValue::int32(listIndex));
        write(save, Save::ZoomKnob, RecordValue::single(float(s.zoomKnob)));
        write(save, Save::PanelHidden, RecordValue::text(s.panelHidden ? QStringLiteral("1") : QStringLiteral("0")));
    }
    if (!options.ticked(Sets::NoSaveListOnExit))
        ListFile::write(folder.path(u"\\DATA\\ENDSAVE.OVlist"), s.playlist);
    if (keepSettings)
        records::write(folder.path(u"\\DATA\\ENDNUM.OVDATE"), EndNum::Frame, RecordValue::int32(s.position));
    // Runs whatever the options say.
    QFile::remove(folder.path(u"\\Data\\FirstRun.dat"));
}

StartState readStartState(const ProgramFolder &folder)
{
    const QString save = folder.path(u"\\DATA\\SAVE.OVDATE");
    StartState s;
    // Empty records are caught before number(), which would give 0 for them, so a missing Quality
    // gives 3, not 0.
    auto num = [&](int r, double fallback) {
        const RecordValue v = records::read(save, r);
        const auto n = v.number();
        return v.isEmpty() || !n ? fallback : *n;
    };
    s.skin = records::read(save, Save::Skin).text();
    s.width = num(Save::Width, 0);
    s.height = num(Save::Height, 0);
    s.left = num(Save::Left, 0);
    const RecordValue top = records::read(save, Save::Top, RecordEncoding::PlainInt);
    s.top = top.integer().value_or(0);
    // Saved geometry counts only when both sizes are positive.
    s.hasGeometry = s.width > 0 && s.height > 0;
    s.quality = int(num(Save::Quality, 3));
    s.optionPanelHeight = int(num(Save::OptionPanelHeight, 2000));
    s.moviePath = records::read(save, Save::MoviePath).text();
    s.scaleMode = int(num(Save::ScaleMode, 1));
    s.functionPage = int(num(Save::FunctionPage, 0));
    s.namedList = records::read(save, Save::NamedList).isTicked();
    s.filterColour = int(num(Save::FilterColour, 0));
    s.listIndex = int(num(Save::ListIndex, -1));
    s.zoomKnob = num(Save::ZoomKnob, 300);
    s.panelHidden = records::read(save, Save::PanelHidden).text() == QLatin1String("1");
    s.resumeFrame = records::read(folder.path(u"\\DATA\\ENDNUM.OVDATE"), EndNum::Frame).integer().value_or(0);
    return s;
}

QString chooseStartMovie(const ProgramFolder &folder, const Options &options, const StartState &s, bool retried)
{
    // A skin's pictures live in the folder named after its file plus "s".
    const QString logo = folder.path(QStringLiteral("\\skins\\") + s.skin + QStringLiteral("s\\logo.jpg"));
    // The logo is chosen when resuming is off, on a retry, or when the saved path is empty or ends
    // in "jpg" (case-sensitive).
    if (!options.ticked(Sets::Resume) || retried || s.moviePath.endsWith(QLatin1String("jpg")) || s.moviePath.isEmpty())
        return logo;
    return s.moviePath;
}

bool restoreDefaults(const ProgramFolder &folder)
{
    QFile factory(folder.path(u"\\DATA\\BKSETS.OVDATE"));
    if (!factory.open(QIODevice::ReadOnly))
        return false;
    // The factory file's bytes replace SETS.OVDATE whole; false when the factory file cannot be
    // opened.
    return writeFileAtomically(folder.path(u"\\DATA\\SETS.OVDATE"), factory.readAll());
}

QString pathFromCommandLine(const QString &arg, bool *quoted)
{
    *quoted = arg.endsWith(QLatin1Char('"'));
    if (*quoted && arg.size() >= 2)
        return arg.mid(1, arg.size() - 2);
    return arg;
}

} // namespace orv
