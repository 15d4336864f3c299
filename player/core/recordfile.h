#pragma once
// Files of numbered 128-byte records, one value per record.
#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

enum class RecordEncoding {
    Tagged,    // 16-bit type tag, then the data
    PlainText, // 16-bit byte count, then the bytes
    PlainInt,  // 16-bit signed integer
};

class RecordValue {
public:
    enum class Type { Empty, Int16, Int32, Single, Text, Damaged };

    RecordValue() = default;
    static RecordValue int16(qint16 v);
    static RecordValue int32(qint32 v);
    static RecordValue single(float v);
    static RecordValue text(const QString &v);
    static RecordValue rawText(const QByteArray &bytes);
    static RecordValue damaged();

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isNumber() const { return type_ == Type::Int16 || type_ == Type::Int32 || type_ == Type::Single; }

    // The number held, or the number a text spells; empty reads as 0.
    // Damaged records and texts that are not numbers give nothing.
    std::optional<double> number() const;
    // As number(), rounded half to even the way the old runtime converted.
    std::optional<qint32> integer() const;
    // The text held (numbers give their decimal form, empty gives "").
    QString text() const;
    const QByteArray &bytes() const { return bytes_; }

    // A tick box is ticked only by 1 (or "1").
    bool isTicked() const;
    // A stored choice matches its value given as a number or as decimal text;
    // empty and damaged records match nothing.
    bool selects(int choice) const;
    bool selects(const QString &choice) const;

    bool operator==(const RecordValue &o) const;

private:
    Type type_ = Type::Empty;
    double number_ = 0;
    QByteArray bytes_;
};

namespace records {
constexpr int kRecordSize = 128;
constexpr int kMaxTaggedText = 124;
constexpr int kMaxPlainText = 126;

// Reads record n (from 1). Missing files and records read empty.
RecordValue read(const QString &file, int n, RecordEncoding enc = RecordEncoding::Tagged);

// Writes record n, creating or extending the file (the gap reads as zeros).
// A text too long for its record is not written: false, old content kept.
bool write(const QString &file, int n, const RecordValue &value, RecordEncoding enc = RecordEncoding::Tagged);

// The bytes a value takes at the start of its record; empty when it does not fit.
std::optional<QByteArray> encode(const RecordValue &value, RecordEncoding enc);
RecordValue decode(QByteArrayView record, RecordEncoding enc);
} // namespace records

} // namespace orv
