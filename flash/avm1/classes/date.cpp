// Date: milliseconds since 1970 (UTC), the fields in local time or in UTC,
// with the calendar arithmetic of the language.
#include "flash/avm1/interpreter.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace orv::flash::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double msPerDay = 86400000.0;

// Floors rather than truncates, so times before 1970 fall on earlier days: t = -1 gives day -1.
double day(double t) { return std::floor(t / msPerDay); }
// Always in [0, msPerDay), even for negative t: t = -1 gives 86399999.
double timeWithinDay(double t)
{
    const double r = std::fmod(t, msPerDay);
    return r < 0 ? r + msPerDay : r;
}
// Gregorian rule: 1900 has 365 days, 2000 and 2024 have 366.
double daysInYear(double y)
{
    if (std::fmod(y, 4) != 0)
        return 365;
    if (std::fmod(y, 100) != 0)
        return 366;
    if (std::fmod(y, 400) != 0)
        return 365;
    return 366;
}
// Days from 1 January 1970 to 1 January of year y, adding the leap days in between. For y = 1973:
// 3 × 365 + floor(4/4) = 1096, counting 1972's leap day.
double dayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double timeFromYear(double y) { return msPerDay * dayFromYear(y); }
double yearFromTime(double t)
{
    // Starts from an estimate by the mean year length, then steps until timeFromYear(y) <= t <
    // timeFromYear(y + 1), which also settles the year boundaries the estimate misses.
    double y = std::floor(t / (msPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t)
        --y;
    while (timeFromYear(y + 1) <= t)
        ++y;
    return y;
}
bool inLeapYear(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
// starts holds the cumulative days before each month in a common year. From February's upper bound
// on, the leap day is added. In a leap year day 59 is 29 February (bound 60), while in a common
// year it falls to March.
double monthFromTime(double t)
{
    const double d = dayWithinYear(t);
    const int leap = inLeapYear(t) ? 1 : 0;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    for (int m = 0; m < 12; ++m)
        if (d < starts[m + 1] + (m >= 1 ? leap : 0))
            return m;
    return 11;
}
double dateFromTime(double t)
{
    const double d = dayWithinYear(t);
    const int leap = inLeapYear(t) ? 1 : 0;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int m = int(monthFromTime(t));
    // The leap day is subtracted only from March on, and 1 is added for 1-based dates. For day 60
    // of a leap year: 60 - 59 - 1 + 1 = 1 March.
    return d - starts[m] - (m >= 2 ? leap : 0) + 1;
}
double weekDay(double t)
{
    // Day 0, 1 January 1970, was a Thursday, hence the +4 with Sunday as 0. Negative remainders
    // are moved into 0..6.
    const double r = std::fmod(day(t) + 4, 7);
    return r < 0 ? r + 7 : r;
}
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

// Any non-finite part gives NaN. Parts are truncated but not range-checked, so they carry: 0 h 90
// min gives 5400000, one and a half hours.
double makeTime(double h, double m, double s, double ms)
{
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms))
        return kNaN;
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}
double makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return kNaN;
    year = std::trunc(year);
    month = std::trunc(month);
    date = std::trunc(date);
    // Months outside 0..11 roll into the year. Month 13 becomes month 1 of the next year, and
    // month -1 gives ym = year - 1 with mn = 11, December.
    const double ym = year + std::floor(month / 12);
    double mn = std::fmod(month, 12);
    if (mn < 0)
        mn += 12;
    // Years past ±400000 give NaN here, before the day count. timeClip later rejects anything
    // beyond its own limit.
    if (std::fabs(ym) > 400000)
        return kNaN;
    static const int starts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const double leap = daysInYear(ym) == 366 && mn >= 2 ? 1 : 0;
    // date is not range-checked, so date 0 lands on the last day of the previous month and 32 in
    // January lands on 1 February.
    return dayFromYear(ym) + starts[int(mn)] + leap + date - 1;
}
double makeDate(double dayValue, double time)
{
    if (!std::isfinite(dayValue) || !std::isfinite(time))
        return kNaN;
    return dayValue * msPerDay + time;
}
double timeClip(double t)
{
    // 8.64e15 ms is 100 million days either side of 1970. Adding 0.0 turns a truncated -0 into +0.
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return kNaN;
    return std::trunc(t) + 0.0;
}

