/*
 * Numeric conversions of the ActionScript machine. toInt32 wraps a double into 32 bits.
 * numberToString writes decimal text with up to 15 significant digits. numberToRadix writes the
 * 32-bit integer in another radix, and goes back to numberToString for radix 10 or a radix outside
 * 2 to 36.
 */
#include "flash/avm1/value.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

namespace orv::flash::avm1 {

int32_t toInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    // In range, the cast truncates toward zero: -3.7 gives -3.
    if (d >= -2147483648.0 && d <= 2147483647.0)
        return int32_t(d);
    // Out of range, the value wraps modulo 2^32 and is read back as signed. 4294967297 leaves 1.
    // -2147483649 leaves -2147483649 after fmod, and adding 2^32 gives 2147483647.
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    const double u = m < 0 ? m + 4294967296.0 : m;
    return static_cast<int32_t>(static_cast<uint32_t>(u));
}

QString numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return QStringLiteral("0");
    // Whole numbers below 1e15 are written as plain integers, with no exponent.
    if (std::fabs(d) < 1e15 && d == std::trunc(d))
        return QString::number(static_cast<qint64>(d));
    // Fifteen significant digits, then placed as fixed or exponent form.
    char buf[40];
    // One digit before the point and 14 after gives 15 significant digits. 0.1+0.2 prints
    // "3.00000000000000e-01".
    std::snprintf(buf, sizeof buf, "%.14e", d);
    // Rounded past the largest number, the digits are cut instead.
    bool cut = false;
    // Near the largest double, rounding to 15 digits gives a string that parses as infinity.
    // Seventeen digits are printed instead, and only the first 15 are kept.
    if (std::isinf(std::strtod(buf, nullptr))) {
        std::snprintf(buf, sizeof buf, "%.16e", d);
        cut = true;
    }
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < 17)
            digits[n++] = *p;
    if (cut)
        n = 15;
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    // Trailing zeros are dropped, keeping at least one digit: "300000000000000" becomes "3".
    while (n > 1 && digits[n - 1] == '0')
        --n;
    QString out;
    out.reserve(24);
    if (negative)
        out += QLatin1Char('-');
    // Exponent form: digits "15" with exp 20 give "1.5e+20", and digits "1" with exp -7 give
    // "1e-7".
    if (exp >= 15 || exp < -5) {
        out += QLatin1Char(digits[0]);
        if (n > 1) {
            out += QLatin1Char('.');
            out += QLatin1String(digits + 1, n - 1);
        }
        out += QLatin1Char('e');
        out += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
        out += QString::number(std::abs(exp));
        return out;
    }
    // With digits "125" and exp -3, the loop adds two zeros for i = -1 and -2, giving "0.00125".
    if (exp < 0) {
        out += QLatin1String("0.");
        for (int i = -1; i > exp; --i)
            out += QLatin1Char('0');
        out += QLatin1String(digits, n);
        return out;
    }
    // With digits "12345" and exp 2, the first three digits form the integer part, giving
    // "123.45". If there are fewer digits than places, zeros pad the integer part.
    for (int i = 0; i <= exp; ++i)
        out += QLatin1Char(i < n ? digits[i] : '0');
    if (n > exp + 1) {
        out += QLatin1Char('.');
        out += QLatin1String(digits + exp + 1, n - exp - 1);
    }
    return out;
}

QString numberToRadix(double d, int radix)
{
    if (radix == 10 || radix < 2 || radix > 36)
        return numberToString(d);
    // What is not finite becomes the smallest integer, whose magnitude
    // does not fit: its digits come out negative, below '0'.
    const int32_t v = std::isfinite(d) ? toInt32(d) : std::numeric_limits<int32_t>::min();
    if (v == 0)
        return QStringLiteral("0");
    if (v == std::numeric_limits<int32_t>::min()) {
        QString out;
        for (int32_t n = v; n; n /= radix)
            out.prepend(QLatin1Char(char('0' + n % radix)));
        return QLatin1Char('-') + out;
    }
    // The magnitude is taken through int64 before being made unsigned. Digits above 9 use
    // lowercase letters: 255 in radix 16 gives "ff", and -10 in radix 2 gives "-1010".
    uint32_t u = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
    QString out;
    while (u) {
        const int digit = int(u % uint32_t(radix));
        out.prepend(QLatin1Char(char(digit < 10 ? '0' + digit : 'a' + digit - 10)));
        u /= uint32_t(radix);
    }
    if (v < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace orv::flash::avm1
