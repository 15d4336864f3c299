// Date: a time in milliseconds since 1970 (UTC), read and set in local
// time or UTC as ECMAScript reckons.
#include "flash/avm2/builtins.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <ctime>

namespace orv::flash::avm2 {

namespace {

// Every day is treated as exactly this many milliseconds, so leap seconds never enter any date
// arithmetic below.
constexpr double msPerDay = 86400000.0;

// Script Date instances. time holds milliseconds since 1970-01-01 UTC, and NaN marks an invalid
// date until the constructor assigns a value.
class DateObject : public Object {
public:
    double time = std::nan("");
};

// Floors rather than truncates, so times before 1970 land in negative days: t = -1 gives day -1,
// and timeWithinDay(-1) gives 86399999.
double day(double t) { return std::floor(t / msPerDay); }
double timeWithinDay(double t) { return t - day(t) * msPerDay; }
// Gregorian rule: a year divisible by 4 is a leap year unless it is divisible by 100, unless it is
// also divisible by 400. So 1900 gives 365 and 2000 gives 366.
double daysInYear(double y) { return std::fmod(y, 4) != 0 ? 365 : std::fmod(y, 100) != 0 ? 366 : std::fmod(y, 400) != 0 ? 365 : 366; }
// Day number of January 1 of year y, counted from 1970-01-01, with one day added per leap year in
// between. For 1973: 365*3 + floor(4/4) - floor(72/100) + floor(372/400) = 1096.
double dayFromYear(double y) { return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400); }
double timeFromYear(double y) { return msPerDay * dayFromYear(y); }

// Starts from an estimate based on the mean Gregorian year of 365.2425 days. The two loops then
// step until timeFromYear(y) <= t < timeFromYear(y + 1), which also settles times near a year
// boundary.
double yearFromTime(double t)
{
    double y = std::floor(t / (msPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t)
        --y;
    while (timeFromYear(y + 1) <= t)
        ++y;
    return y;
}

bool leap(double y) { return daysInYear(y) == 366; }

// d is the zero-based day of the year. starts holds cumulative month starts for a common year, and
// in a leap year one day is added to every bound after January. Leap year, d = 59: the February
// bound is 59 + 1 = 60, so this gives February (the 29th). In a common year the same d falls in
// March.
int monthFromTime(double t)
{
    const double y = yearFromTime(t);
    const double d = day(t) - dayFromYear(y);
    const int l = leap(y) ? 1 : 0;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    for (int m = 0; m < 12; ++m)
        if (d < starts[m + 1] + (m >= 1 ? l : 0))
            return m;
    return 11;
}

// One-based day of the month: the month start is subtracted, plus the leap day for March onward.
// Leap year, d = 60: the month is 2, so 60 - 59 - 1 + 1 = 1, which is March 1.
double dateFromTime(double t)
{
    const double y = yearFromTime(t);
    const double d = day(t) - dayFromYear(y);
    const int l = leap(y) ? 1 : 0;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int m = monthFromTime(t);
    return d - starts[m] - (m >= 2 ? l : 0) + 1;
}

// Day 0 (1970-01-01) is a Thursday, 4 with Sunday = 0. fmod keeps the sign of a negative day, so 7
// is added back: day -1 gives 3, a Wednesday.
double weekDay(double t)
{
    const double w = std::fmod(day(t) + 4, 7);
    return w < 0 ? w + 7 : w;
}

// Carries months outside 0..11 into the year. Month 13 of 2020 becomes month 1 of 2021, and month
// -1 becomes month 11 of the year before. date is added as given, so date 0 is the last day of the
// previous month. Any non-finite input yields NaN.
double makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return std::nan("");
    const double y = year + std::floor(month / 12);
    double m = std::fmod(month, 12);
    if (m < 0)
        m += 12;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const double d = dayFromYear(y) + starts[int(m)] + (m >= 2 && leap(y) ? 1 : 0);
    return d + date - 1;
}

// Each part is truncated toward zero before scaling. Overflowing parts are not folded, so 25 hours
// simply adds 90000000 ms and reaches into the next day.
double makeTime(double h, double m, double s, double ms)
{
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms))
        return std::nan("");
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}

double makeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time))
        return std::nan("");
    return day * msPerDay + time;
}

// ±8.64e15 ms is 100,000,000 days either side of 1970, and anything beyond that becomes NaN.
// Adding 0.0 turns a -0 result into +0.
double timeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return std::nan("");
    return std::trunc(t) + 0.0;
}