// The local zone's offset from UTC at an instant, in milliseconds.
double zoneOffset(double utc)
{
    // The zone is read once per process, so a change of system zone while running is not seen.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const double clamped = std::clamp(utc, -6.2e13, 2.5e14); // years the zone data knows
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(clamped), QTimeZone::utc());
    // offsetFromUtc returns seconds, converted here to milliseconds.
    return zone.offsetFromUtc(at) * 1000.0;
}
double localTime(double t) { return t + zoneOffset(t); }
double utcTime(double local)
{
    // The offset needed is that of the UTC instant, which is still unknown. A first guess uses the
    // offset at the local value read as UTC, and the offset at that guess is then used. In a +1 h
    // zone, local 12:00 gives guess 11:00 UTC, offset +1 h, so 11:00 UTC. The second look-up
    // matters when the guess crosses a daylight-saving change.
    const double guess = local - zoneOffset(local);
    return local - zoneOffset(guess);
}

double timeOf(const Value &self)
{
    // Non-Date values read as NaN, the same as an invalid Date.
    return self.type == Value::Obj && self.o->kind == Kind::Date ? self.o->primitive.n : kNaN;
}

bool isDate(const Value &self) { return self.type == Value::Obj && self.o->kind == Kind::Date; }

// Stores the clipped time and returns it, so setters answer the new time or NaN. Non-Date objects
// are left alone and get undefined.
Value setTime(const Value &self, double t)
{
    if (!isDate(self))
        return {};
    self.o->primitive = Value(timeClip(t));
    return self.o->primitive;
}

QString dateString(double t)
{
    if (std::isnan(t))
        return QStringLiteral("Invalid Date");
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Every field is read from local time, while the offset is measured at the UTC instant t.
    const double lt = localTime(t);
    // Whole minutes, printed as sign, two-digit hours and two-digit minutes: -330 gives "-0530".
    // Time zero in a +1 h zone prints "Thu Jan 1 01:00:00 GMT+0100 1970".
    const int off = int(std::lround(zoneOffset(t) / 60000.0));
    return QStringLiteral("%1 %2 %3 %4:%5:%6 GMT%7%8%9 %10")
        .arg(QLatin1String(days[int(weekDay(lt))]), QLatin1String(months[int(monthFromTime(lt))]))
        .arg(int(dateFromTime(lt)))
        .arg(int(hourFromTime(lt)), 2, 10, QLatin1Char('0'))
        .arg(int(minFromTime(lt)), 2, 10, QLatin1Char('0'))
        .arg(int(secFromTime(lt)), 2, 10, QLatin1Char('0'))
        .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
        .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'))
        .arg(QString::number(qint64(yearFromTime(lt))));
}

double now() { return double(QDateTime::currentMSecsSinceEpoch()); }

