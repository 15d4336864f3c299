/*
 * Reads and writes single values in files of fixed 128-byte numbered records. RecordValue holds
 * one value of one kind (16-bit or 32-bit integer, single float, raw text bytes, empty or damaged)
 * and converts it to a number or to text on demand. records::encode turns a value into the leading
 * bytes of a record under one of three encodings, and records::decode turns a record back into a
 * value. read and write only locate record n at offset (n - 1) * 128 and leave the byte layout to
 * encode and decode, where an all-zero record always decodes as empty.
 */
#include "player/core/recordfile.h"

#include "platform/filewrite.h"
#include "platform/text.h"
#include "platform/lebytes.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace orv {

namespace {
// The little-endian first two bytes of a Tagged record; any other value decodes as damaged.
enum Tag : quint16 { TagEmpty = 0, TagInt16 = 2, TagInt32 = 3, TagSingle = 4, TagText = 8 };

using le::put16;
using le::put32;
// Unaligned little-endian reads; decode pads every record to 128 bytes, so buf + 2 and buf + 4
// stay inside it.
quint16 get16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 get32(const char *p) { return qFromLittleEndian<quint32>(p); }
} // namespace

RecordValue RecordValue::int16(qint16 v)
{
    RecordValue r;
    r.type_ = Type::Int16;
    r.number_ = v;
    return r;
}
RecordValue RecordValue::int32(qint32 v)
{
    RecordValue r;
    r.type_ = Type::Int32;
    r.number_ = v;
    return r;
}
RecordValue RecordValue::single(float v)
{
    RecordValue r;
    r.type_ = Type::Single;
    r.number_ = v;
    return r;
}
// The bytes are kept as text::encode gives them, so a text too long for a record is only refused
// later, by encode.
RecordValue RecordValue::text(const QString &v)
{
    return rawText(text::encode(v));
}
// Damaged gives no number and selects nothing, yet encode writes it like an empty value.
RecordValue RecordValue::damaged()
{
    RecordValue r;
    r.type_ = Type::Damaged;
    return r;
}
RecordValue RecordValue::rawText(const QByteArray &bytes)
{
    RecordValue r;
    r.type_ = Type::Text;
    r.bytes_ = bytes;
    return r;
}