// Local time offset (ms) at a UTC time, daylight saving included.
double offsetAt(double t)
{
    // Non-finite times get a zero offset, so NaN passes through localTime and utcOf unchanged.
    if (!std::isfinite(t))
        return 0;
    // Seconds are clamped to ±6.7e10 before the time_t cast, so far-off times use the offset at
    // that bound. tm_gmtoff is seconds east of UTC, as filled in by POSIX localtime_r.
    const time_t secs = time_t(std::clamp(std::floor(t / 1000), -6.7e10, 6.7e10));
    struct tm local {};
    localtime_r(&secs, &local);
    return double(local.tm_gmtoff) * 1000.0;
}

double localTime(double t) { return t + offsetAt(t); }
// Inverts localTime in two steps. It first guesses the instant as local - offset(local), then
// takes the offset again at that guess. This matters near daylight-saving changes, where the
// offset at the local value read as UTC differs from the offset at the true instant.
double utcOf(double local) { return local - offsetAt(local - offsetAt(local)); }

DateObject *thisDate(Vm &vm, const Value &self)
{
    auto *d = self.as<DateObject>();
    if (!d)
        incompatible(vm, "Date.prototype");
    return d;
}

enum Field { Year, Month, Date_, Hours, Minutes, Seconds, Ms };

// t must already be shifted into local time or UTC by the caller. Negative fmod results for
// pre-1970 times are wrapped: t = -1 gives Hours 23, Minutes 59, Seconds 59 and Ms 999.
double component(double t, Field f)
{
    switch (f) {
    case Year: return yearFromTime(t);
    case Month: return monthFromTime(t);
    case Date_: return dateFromTime(t);
    case Hours: { const double h = std::fmod(std::floor(t / 3600000.0), 24); return h < 0 ? h + 24 : h; }
    case Minutes: { const double m = std::fmod(std::floor(t / 60000.0), 60); return m < 0 ? m + 60 : m; }
    case Seconds: { const double s = std::fmod(std::floor(t / 1000.0), 60); return s < 0 ? s + 60 : s; }
    case Ms: { const double ms = std::fmod(t, 1000); return ms < 0 ? ms + 1000 : ms; }
    }
    return 0;
}

// setX(args...): the fields from `first` on replaced by the arguments.
double setFields(Vm &vm, double t, Field first, Args a, bool utc)
{
    // Without utc the fields are read and replaced in local time. On an invalid date only
    // setFullYear proceeds, starting from time 0 with month 0, day 1 and midnight. Every other
    // setter leaves the date NaN.
    double lt = utc ? t : localTime(t);
    if (std::isnan(lt)) {
        if (first != Year)
            return std::nan("");
        lt = 0;
    }
    double v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = component(lt, Field(i));
    // Date setters cover fields up to the day: setFullYear 3, setMonth 2, setDate 1. Time setters
    // cover fields up to milliseconds: setHours 4 down to setMilliseconds 1.
    const int count = first <= Date_ ? 3 - int(first) : 7 - int(first);
    // A missing trailing argument keeps the current component, but a missing first argument sets
    // its field to NaN, which makes the whole result NaN.
    for (int i = 0; i < count; ++i)
        if (i < a.size())
            v[int(first) + i] = vm.toNumber(a[i]);
        else if (i == 0)
            v[int(first)] = std::nan("");
    const double r = makeDate(makeDay(v[0], v[1], v[2]), makeTime(v[3], v[4], v[5], v[6]));
    // The rebuilt local value goes back to UTC through utcOf before clipping, unless the UTC
    // setter was used.
    return timeClip(utc ? r : utcOf(r));
}

const char *const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The offset in minutes is formatted as GMT±HHMM: -330 gives "GMT-0530" and 60 gives "GMT+0100".
QString zoneText(double t)
{
    const int off = int(std::lround(offsetAt(t) / 60000.0));
    return QStringLiteral("GMT%1%2%3").arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(off) / 60, 2, 10, QLatin1Char('0')).arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'));
}

// Truncates to int and zero-pads to two digits, so 5.9 gives "05".
QString two(double v) { return QStringLiteral("%1").arg(int(v), 2, 10, QLatin1Char('0')); }