// The time from constructor fields: year, month[, date, hours, minutes,
// seconds, ms]; two-digit years are 19xx.
double fromFields(Interpreter &in, Args &a, bool utc)
{
    // Defaults: year NaN, so without a year the result is NaN; month 0; date 1; time parts 0.
    // Arguments past the seventh are ignored.
    double f[7] = {kNaN, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < a.size() && i < 7; ++i)
        f[i] = in.toNumber(a[i]);
    double year = f[0];
    // 0 to 99 after truncation map to 1900 to 1999, so 99.5 gives 1999 and 100 stays the year 100.
    if (std::isfinite(year) && std::trunc(year) >= 0 && std::trunc(year) <= 99)
        year = 1900 + std::trunc(year);
    const double t = makeDate(makeDay(year, f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
    // Fields are local time unless utc, so the constructor passes false and Date.UTC passes true.
    return timeClip(utc ? t : utcTime(t));
}

} // namespace

// Exposes dateString's format outside this file.
QString dateToString(double t) { return dateString(t); }

ORV_AVM1_INSTALL(Date, 10)
{
    ObjectPtr proto = in.newObject();
    in.setProto(QStringLiteral("Date"), proto);
    ObjectPtr ctor = in.newFunction([](Interpreter &in, const Value &self, Args &a) -> Value {
        // Called without new, Date ignores its arguments and returns the current time as a string,
        // not an object.
        if (!a.construct || self.type != Value::Obj)
            return Value(dateString(now()));
        double t = now();
        // No arguments give now. One argument is milliseconds since 1970, clipped. Two or more are
        // local fields.
        if (a.size() == 1)
            t = timeClip(in.toNumber(a[0]));
        else if (a.size() >= 2)
            t = fromFields(in, a, false);
        // Turns the freshly made object into a Date by its kind and stored number. Every method
        // checks these.
        self.o->kind = Kind::Date;
        self.o->primitive = Value(t);
        return self;
    }, proto);
    in.define(in.global(), QStringLiteral("Date"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(ctor, QStringLiteral("UTC"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // UTC needs at least year and month. It returns a number, not a Date object.
        if (a.size() < 2)
            return Value(kNaN);
        return Value(fromFields(in, a, true));
    }, hidden);

    using Getter = double (*)(double);
    // Each pair yields a local getter and a UTC getter. The local one shifts the time by the zone
    // offset before extracting the field.
    const std::pair<const char *, Getter> fields[] = {
        {"FullYear", yearFromTime}, {"Month", monthFromTime}, {"Date", dateFromTime}, {"Day", weekDay},
        {"Hours", hourFromTime}, {"Minutes", minFromTime}, {"Seconds", secFromTime}, {"Milliseconds", msFromTime}};
    for (const auto &[name, get] : fields)
        for (bool utc : {false, true})
            in.defineMethod(proto, QLatin1String(utc ? "getUTC" : "get") + QLatin1String(name),
                            [get = get, utc](Interpreter &, const Value &self, Args &) -> Value {
                                if (!isDate(self))
                                    return {};
                                const double t = timeOf(self);
                                if (std::isnan(t))
                                    return Value(kNaN);
                                return Value(get(utc ? t : localTime(t)));
                            }, hidden);
    in.defineMethod(proto, QStringLiteral("getYear"), [](Interpreter &, const Value &self, Args &) -> Value {
        if (!isDate(self))
            return {};
        const double t = timeOf(self);
        // Years are counted from 1900 in local time: 2024 reads as 124.
        return Value(std::isnan(t) ? kNaN : yearFromTime(localTime(t)) - 1900);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getTime"), [](Interpreter &, const Value &self, Args &) -> Value {
        return isDate(self) ? Value(timeOf(self)) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("valueOf"), [](Interpreter &, const Value &self, Args &) -> Value {
        return isDate(self) ? Value(timeOf(self)) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("getTimezoneOffset"), [](Interpreter &, const Value &self, Args &) -> Value {
        if (!isDate(self))
            return {};
        const double t = timeOf(self);
        // In minutes with the sign reversed: a zone two hours ahead of UTC reads -120.
        return Value(std::isnan(t) ? kNaN : -zoneOffset(t) / 60000.0);
    }, hidden);
    in.defineMethod(proto, QStringLiteral("toString"), [](Interpreter &, const Value &self, Args &) -> Value {
        return isDate(self) ? Value(dateString(timeOf(self))) : Value();
    }, hidden);
    in.defineMethod(proto, QStringLiteral("setTime"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // setTime without an argument makes the Date invalid.
        return setTime(self, a.size() ? in.toNumber(a[0]) : kNaN);
    }, hidden);

    // Setters: each takes its field and the smaller ones after it; fields
    // not given keep their value.
    enum Field { Year, Month, DateField, Hours, Minutes, Seconds, Ms };
    // first is the field the setter names and count is how many arguments it reads from there on:
    // setHours(h, min, s, ms) reads 4.
    struct Setter {
        const char *name;
        Field first;
        int count;
    };
    static const Setter setters[] = {{"FullYear", Year, 3}, {"Month", Month, 2}, {"Date", DateField, 1},
                                     {"Hours", Hours, 4}, {"Minutes", Minutes, 3}, {"Seconds", Seconds, 2},
                                     {"Milliseconds", Ms, 1}};
    for (const Setter &s : setters)
        for (bool utc : {false, true})
            in.defineMethod(proto, QLatin1String(utc ? "setUTC" : "set") + QLatin1String(s.name),
                            [s, utc](Interpreter &in, const Value &self, Args &a) -> Value {
                                if (!isDate(self))
                                    return {};
                                double t = timeOf(self);
                                // On an invalid Date only the FullYear setters recover, starting
                                // from time 0. For setFullYear, those fields are then read as
                                // local time, so setFullYear(2000) gives 1 January 2000 00:00
                                // local.
                                if (std::isnan(t)) {
                                    if (s.first != Year)
                                        return Value(kNaN);
                                    t = 0;
                                } else if (!utc)
                                    t = localTime(t);
                                double f[7] = {yearFromTime(t), monthFromTime(t), dateFromTime(t), hourFromTime(t),
                                               minFromTime(t), secFromTime(t), msFromTime(t)};
                                // Without arguments the named field becomes NaN and the whole Date
                                // becomes invalid.
                                if (a.size() == 0)
                                    f[s.first] = kNaN;
                                // Missing trailing arguments keep their current field and extra
                                // ones are ignored: setMinutes(5, 30) sets minutes and seconds and
                                // keeps milliseconds.
                                for (int i = 0; i < s.count && size_t(i) < a.size(); ++i)
                                    f[s.first + i] = in.toNumber(a[size_t(i)]);
                                // Out-of-range fields carry through makeDay and makeTime:
                                // setDate(32) in January gives 1 February.
                                double r = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
                                if (!utc)
                                    r = utcTime(r);
                                return setTime(self, r);
                            }, hidden);
    in.defineMethod(proto, QStringLiteral("setYear"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        if (!isDate(self))
            return {};
        double t = timeOf(self);
        // Unlike setFullYear, an invalid Date is repaired by setYear from time 0 read as local.
        // Month, date and time of day are kept in local time.
        t = std::isnan(t) ? 0 : localTime(t);
        double y = a.size() ? in.toNumber(a[0]) : kNaN;
        // Same two-digit rule as the constructor: setYear(5) gives 1905.
        if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99)
            y = 1900 + std::trunc(y);
        const double r = makeDate(makeDay(y, monthFromTime(t), dateFromTime(t)), timeWithinDay(t));
        return setTime(self, utcTime(r));
    }, hidden);
    in.numberNatives(proto, 103, QStringLiteral("getFullYear,getYear,getMonth,getDate,getDay,getHours,getMinutes,getSeconds,"
                                                "getMilliseconds,setFullYear,setMonth,setDate,setHours,setMinutes,setSeconds,"
                                                "setMilliseconds,getTime,setTime,getTimezoneOffset,toString,setYear"));
    in.numberNatives(proto, 103, QStringLiteral("getUTCFullYear,getUTCYear,getUTCMonth,getUTCDate,getUTCDay,getUTCHours,"
                                                "getUTCMinutes,getUTCSeconds,getUTCMilliseconds,setUTCFullYear,setUTCMonth,"
                                                "setUTCDate,setUTCHours,setUTCMinutes,setUTCSeconds,setUTCMilliseconds"), 128);
}

} // namespace orv::flash::avm1