// A text is read as Latin-1, trimmed and parsed, so " 12 " gives 12 and "abc" gives nothing; text
// with no bytes reads as 0 like an empty record.
std::optional<double> RecordValue::number() const
{
    switch (type_) {
    case Type::Empty:
        return 0.0;
    case Type::Int16:
    case Type::Int32:
    case Type::Single:
        return number_;
    case Type::Text: {
        if (bytes_.isEmpty())
            return 0.0;
        bool ok = false;
        const double v = QString::fromLatin1(bytes_).trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    case Type::Damaged:
        break;
    }
    return std::nullopt;
}

// Values that are not finite or lie outside the qint32 range are rejected before the cast, so it
// cannot overflow; 2.5 gives 2, 3.5 gives 4.
std::optional<qint32> RecordValue::integer() const
{
    auto n = number();
    if (!n || !std::isfinite(*n) || *n > 2147483647.0 || *n < -2147483648.0)
        return std::nullopt;
    return static_cast<qint32>(std::nearbyint(*n)); // default rounding: half to even
}

// Integers go through qint64 so they print without a decimal point; a single prints in
// QString::number's default float form; empty and damaged give "".
QString RecordValue::text() const
{
    switch (type_) {
    case Type::Text:
        return text::decode(bytes_);
    case Type::Int16:
    case Type::Int32:
        return QString::number(static_cast<qint64>(number_));
    case Type::Single:
        return QString::number(static_cast<float>(number_));
    default:
        return {};
    }
}

bool RecordValue::isTicked() const
{
    return selects(1);
}

// The double is compared exactly: 1.0 and the text " 1 " select 1, while 1.5 selects nothing.
bool RecordValue::selects(int choice) const
{
    if (type_ == Type::Empty || type_ == Type::Damaged)
        return false;
    const auto n = number();
    return n && *n == choice;
}

// A stored text must equal the choice exactly, so "01" does not select "1"; stored numbers compare
// with the choice read as an integer, and a choice that is not one matches nothing.
bool RecordValue::selects(const QString &choice) const
{
    if (type_ == Type::Empty || type_ == Type::Damaged)
        return false;
    if (type_ == Type::Text)
        return text() == choice;
    bool ok = false;
    const int c = choice.toInt(&ok);
    return ok && selects(c);
}

// number_ stays 0 for texts and bytes_ stays empty for numbers, so this compares type and payload.
bool RecordValue::operator==(const RecordValue &o) const
{
    return type_ == o.type_ && number_ == o.number_ && bytes_ == o.bytes_;
}

namespace records {

// Returns nothing when the value cannot be stored in this encoding; the caller then writes
// nothing.
std::optional<QByteArray> encode(const RecordValue &value, RecordEncoding enc)
{
    QByteArray out;
    switch (enc) {
    case RecordEncoding::Tagged:
        switch (value.type()) {
        case RecordValue::Type::Empty:
        case RecordValue::Type::Damaged:
            // Empty and damaged values are both written as a lone zero tag.
            put16(out, TagEmpty);
            break;
        case RecordValue::Type::Int16:
            put16(out, TagInt16);
            // Int16 and Int32 values always have a number within range, so integer() is always set
            // here.
            put16(out, static_cast<quint16>(static_cast<qint16>(*value.integer())));
            break;
        case RecordValue::Type::Int32:
            put16(out, TagInt32);
            put32(out, static_cast<quint32>(*value.integer()));
            break;
        case RecordValue::Type::Single: {
            put16(out, TagSingle);
            const float f = static_cast<float>(*value.number());
            quint32 bits;
            // The IEEE bits of the float are stored as a little-endian 32-bit word.
            std::memcpy(&bits, &f, 4);
            put32(out, bits);
            break;
        }
        case RecordValue::Type::Text:
            // 124 is the record size less the tag and the byte count.
            if (value.bytes().size() > kMaxTaggedText)
                return std::nullopt;
            put16(out, TagText);
            put16(out, static_cast<quint16>(value.bytes().size()));
            out += value.bytes();
            break;
        }
        break;
    case RecordEncoding::PlainText: {
        // Non-text values are stored as their decimal text; 126 is the record size less the byte
        // count.
        const QByteArray bytes = value.type() == RecordValue::Type::Text ? value.bytes() : text::encode(value.text());
        if (bytes.size() > kMaxPlainText)
            return std::nullopt;
        put16(out, static_cast<quint16>(bytes.size()));
        out += bytes;
        break;
    }
    case RecordEncoding::PlainInt: {
        const auto v = value.integer();
        // Damaged values, texts that are not numbers and numbers outside 16 bits are refused, e.g.
        // 40000.
        if (!v || *v < -32768 || *v > 32767)
            return std::nullopt;
        put16(out, static_cast<quint16>(static_cast<qint16>(*v)));
        break;
    }
    }
    return out;
}

RecordValue decode(QByteArrayView record, RecordEncoding enc)
{
    // Copying into a zero-filled buffer pads a short last record with zeros.
    char buf[kRecordSize] = {};
    std::memcpy(buf, record.data(), std::min<qsizetype>(record.size(), kRecordSize));
    bool allZero = true;
    // This runs before any encoding is looked at, so a stored PlainInt 0 or an empty PlainText
    // reads back as Empty, not as int16(0) or "".
    for (char c : buf)
        allZero = allZero && c == 0;
    if (allZero)
        return {};

    switch (enc) {
    case RecordEncoding::Tagged: {
        switch (get16(buf)) {
        case TagEmpty:
            return {};
        case TagInt16:
            return RecordValue::int16(static_cast<qint16>(get16(buf + 2)));
        case TagInt32:
            return RecordValue::int32(static_cast<qint32>(get32(buf + 2)));
        case TagSingle: {
            const quint32 bits = get32(buf + 2);
            float f;
            std::memcpy(&f, &bits, 4);
            return RecordValue::single(f);
        }
        case TagText: {
            const int len = get16(buf + 2);
            // len is at most 124 past here, so buf + 4 + len ends inside the buffer.
            if (len > kMaxTaggedText)
                break;
            return RecordValue::rawText(QByteArray(buf + 4, len));
        }
        default:
            break;
        }
        // An unknown tag (or a text longer than its record) matches nothing.
        return RecordValue::damaged();
    }
    case RecordEncoding::PlainText: {
        const int len = get16(buf);
        // An over-long PlainText count is cut to 126 bytes instead of making the record damaged.
        if (len > kMaxPlainText)
            return RecordValue::rawText(QByteArray(buf + 2, kMaxPlainText));
        return RecordValue::rawText(QByteArray(buf + 2, len));
    }
    case RecordEncoding::PlainInt:
        return RecordValue::int16(static_cast<qint16>(get16(buf)));
    }
    return {};
}

// A record number below 1, a file that cannot be opened and a record past the end of the file all
// read as empty; record 3 starts at byte 256.
RecordValue read(const QString &file, int n, RecordEncoding enc)
{
    if (n < 1)
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 offset = qint64(n - 1) * kRecordSize;
    if (f.size() <= offset || !f.seek(offset))
        return {};
    return decode(f.read(kRecordSize), enc);
}

// Only the encoded prefix is written; later bytes of an existing record stay as they were, and
// decode reads no further than the tag or count allows.
bool write(const QString &file, int n, const RecordValue &value, RecordEncoding enc)
{
    if (n < 1)
        return false;
    const auto bytes = encode(value, enc);
    if (!bytes)
        return false; // a value that does not fit is refused, not a failure
    QFile f(file);
    // ReadWrite creates a missing file.
    if (!f.open(QIODevice::ReadWrite)) {
        writes::failed(file);
        return false;
    }
    const qint64 oldSize = f.size();
    // The file grows to the end of the whole record (384 bytes for record 3), though only the
    // prefix is written.
    const qint64 end = qint64(n) * kRecordSize;
    bool ok = true;
    if (oldSize < end)
        ok = f.resize(end); // the gap reads as zeros
    ok = ok && f.seek(qint64(n - 1) * kRecordSize) && f.write(*bytes) == bytes->size() && f.flush();
    if (!ok) {
        // A full disk: give back what the extension took.
        if (f.size() > oldSize)
            f.resize(oldSize);
        writes::failed(file);
        return false;
    }
    writes::succeeded(file);
    return true;
}

} // namespace records
} // namespace orv