// Forms: 0 is the full text, e.g. "Tue Feb 1 05:12:30 GMT+0100 2005"; 1 is the date; 2 is the time
// with zone; 3 is UTC without a local shift; 4 is the date with a 12-hour time. Every other form
// value falls to the full text.
QString dateText(double t, int form)
{
    if (std::isnan(t))
        return QStringLiteral("Invalid Date");
    const double l = form == 3 ? t : localTime(t);
    const QString date = QStringLiteral("%1 %2 %3").arg(QLatin1String(dayNames[int(weekDay(l))]), QLatin1String(monthNames[monthFromTime(l)]))
                             .arg(int(dateFromTime(l)));
    const QString time = two(component(l, Hours)) + QLatin1Char(':') + two(component(l, Minutes)) + QLatin1Char(':') + two(component(l, Seconds));
    const QString year = QString::number(qint64(yearFromTime(l)));
    switch (form) {
    case 1: // date
        return date + QLatin1Char(' ') + year;
    case 2: // time
        return time + QLatin1Char(' ') + zoneText(t);
    case 3: // UTC
        return date + QLatin1Char(' ') + time + QLatin1Char(' ') + year + QStringLiteral(" UTC");
    case 4: // locale
        // 12-hour clock: hour 0 gives 12, hour 12 gives fmod(23, 12) + 1 = 12, and hour 13 gives
        // 1. Hours below 12 are AM.
        return date + QLatin1Char(' ') + year + QLatin1Char(' ') + (component(l, Hours) == 0 ? QStringLiteral("12") : QString::number(int(std::fmod(component(l, Hours) + 11, 12) + 1)))
               + QLatin1Char(':') + two(component(l, Minutes)) + QLatin1Char(':') + two(component(l, Seconds)) + (component(l, Hours) < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    default:
        return date + QLatin1Char(' ') + time + QLatin1Char(' ') + zoneText(t) + QLatin1Char(' ') + year;
    }
}

// The date formats the reference reads: "Tue Feb 1 05:12:30 2005",
// "2005/02/01", "Feb 1 2005 05:12:30 GMT+0100" and their like.
double parseDate(const QString &s)
{
    // Splits on runs of whitespace and commas and classifies each word on its own, in any order.
    // Times, slash dates, zone offsets, zone names, month or day names and bare numbers are read.
    // Any other word makes the result NaN.
    QString text = s.trimmed();
    int year = -1, month = -1, dayOfMonth = -1, h = 0, mi = 0, sec = 0;
    bool utc = false;
    int zone = 0;
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nan("");
    for (const QString &w : words) {
        static const QRegularExpression timeRe(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
        static const QRegularExpression dateRe(QStringLiteral("^(\\d{1,4})/(\\d{1,2})/(\\d{1,4})$"));
        static const QRegularExpression zoneRe(QStringLiteral("^(?:GMT|UTC)?([+-])(\\d{2}):?(\\d{2})$"));
        QRegularExpressionMatch m;
        // The seconds group is optional, and an empty capture converts to 0.
        if ((m = timeRe.match(w)).hasMatch()) {
            h = m.captured(1).toInt();
            mi = m.captured(2).toInt();
            sec = m.captured(3).toInt();
        } else if ((m = dateRe.match(w)).hasMatch()) {
            const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
            // A four-digit first field means year/month/day; any other means month/day/year. The
            // month becomes zero-based either way.
            if (m.captured(1).size() == 4) {
                year = a;
                month = b - 1;
                dayOfMonth = c;
            } else {
                month = a - 1;
                dayOfMonth = b;
                year = c;
            }
        } else if ((m = zoneRe.match(w)).hasMatch()) {
            utc = true;
            // Minutes east of UTC: "+0130" gives 90 and "GMT-05:00" gives -300. A zone offset also
            // makes the time count as UTC plus that offset.
            zone = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * (m.captured(1) == QLatin1String("-") ? -1 : 1);
        } else if (w == QLatin1String("GMT") || w == QLatin1String("UTC") || w == QLatin1String("Z")) {
            utc = true;
        } else if (w.size() >= 3 && w[0].isLetter()) {
            // Matched on the first three letters, ignoring case, so "February" and "feb" both set
            // month 1. Day names are accepted but carry no value.
            const QString prefix = w.left(3).toLower();
            bool found = false;
            for (int i = 0; i < 12; ++i)
                if (prefix == QString::fromLatin1(monthNames[i]).toLower()) {
                    month = i;
                    found = true;
                }
            for (const char *d : dayNames)
                if (prefix == QString::fromLatin1(d).toLower())
                    found = true;
            if (w == QLatin1String("AM") || w == QLatin1String("PM")) {
                if (w == QLatin1String("PM") && h < 12)
                    h += 12;
                if (w == QLatin1String("AM") && h == 12)
                    h = 0;
                found = true;
            }
            if (!found)
                return std::nan("");
        } else {
            bool ok = false;
            const int n = w.toInt(&ok);
            if (!ok)
                return std::nan("");
            // A bare number becomes the day only when a month is known, no year is set yet and the
            // number is at most 31. "Feb 1 2005" gives day 1 and then year 2005; "2005 Feb 1"
            // takes 2005 as the year and 1 as the day. A further number gives NaN.
            if (dayOfMonth < 0 && n <= 31 && month >= 0 && year < 0)
                dayOfMonth = n;
            else if (year < 0)
                year = n;
            else if (dayOfMonth < 0)
                dayOfMonth = n;
            else
                return std::nan("");
        }
    }
    // Year, month and day are all required, while the time defaults to midnight.
    if (year < 0 || month < 0 || dayOfMonth < 0)
        return std::nan("");
    const double local = makeDate(makeDay(year, month, dayOfMonth), makeTime(h, mi, sec, 0));
    // With an explicit zone, the offset minutes are subtracted to reach UTC. Otherwise the fields
    // are taken as local time.
    return timeClip(utc ? local - zone * 60000.0 : utcOf(local));
}

double fromArgs(Vm &vm, Args a, bool utc)
{
    // Defaults: day 1 and every other field 0, so new Date(2005, 1) is local midnight of Feb 1.
    double v[7] = {0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 7 && i < a.size(); ++i)
        v[i] = vm.toNumber(a[i]);
    // Integer years 0 to 99 mean 1900 to 1999: Date.UTC(99, 0) is 1999-01-01.
    if (std::isfinite(v[0]) && v[0] >= 0 && v[0] <= 99 && v[0] == std::trunc(v[0]))
        v[0] += 1900;
    const double r = makeDate(makeDay(v[0], v[1], v[2]), makeTime(v[3], v[4], v[5], v[6]));
    return timeClip(utc ? r : utcOf(r));
}

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

void installDate(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("Date"));
    b.instances<DateObject>().dynamic();
    vm.dateClass = b.cls();
    // No arguments gives the current time. One Date argument is copied, one string is parsed, and
    // any other single value is taken as milliseconds and clipped. Two or more arguments are
    // local-time fields. A receiver that is not a DateObject is left untouched.
    b.ctor([](Vm &vm, const Value &self, Args a) {
        auto *d = self.as<DateObject>();
        if (!d)
            return Value();
        if (a.size() == 0) {
            d->time = now();
        } else if (a.size() == 1) {
            if (auto *other = a[0].as<DateObject>()) {
                d->time = other->time;
            } else {
                d->time = a[0].isString() ? parseDate(a[0].asString()) : timeClip(vm.toNumber(a[0]));
            }
        } else {
            d->time = fromArgs(vm, a, false);
        }
        return Value();
    }, 7);
    // Calling Date without new ignores its arguments and returns the current time as full text.
    b.call([](Vm &, Class *, Args) { return Value(dateText(now(), 0)); });
    b.constant(QStringLiteral("length"), Value(7));
    b.staticMethod(QStringLiteral("parse"), [](Vm &vm, const Value &, Args a) { return Value::fromDouble(parseDate(argString(vm, a, 0))); }, 1);
    b.staticMethod(QStringLiteral("UTC"), [](Vm &vm, const Value &, Args a) { return Value::fromDouble(fromArgs(vm, a, true)); }, 7);
    struct Getter {
        const char *get, *prop;
        Field field;
        bool utc;
    };
    // Each entry yields a getX method, its matching setX method and a property with both
    // accessors. The Field values index setters and utcSetters, so those arrays must follow the
    // enum order.
    const Getter getters[] = {{"getFullYear", "fullYear", Year, false}, {"getMonth", "month", Month, false}, {"getDate", "date", Date_, false},
                              {"getHours", "hours", Hours, false}, {"getMinutes", "minutes", Minutes, false},
                              {"getSeconds", "seconds", Seconds, false}, {"getMilliseconds", "milliseconds", Ms, false},
                              {"getUTCFullYear", "fullYearUTC", Year, true}, {"getUTCMonth", "monthUTC", Month, true},
                              {"getUTCDate", "dateUTC", Date_, true}, {"getUTCHours", "hoursUTC", Hours, true},
                              {"getUTCMinutes", "minutesUTC", Minutes, true}, {"getUTCSeconds", "secondsUTC", Seconds, true},
                              {"getUTCMilliseconds", "millisecondsUTC", Ms, true}};
    const char *setters[] = {"setFullYear", "setMonth", "setDate", "setHours", "setMinutes", "setSeconds", "setMilliseconds"};
    const char *utcSetters[] = {"setUTCFullYear", "setUTCMonth", "setUTCDate", "setUTCHours", "setUTCMinutes", "setUTCSeconds", "setUTCMilliseconds"};
    for (const Getter &g : getters) {
        const Field f = g.field;
        const bool utc = g.utc;
        auto read = [f, utc](Vm &vm, const Value &self, Args) {
            const double t = thisDate(vm, self)->time;
            if (std::isnan(t))
                return Value(std::nan(""));
            return Value::fromDouble(component(utc ? t : localTime(t), f));
        };
        b.proto(QLatin1String(g.get), read);
        const char *setName = (utc ? utcSetters : setters)[int(f)];
        auto write = [f, utc](Vm &vm, const Value &self, Args a) {
            DateObject *d = thisDate(vm, self);
            d->time = setFields(vm, d->time, f, a, utc);
            return Value::fromDouble(d->time);
        };
        // Declared length is 3 - f for the year, month and date setters, and 4 for every time
        // setter.
        b.proto(QLatin1String(setName), write, 7 - int(f) > 3 && int(f) <= 2 ? 3 - int(f) : 4);
        b.property(QLatin1String(g.prop), [read](Vm &vm, const Value &self, Args a) { return read(vm, self, a); },
                   [write](Vm &vm, const Value &self, Args a) {
                       // The property setter passes at most one argument, so d.hours = 5 changes
                       // only the hours and keeps minutes, seconds and milliseconds.
                       write(vm, self, Args(a.v, std::min(a.n, 1)));
                       return Value();
                   });
    }
    auto dayOf = [](bool utc) {
        return [utc](Vm &vm, const Value &self, Args) {
            const double t = thisDate(vm, self)->time;
            // Weekday with Sunday = 0, read in local time or UTC; an invalid date gives NaN.
            return std::isnan(t) ? Value(std::nan("")) : Value::fromDouble(weekDay(utc ? t : localTime(t)));
        };
    };
    b.proto(QStringLiteral("getDay"), dayOf(false));
    b.proto(QStringLiteral("getUTCDay"), dayOf(true));
    b.getter(QStringLiteral("day"), dayOf(false));
    b.getter(QStringLiteral("dayUTC"), dayOf(true));
    auto getTime = [](Vm &vm, const Value &self, Args) { return Value::fromDouble(thisDate(vm, self)->time); };
    b.proto(QStringLiteral("getTime"), getTime);
    b.proto(QStringLiteral("valueOf"), getTime);
    auto setTime = [](Vm &vm, const Value &self, Args a) {
        DateObject *d = thisDate(vm, self);
        // A missing argument defaults to NaN, which makes the date invalid.
        d->time = timeClip(argNumber(vm, a, 0, std::nan("")));
        return Value::fromDouble(d->time);
    };
    b.proto(QStringLiteral("setTime"), setTime, 1);
    // The property form discards setTime's result and returns undefined.
    b.property(QStringLiteral("time"), getTime, [setTime](Vm &vm, const Value &self, Args a) {
        setTime(vm, self, a);
        return Value();
    });
    auto offset = [](Vm &vm, const Value &self, Args) {
        const double t = thisDate(vm, self)->time;
        // Minutes west of UTC, hence the negation: a zone one hour east of UTC gives -60.
        return std::isnan(t) ? Value(std::nan("")) : Value::fromDouble(-offsetAt(t) / 60000.0);
    };
    b.proto(QStringLiteral("getTimezoneOffset"), offset);
    b.getter(QStringLiteral("timezoneOffset"), offset);
    // The locale variants reuse the fixed forms, so toLocaleDateString equals toDateString.
    const std::pair<const char *, int> texts[] = {{"toString", 0}, {"toDateString", 1}, {"toTimeString", 2}, {"toUTCString", 3},
                                                  {"toLocaleString", 4}, {"toLocaleDateString", 1}, {"toLocaleTimeString", 2}};
    for (const auto &[name, form] : texts) {
        const int f = form;
        b.proto(QLatin1String(name), [f](Vm &vm, const Value &self, Args) { return Value(dateText(thisDate(vm, self)->time, f)); });
    }
    b.done();
}

} // namespace

AVM2_REGISTER("Date", installDate);

} // namespace orv::flash::avm2
