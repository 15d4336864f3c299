/*
 * Keeps one value per settings record, starting from initialValue for every record in the Sets
 * table. set checks that the record exists and that any numeric range is met, turns the value into
 * text or an int by the record's encoding, and stores it. It then writes the value through
 * records::write and runs each action registered by onChange, in the order they were added.
 * loadRecord and loadAll feed stored values through the same set, so loading also fires the
 * actions and writes the records back.
 */
#include "player/core/options.h"

namespace orv {

namespace {
// Ranges of the numeric controls; choices list their values.
struct Range {
    // A record listed here accepts only integers from lo to hi inclusive. A record not listed
    // accepts any value.
    int record, lo, hi;
};
constexpr Range kRanges[] = {
    {Sets::FlashOpacity, 10, 100}, {Sets::MainOpacity, 100, 255}, {Sets::FastPlayInterval, 1, 100},
    {Sets::PipSize, 1, 3}, {Sets::BackRed, 0, 255}, {Sets::BackGreen, 0, 255}, {Sets::BackBlue, 0, 255},
    {Sets::ResumeSaveMode, 0, 1}, {Sets::SettingsOpacity, 100, 255}, {Sets::SizingRule, 1, 3},
    {Sets::MouseSensitivity, 10, 90}, {Sets::PipOpacity, 10, 100}, {Sets::HighlightStyle, 0, 5},
};
bool isTextRecord(int r)
{
    const Sets::Info *i = Sets::info(r);
    return i && i->enc == Sets::Enc::T;
}
} // namespace

QVariant initialValue(int record)
{
    switch (record) {
    case Sets::FlashOpacity:
    case Sets::FastPlayInterval:
    case Sets::PipOpacity:
        return 100;
    case Sets::MainOpacity:
    case Sets::SettingsOpacity:
        return 255;
    case Sets::PipSize:
        return 2;
    case Sets::SizingRule:
        return 1;
    case Sets::MouseSensitivity:
        return 10;
    case Sets::ResumeSaveMode:
    case Sets::HighlightStyle:
        return QVariant(); // no option selected
    case Sets::SearchService:
        return QStringLiteral("1");
    case Sets::HistoryLength:
        return QStringLiteral("20");
    case Sets::FullScreenBarPosition:
        return QStringLiteral("1");
    case Sets::ScrollBarWidth:
        return QStringLiteral("9");
    case Sets::HScrollHeight:
        return QStringLiteral("12");
    case Sets::MenuHistoryCount:
        return QStringLiteral("5");
    case Sets::TopEdgeDoubleClick:
    case Sets::HidePanelMode:
    case Sets::PipContent:
    case Sets::TimeDisplay:
        return QStringLiteral("0");
    default:
        // A record with no case of its own starts as an empty text if it is stored as text, and as
        // 0 otherwise.
        return isTextRecord(record) ? QVariant(QString()) : QVariant(0);
    }
}

Options::Options(QString setsFile) : file_(std::move(setsFile))
{
    for (const Sets::Info &i : Sets::table())
        values_.insert(i.record, initialValue(i.record));
}

QVariant Options::value(int record) const
{
    return values_.value(record);
}

int Options::integer(int record) const
{
    return values_.value(record).toInt();
}

QString Options::text(int record) const
{
    return values_.value(record).toString();
}

bool Options::accepts(int record, const QVariant &v) const
{
    // Example: MainOpacity given 90 is refused, since 90 is below 100. A text that toInt cannot
    // read is refused for any ranged record.
    for (const Range &r : kRanges)
        if (r.record == record) {
            bool ok = false;
            const int n = v.toInt(&ok);
            return ok && n >= r.lo && n <= r.hi;
        }
    return true;
}

void Options::set(int record, const QVariant &vIn)
{
    const Sets::Info *info = Sets::info(record);
    if (!info || !accepts(record, vIn))
        return;
    QVariant v = vIn;
    // Converting here means a text record given 5 stores "5", and an int record given "7" stores
    // 7.
    if (info->enc == Sets::Enc::T)
        v = v.toString();
    else
        v = v.toInt();
    values_.insert(record, v);
    switch (info->enc) {
    case Sets::Enc::I:
        records::write(file_, record, RecordValue::int16(static_cast<qint16>(v.toInt())));
        break;
    case Sets::Enc::L:
        records::write(file_, record, RecordValue::int32(v.toInt()));
        break;
    case Sets::Enc::T:
        records::write(file_, record, RecordValue::text(v.toString()));
        break;
    // A record with no encoding is kept in memory and its actions still run, but nothing is
    // written.
    case Sets::Enc::None:
        break;
    }
    for (const auto &a : actions_.value(record))
        a(v);
}

void Options::loadRecord(int record)
{
    const Sets::Info *info = Sets::info(record);
    if (!info)
        return;
    const RecordValue rv = records::read(file_, record);
    if (rv.isEmpty() || rv.type() == RecordValue::Type::Damaged)
        return; // the control keeps its built-in state
    if (info->enc == Sets::Enc::T) {
        set(record, rv.text());
        return;
    }
    const auto n = rv.integer();
    if (n)
        set(record, *n);
}

void Options::loadAll()
{
    // Each loaded record passes through set, so its actions run and it is written back in its
    // converted form.
    for (int r = 1; r <= Sets::kCount; ++r)
        if (r != 22 && r != 23)
            loadRecord(r);
}

void Options::onChange(int record, std::function<void(const QVariant &)> action)
{
    actions_[record].push_back(std::move(action));
}

} // namespace orv
