// The top-level functions and constants: trace, parseInt, escape and the
// URI functions, isNaN...
#include "flash/avm2/builtins.h"

#include <cmath>

namespace orv::flash::avm2 {

namespace {

double parseIntText(const QString &text, int radix)
{
    qsizetype i = 0;
    // Leading whitespace and U+FEFF byte-order marks are skipped before the optional sign.
    while (i < text.size() && (text[i].isSpace() || text[i] == QChar(0xFEFF)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Radix 0 means no radix was given: it becomes 10 unless the digits start with 0x or 0X, so "
    // -0x1A" reads as hex 1A and gives -26.
    if (radix == 0) {
        radix = 10;
        if (i + 1 < text.size() && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
            radix = 16;
            i += 2;
        }
    } else if (radix == 16 && i + 1 < text.size() && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        i += 2;
    }
    // A radix outside 2..36 (for example 1, 37 or a negative number) gives NaN rather than an
    // error.
    if (radix < 2 || radix > 36)
        return std::nan("");
    double v = 0;
    bool any = false;
    // Digits are accumulated until the first character that is not a valid digit for this radix,
    // so "12px" in radix 10 gives 12.
    for (; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        if (d < 0 || d >= radix)
            break;
        v = v * radix + d;
        any = true;
    }
    // Text with no valid digit at all, such as "" or "px", gives NaN.
    if (!any)
        return std::nan("");
    return negative ? -v : v;
}

double parseFloatText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // A signed or unsigned "Infinity" gives an infinity whose sign comes from the character at
    // start, which is the sign if there is one.
    if (QStringView(text).mid(i).startsWith(QLatin1String("Infinity")))
        return text[start] == QLatin1Char('-') ? -INFINITY : INFINITY;
    qsizetype digits = 0;
    // digits counts integer and fraction digits together, so ".5" and "5." are both accepted but a
    // lone "." gives NaN.
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    if (!digits)
        return std::nan("");
    // An exponent is consumed only when at least one digit follows it: "1e" and "1e+" both stop
    // before the e and give 1, while "2.5e3x" gives 2500.
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        qsizetype k = j;
        while (k < text.size() && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'))
            ++k;
        if (k > j)
            i = k;
    }
    // Only the scanned prefix, from the sign to the last accepted character, is converted, so
    // trailing text is ignored.
    return text.mid(start, i - start).toDouble();
}

QString escapeText(const QString &s)
{
    static const char keep[] = "@-_.*+/";
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        // Letters, digits and @-_.*+/ are copied as they are. The u check is needed because strchr
        // also matches the terminating null, so a U+0000 would otherwise count as kept.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u < 128 && std::strchr(keep, char(u)) && u))
            out += c;
        else if (u < 256)
            out += QLatin1Char('%') + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%u") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Returns the value of one hex digit in either case, or -1 for any other character. Callers use
// the -1 to reject malformed escapes.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString unescapeText(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('%')) {
            // A %uXXXX form is tried first and needs five more characters after the percent sign,
            // so "%u0041" of length 6 decodes to "A".
            if (i + 5 < s.size() + 0 && s[i + 1] == QLatin1Char('u')) {
                int v = 0;
                bool ok = true;
                for (int k = 2; k < 6; ++k) {
                    const int h = hexValue(s[i + k]);
                    // A bad digit still feeds v, but ok then stays false and v is discarded.
                    ok = ok && h >= 0;
                    v = v * 16 + h;
                }
                if (ok) {
                    out += QChar(v);
                    i += 5;
                    continue;
                }
            }
            // Otherwise two hex digits give one character, for example "%41" gives "A". A percent
            // sign that fits neither form is copied as it is, so "%zz" stays "%zz".
            if (i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
                out += QChar(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// A String parameter whose default is "undefined": an undefined given
// becomes null on the way in.
QString uriArg(Vm &vm, Args a)
{
    if (!a.has(0))
        return QStringLiteral("undefined");
    return a[0].isNullish() ? QStringLiteral("null") : vm.toString(a[0]);
}

QString encodeUri(Vm &vm, const QString &s, const char *unescaped, const char *fn)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const ushort u = s[i].unicode();
        // ASCII letters, digits and the characters in unescaped are copied. The u check keeps
        // strchr from matching the string's terminating null for U+0000.
        if (u < 128 && ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u && std::strchr(unescaped, char(u))))) {
            out += s[i];
            continue;
        }
        uint32_t cp = u;
        // A low surrogate with no high surrogate before it cannot be encoded, and it raises
        // URIError 1052 naming the calling function.
        if (u >= 0xDC00 && u <= 0xDFFF)
            vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate must be followed by a low one, and the two are joined: D83D DE00
            // gives 0x1F600, which becomes the four bytes F0 9F 98 80.
            if (i + 1 >= s.size() || s[i + 1].unicode() < 0xDC00 || s[i + 1].unicode() > 0xDFFF)
                vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
            cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1].unicode() - 0xDC00);
            ++i;
        }
        const QByteArray utf8 = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1).toUtf8();
        for (char b : utf8)
            out += QStringLiteral("%%1").arg(uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString decodeUri(Vm &vm, const QString &s, const char *reserved, const char *fn)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('%')) {
            out += s[i];
            continue;
        }
        // Reads the two hex digits after the percent sign at k. A sequence cut short or holding a
        // non-hex digit raises URIError 1052.
        auto byteAt = [&](qsizetype k) {
            if (k + 2 >= s.size() + 0 || hexValue(s[k + 1]) < 0 || hexValue(s[k + 2]) < 0)
                vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
            return hexValue(s[k + 1]) * 16 + hexValue(s[k + 2]);
        };
        const qsizetype start = i;
        const int b = byteAt(i);
        // i now points at the second hex digit, so the loop's ++i moves it past this escape.
        i += 2;
        if (b < 0x80) {
            // An ASCII byte that is in reserved stays in its escaped form: decodeURI leaves "%2F"
            // as it is, while decodeURIComponent, whose set is empty, turns it into "/". The b
            // check keeps %00 from matching strchr's terminating null.
            if (std::strchr(reserved, char(b)) && b)
                out += s.mid(start, 3);
            else
                out += QChar(b);
            continue;
        }
        // The lead byte's high bits give how many continuation bytes must follow: 110xxxxx gives
        // 1, 1110xxxx gives 2 and 11110xxx gives 3. A stray continuation byte or a byte of 0xF8
        // and above gives -1 and raises URIError.
        int n = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0)
            vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
        QByteArray bytes(1, char(b));
        for (int k = 0; k < n; ++k) {
            // Each continuation byte must be a further %XX whose value is 10xxxxxx. The escape
            // starts at i+1, so i advances by 3 for each one.
            if (i + 1 >= s.size() || s[i + 1] != QLatin1Char('%'))
                vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
            const int c = byteAt(i + 1);
            if ((c & 0xC0) != 0x80)
                vm.throwError(QStringLiteral("URIError"), 1052, {QLatin1String(fn)});
            bytes += char(c);
            i += 3;
        }
        out += QString::fromUtf8(bytes);
    }
    return out;
}

bool isXmlName(const QString &s)
{
    if (s.isEmpty())
        return false;
    auto start = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    // After the first character, digits, dots, hyphens and non-spacing marks are also allowed.
    auto part = [&](QChar c) { return start(c) || c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c.category() == QChar::Mark_NonSpacing; };
    // The first character must be a letter or an underscore, so "1a" and ".x" are rejected. The
    // loop below checks the first character again, and it passes because start implies part.
    if (!start(s[0]))
        return false;
    for (QChar c : s)
        if (!part(c))
            return false;
    return true;
}

void install(Vm &vm)
{
    // Registers a native function under the same global name, with len as its declared parameter
    // count.
    auto fn = [&](const char *name, NativeFn f, int len) { vm.defineGlobal(QLatin1String(name), vm.nativeFunction(QLatin1String(name), std::move(f), len)); };
    fn("trace", [](Vm &vm, const Value &, Args a) {
        // Every argument is converted to a string and the parts are joined with single spaces. The
        // call always returns undefined.
        QStringList parts;
        for (const Value &v : a)
            parts << vm.toString(v);
        vm.trace(parts.join(QLatin1Char(' ')));
        return Value();
    }, 1);
    fn("isNaN", [](Vm &vm, const Value &, Args a) { return Value(bool(std::isnan(vm.toNumber(a[0])))); }, 1);
    fn("isFinite", [](Vm &vm, const Value &, Args a) { return Value(bool(std::isfinite(vm.toNumber(a[0])))); }, 1);
    // Their text is a String parameter: left out it is "NaN", undefined or null passed read "null".
    auto numberText = [](Vm &vm, Args a) { return !a.has(0) ? QStringLiteral("NaN") : a[0].isNullish() ? QStringLiteral("null") : vm.toString(a[0]); };
    fn("parseInt", [numberText](Vm &vm, const Value &, Args a) {
        // A missing radix passes 0, which parseIntText treats as base 10 with 0x detection.
        return Value::fromDouble(parseIntText(numberText(vm, a), a.has(1) ? vm.toInt32(a[1]) : 0));
    }, 2);
    fn("parseFloat", [numberText](Vm &vm, const Value &, Args a) { return Value::fromDouble(parseFloatText(numberText(vm, a))); }, 1);
    // Their parameter is a String: undefined passed becomes null.
    auto text = [](Vm &vm, Args a) { return !a.has(0) ? QStringLiteral("undefined") : a[0].isNullish() ? QStringLiteral("null") : vm.toString(a[0]); };
    fn("escape", [text](Vm &vm, const Value &, Args a) { return Value(escapeText(text(vm, a))); }, 1);
    fn("unescape", [text](Vm &vm, const Value &, Args a) { return Value(unescapeText(text(vm, a))); }, 1);
    fn("encodeURI", [](Vm &vm, const Value &, Args a) {
        // encodeURI also keeps reserved characters such as / ? # &, so "a b/c" becomes "a%20b/c".
        // encodeURIComponent below escapes them, giving "a%20b%2Fc".
        return Value(encodeUri(vm, uriArg(vm, a), ";/?:@&=+$,#-_.!~*'()", "encodeURI"));
    }, 1);
    fn("encodeURIComponent", [](Vm &vm, const Value &, Args a) {
        return Value(encodeUri(vm, uriArg(vm, a), "-_.!~*'()", "encodeURIComponent"));
    }, 1);
    fn("decodeURI", [](Vm &vm, const Value &, Args a) {
        // decodeURI keeps escapes of reserved characters so that a decoded URI keeps its
        // structure.
        return Value(decodeUri(vm, argString(vm, a, 0, QStringLiteral("undefined")), ";/?:@&=+$,#", "decodeURI"));
    }, 1);
    fn("decodeURIComponent", [](Vm &vm, const Value &, Args a) {
        return Value(decodeUri(vm, argString(vm, a, 0, QStringLiteral("undefined")), "", "decodeURIComponent"));
    }, 1);
    fn("isXMLName", [](Vm &vm, const Value &, Args a) { return Value(isXmlName(vm.toString(a[0]))); }, 1);
    // The three constants are defined after the functions, as plain global values.
    vm.defineGlobal(QStringLiteral("NaN"), Value(std::nan("")));
    vm.defineGlobal(QStringLiteral("Infinity"), Value(INFINITY));
    vm.defineGlobal(QStringLiteral("undefined"), Value());
}

} // namespace

// The list holds the same fifteen names that install defines: twelve functions and three
// constants.
AVM2_REGISTER("trace isNaN isFinite parseInt parseFloat escape unescape encodeURI encodeURIComponent decodeURI "
              "decodeURIComponent isXMLName NaN Infinity undefined",
              install);

} // namespace orv::flash::avm2
