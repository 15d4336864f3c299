// ByteArray: reading and writing numbers, text and objects, and
// compression with zlib, deflate and LZMA.
#include "flash/avm2/lib/bytearray.h"

#include <QStringDecoder>
#include <cstring>
#include <lzma.h>
#include <zlib.h>

namespace orv::flash::avm2 {

namespace {

// Upper limit on a ByteArray's size, 2^30 = 1073741824 bytes; checkSize enforces it and the
// decompression loops stop once their output passes it.
constexpr uint32_t kMaxBytes = 1u << 30;

ByteArrayObject *self(Vm &vm, const Value &v)
{
    return thisAs<ByteArrayObject>(vm, v, "flash.utils.ByteArray");
}

// Takes a 64-bit count so callers can pass sums such as position plus length without wrapping;
// anything above kMaxBytes raises MemoryError 1000.
void checkSize(Vm &vm, uint64_t n)
{
    if (n > kMaxBytes)
        vm.throwError(QStringLiteral("MemoryError"), 1000);
}

// zlib and raw deflate through zlib itself.
bool zlibCompress(const QByteArray &in, QByteArray &out, bool raw)
{
    z_stream s{};
    // Window bits of -15 give raw deflate with no header or checksum, and 15 gives the
    // zlib-wrapped format; both use the default level and strategy.
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound plus a small margin makes the buffer large enough for the whole result, so the
    // single Z_FINISH call below can finish the stream in one pass.
    out.resize(qsizetype(deflateBound(&s, uLong(in.size()))) + 16);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    const int r = deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    // Success means only Z_STREAM_END; on any other result the caller ignores out.
    return r == Z_STREAM_END;
}

// Inflates in 64 KiB chunks into out and returns true only if the stream reaches its end; a
// truncated or corrupt stream, or output past kMaxBytes, yields false.
bool zlibUncompress(const QByteArray &in, QByteArray &out, bool raw)
{
    z_stream s{};
    if (inflateInit2(&s, raw ? -15 : 15) != Z_OK)
        return false;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    s.avail_in = uInt(in.size());
    out.clear();
    char buf[65536];
    int r = Z_OK;
    // Any result other than Z_OK ends the loop; passing the cap turns the result into Z_MEM_ERROR
    // so the function reports failure.
    while (r == Z_OK) {
        s.next_out = reinterpret_cast<Bytef *>(buf);
        s.avail_out = sizeof buf;
        r = inflate(&s, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof buf - s.avail_out));
        if (out.size() > qsizetype(kMaxBytes))
            r = Z_MEM_ERROR;
        if (r == Z_BUF_ERROR && s.avail_in == 0)
            break;
    }
    inflateEnd(&s);
    return r == Z_STREAM_END;
}

// Uses liblzma's legacy .lzma ("alone") format for both directions, encoding at preset 6; the
// decoder is limited to 2 * kMaxBytes of memory.
bool lzmaCode(const QByteArray &in, QByteArray &out, bool compress)
{
    lzma_stream s = LZMA_STREAM_INIT;
    lzma_ret r;
    if (compress) {
        lzma_options_lzma opts;
        lzma_lzma_preset(&opts, 6);
        r = lzma_alone_encoder(&s, &opts);
    } else {
        r = lzma_alone_decoder(&s, uint64_t(kMaxBytes) * 2);
    }
    if (r != LZMA_OK)
        return false;
    s.next_in = reinterpret_cast<const uint8_t *>(in.constData());
    s.avail_in = size_t(in.size());
    out.clear();
    uint8_t buf[65536];
    do {
        s.next_out = buf;
        s.avail_out = sizeof buf;
        // LZMA_FINISH is passed on every call because all input is supplied up front; the loop
        // keeps draining 64 KiB at a time while the coder returns LZMA_OK.
        r = lzma_code(&s, LZMA_FINISH);
        out.append(reinterpret_cast<const char *>(buf), qsizetype(sizeof buf - s.avail_out));
        if (out.size() > qsizetype(kMaxBytes))
            r = LZMA_MEM_ERROR;
    } while (r == LZMA_OK);
    lzma_end(&s);
    return r == LZMA_STREAM_END;
}

// Returns "zlib" when no argument is given; any other string except the exact lowercase "deflate"
// or "lzma" raises ArgumentError 2008.
QString algorithmOf(Vm &vm, Args a)
{
    const QString alg = argString(vm, a, 0, QStringLiteral("zlib"));
    if (alg != QLatin1String("zlib") && alg != QLatin1String("deflate") && alg != QLatin1String("lzma"))
        vm.throwError(QStringLiteral("ArgumentError"), 2008, {QStringLiteral("algorithm")});
    return alg;
}

// Charset names are matched case-insensitively.
QString decodeText(QByteArray bytes, const QString &charset)
{
    const QString cs = charset.toLower();
    // For the UTF-16 family a leading FE FF selects big-endian and is stripped, a leading FF FE is
    // stripped, and input without a BOM is read as little-endian.
    if (cs == QLatin1String("utf-16") || cs == QLatin1String("unicode") || cs == QLatin1String("utf-16le")) {
        if (bytes.startsWith("\xFE\xFF"))
            return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
        if (bytes.startsWith("\xFF\xFE"))
            bytes = bytes.mid(2);
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    }
    // The explicit big-endian names do not strip a BOM.
    if (cs == QLatin1String("utf-16be") || cs == QLatin1String("unicodefffe"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes);
    // windows-1252 and us-ascii are both decoded as Latin-1 here.
    if (cs == QLatin1String("iso-8859-1") || cs == QLatin1String("latin1") || cs == QLatin1String("windows-1252"))
        return QString::fromLatin1(bytes);
    if (cs == QLatin1String("us-ascii"))
        return QString::fromLatin1(bytes);
    // Any other charset falls back to UTF-8: a UTF-8 BOM is dropped and the text ends at the first
    // NUL, so "ab\0cd" decodes to "ab".
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Never writes a BOM. Only the names listed take the UTF-16 or Latin-1 paths; others, including
// windows-1252, are encoded as UTF-8. toLatin1 turns characters outside Latin-1 into '?'.
QByteArray encodeText(const QString &text, const QString &charset)
{
    const QString cs = charset.toLower();
    if (cs == QLatin1String("utf-16") || cs == QLatin1String("unicode") || cs == QLatin1String("utf-16le"))
        return QStringEncoder(QStringEncoder::Utf16LE)(text);
    if (cs == QLatin1String("utf-16be") || cs == QLatin1String("unicodefffe"))
        return QStringEncoder(QStringEncoder::Utf16BE)(text);
    if (cs == QLatin1String("iso-8859-1") || cs == QLatin1String("latin1") || cs == QLatin1String("us-ascii"))
        return text.toLatin1();
    return text.toUtf8();
}

void installByteArray(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.utils::ByteArray"));
    b.instances<ByteArrayObject>();
    // The length setter zero-fills on growth and pulls position back when truncating, e.g. length
    // 10 with position 8 set to 4 leaves position 4.
    b.property(QStringLiteral("length"), [](Vm &vm, const Value &v, Args) { return Value(uint32_t(self(vm, v)->data.size())); },
               [](Vm &vm, const Value &v, Args a) {
                   ByteArrayObject *ba = self(vm, v);
                   const uint32_t n = vm.toUint32(a[0]);
                   checkSize(vm, n);
                   ba->data.resize(qsizetype(n), '\0');
                   if (ba->position > n)
                       ba->position = n;
                   return Value();
               });
    b.property(QStringLiteral("position"), [](Vm &vm, const Value &v, Args) { return Value(self(vm, v)->position); },
               [](Vm &vm, const Value &v, Args a) {
                   // Position is not clamped. Reads past the end then raise EOFError, while a
                   // write there zero-fills the gap first.
                   self(vm, v)->position = vm.toUint32(a[0]);
                   return Value();
               });
    b.getter(QStringLiteral("bytesAvailable"), [](Vm &vm, const Value &v, Args) {
        ByteArrayObject *ba = self(vm, v);
        // Reports 0 instead of wrapping when position is at or beyond the end.
        return Value(uint32_t(ba->position < uint32_t(ba->data.size()) ? uint32_t(ba->data.size()) - ba->position : 0));
    });
    b.property(QStringLiteral("endian"), [](Vm &vm, const Value &v, Args) {
        return Value(QLatin1String(self(vm, v)->littleEndian ? "littleEndian" : "bigEndian"));
    }, [](Vm &vm, const Value &v, Args a) {
        const QString e = vm.toString(a[0]);
        // Only the exact strings "littleEndian" and "bigEndian" are accepted; the flag drives
        // readUnsigned and writeUnsigned.
        if (e != QLatin1String("littleEndian") && e != QLatin1String("bigEndian"))
            vm.throwError(QStringLiteral("ArgumentError"), 2008, {QStringLiteral("type")});
        self(vm, v)->littleEndian = e == QLatin1String("littleEndian");
        return Value();
    });
    b.property(QStringLiteral("objectEncoding"), [](Vm &vm, const Value &v, Args) { return Value(self(vm, v)->objectEncoding); },
               [](Vm &vm, const Value &v, Args a) {
                   const uint32_t e = vm.toUint32(a[0]);
                   // Only encodings 0 and 3 are accepted; readObject and writeObject pass the
                   // value on.
                   if (e != 0 && e != 3)
                       vm.throwError(QStringLiteral("ArgumentError"), 2008, {QStringLiteral("objectEncoding")});
                   self(vm, v)->objectEncoding = e;
                   return Value();
               });
    // Always reads false and ignores assignments.
    b.property(QStringLiteral("shareable"), [](Vm &, const Value &, Args) { return Value(false); }, [](Vm &, const Value &, Args) { return Value(); });
    b.staticGetter(QStringLiteral("defaultObjectEncoding"), [](Vm &vm, const Value &, Args) {
        // The class-wide default lives in vm.state and reads as 3 until it is first set.
        auto it = vm.state.find(QStringLiteral("defaultObjectEncoding"));
        return it == vm.state.end() ? Value(3) : it->second;
    });
    b.staticSetter(QStringLiteral("defaultObjectEncoding"), [](Vm &vm, const Value &, Args a) {
        // Any nonzero value is stored as 3, so the default is always 0 or 3.
        vm.state[QStringLiteral("defaultObjectEncoding")] = Value(vm.toUint32(a[0]) == 0 ? 0 : 3);
        return Value();
    });
    b.ctor([](Vm &vm, const Value &v, Args) {
        auto it = vm.state.find(QStringLiteral("defaultObjectEncoding"));
        // Each new instance copies the default in force at construction, so later changes to the
        // default do not affect existing objects.
        self(vm, v)->objectEncoding = it == vm.state.end() ? 3 : vm.toUint32(it->second);
        return Value();
    });

    // One table row describes a reader and, when write is non-null, a writer. Unsigned readers
    // have no writer of their own, since writeByte, writeShort and writeInt already write the low
    // bytes.
    struct Number {
        const char *read, *write;
        int size;
        bool isSigned, isFloat;
    };
    const Number numbers[] = {{"readByte", "writeByte", 1, true, false}, {"readUnsignedByte", nullptr, 1, false, false},
                              {"readShort", "writeShort", 2, true, false}, {"readUnsignedShort", nullptr, 2, false, false},
                              {"readInt", "writeInt", 4, true, false}, {"readUnsignedInt", "writeUnsignedInt", 4, false, false},
                              {"readFloat", "writeFloat", 4, true, true}, {"readDouble", "writeDouble", 8, true, true}};
    for (const Number &n : numbers) {
        // Copies of the row's fields are captured by value because the table is local to this
        // function and is gone once the method lambdas run.
        const int size = n.size;
        const bool isSigned = n.isSigned, isFloat = n.isFloat;
        b.method(QLatin1String(n.read), [size, isSigned, isFloat](Vm &vm, const Value &v, Args) {
            ByteArrayObject *ba = self(vm, v);
            // readUnsigned applies the endian setting and raises EOFError before consuming
            // anything if too few bytes remain.
            const uint64_t raw = ba->readUnsigned(vm, size);
            if (isFloat) {
                if (size == 4) {
                    float f;
                    const uint32_t r = uint32_t(raw);
                    // Floats reinterpret the assembled bits through memcpy; a 4-byte float is
                    // widened to double.
                    std::memcpy(&f, &r, 4);
                    return Value(double(f));
                }
                double d;
                std::memcpy(&d, &raw, 8);
                return Value(d);
            }
            if (!isSigned)
                return Value(uint32_t(raw));
            // Casting through int8_t or int16_t sign-extends, e.g. big-endian bytes FF FE read by
            // readShort give 0xFFFE and then -2.
            return Value(size == 1 ? int32_t(int8_t(raw)) : size == 2 ? int32_t(int16_t(raw)) : int32_t(uint32_t(raw)));
        });
        if (n.write)
            b.method(QLatin1String(n.write), [size, isFloat](Vm &vm, const Value &v, Args a) {
                ByteArrayObject *ba = self(vm, v);
                uint64_t raw;
                if (isFloat) {
                    // A missing argument writes NaN.
                    const double d = argNumber(vm, a, 0, std::nan(""));
                    if (size == 4) {
                        const float f = float(d);
                        uint32_t r;
                        std::memcpy(&r, &f, 4);
                        raw = r;
                    } else {
                        std::memcpy(&raw, &d, 8);
                    }
                } else {
                    // Integers go through toInt32, and writeUnsigned keeps only the low size
                    // bytes, so writeByte(300) stores 0x2C.
                    raw = uint64_t(uint32_t(vm.toInt32(a[0])));
                }
                ba->writeUnsigned(vm, raw, size);
                return Value();
            }, 1);
    }
    // Any nonzero byte reads as true.
    b.method(QStringLiteral("readBoolean"), [](Vm &vm, const Value &v, Args) { return Value(self(vm, v)->readUnsigned(vm, 1) != 0); });
    b.method(QStringLiteral("writeBoolean"), [](Vm &vm, const Value &v, Args a) {
        self(vm, v)->writeUnsigned(vm, toBoolean(a[0]) ? 1 : 0, 1);
        return Value();
    }, 1);
    b.method(QStringLiteral("readUTF"), [](Vm &vm, const Value &v, Args) {
        ByteArrayObject *ba = self(vm, v);
        // The two-byte length prefix follows the endian setting. If the body is short, take throws
        // after the prefix has already been consumed.
        const uint32_t len = uint32_t(ba->readUnsigned(vm, 2));
        // Decoding goes through decodeText's UTF-8 path, so a BOM is dropped and text stops at a
        // NUL even within the counted bytes.
        return Value(decodeText(ba->take(vm, len), QStringLiteral("utf-8")));
    });
    b.method(QStringLiteral("readUTFBytes"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        return Value(decodeText(ba->take(vm, vm.toUint32(a[0])), QStringLiteral("utf-8")));
    }, 1);
    b.method(QStringLiteral("readMultiByte"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        return Value(decodeText(ba->take(vm, vm.toUint32(a[0])), argString(vm, a, 1, QStringLiteral("utf-8"))));
    }, 2);
    b.method(QStringLiteral("writeUTF"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        const QByteArray utf8 = vm.toString(a[0]).toUtf8();
        // The 65535 limit applies to the encoded UTF-8 byte count, not to the character count.
        if (utf8.size() > 65535)
            vm.throwError(QStringLiteral("RangeError"), 2006);
        ba->writeUnsigned(vm, uint64_t(utf8.size()), 2);
        ba->put(vm, utf8);
        return Value();
    }, 1);
    b.method(QStringLiteral("writeUTFBytes"), [](Vm &vm, const Value &v, Args a) {
        // Writes at position with no length prefix or terminator.
        self(vm, v)->put(vm, vm.toString(a[0]).toUtf8());
        return Value();
    }, 1);
    b.method(QStringLiteral("writeMultiByte"), [](Vm &vm, const Value &v, Args a) {
        self(vm, v)->put(vm, encodeText(vm.toString(a[0]), argString(vm, a, 1, QStringLiteral("utf-8"))));
        return Value();
    }, 2);
    b.method(QStringLiteral("readBytes"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        // The target must itself be a ByteArray, otherwise TypeError 2007.
        auto *to = a[0].as<ByteArrayObject>();
        if (!to)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("bytes")});
        const uint32_t offset = vm.toUint32(a[1]);
        uint32_t len = vm.toUint32(a[2]);
        const uint32_t left = ba->position < uint32_t(ba->data.size()) ? uint32_t(ba->data.size()) - ba->position : 0;
        // A length of 0 means everything from position to the end. A larger length than remains
        // raises EOFError through take.
        if (len == 0)
            len = left;
        const QByteArray bytes = ba->take(vm, len);
        checkSize(vm, uint64_t(offset) + uint64_t(bytes.size()));
        // The target is written at offset, not at its own position, and grows zero-filled as
        // needed: length 2, offset 5 and 3 bytes give length 8 with bytes 2 to 4 zero. The
        // target's position is left unchanged.
        if (to->data.size() < qsizetype(offset) + bytes.size())
            to->data.resize(qsizetype(offset) + bytes.size(), '\0');
        std::memcpy(to->data.data() + offset, bytes.constData(), size_t(bytes.size()));
        return Value();
    }, 3);
    b.method(QStringLiteral("writeBytes"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        auto *from = a[0].as<ByteArrayObject>();
        if (!from)
            vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("bytes")});
        const uint32_t offset = vm.toUint32(a[1]);
        uint32_t len = vm.toUint32(a[2]);
        const uint32_t size = uint32_t(from->data.size());
        // Checked against the source's length, independent of its position: for length 10, offset
        // 8 with len 5 fails, while offset 4 with len 0 copies 6 bytes.
        if (offset > size || (len && uint64_t(offset) + len > size))
            vm.throwError(QStringLiteral("RangeError"), 2006);
        if (len == 0)
            len = size - offset;
        const QByteArray bytes = from->data.mid(qsizetype(offset), qsizetype(len));
        // The bytes are written at this object's position through put, which advances it.
        ba->put(vm, bytes);
        return Value();
    }, 3);
    b.method(QStringLiteral("readObject"), [](Vm &vm, const Value &v, Args) {
        ByteArrayObject *ba = self(vm, v);
        // AMF decoding and encoding are delegated with the instance's current objectEncoding.
        return readAmf(vm, ba, int(ba->objectEncoding));
    });
    b.method(QStringLiteral("writeObject"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        writeAmf(vm, ba, a[0], int(ba->objectEncoding));
        return Value();
    }, 1);
    b.method(QStringLiteral("clear"), [](Vm &vm, const Value &v, Args) {
        ByteArrayObject *ba = self(vm, v);
        ba->data.clear();
        ba->position = 0;
        return Value();
    });
    // On failure compress leaves data and position unchanged without raising. On success the
    // position moves to the end of the compressed bytes.
    auto compress = [](Vm &vm, const Value &v, const QString &alg) {
        ByteArrayObject *ba = self(vm, v);
        QByteArray out;
        const bool ok = alg == QLatin1String("lzma") ? lzmaCode(ba->data, out, true) : zlibCompress(ba->data, out, alg == QLatin1String("deflate"));
        if (ok) {
            ba->data = out;
            ba->position = uint32_t(out.size());
        }
    };
    auto uncompress = [](Vm &vm, const Value &v, const QString &alg) {
        ByteArrayObject *ba = self(vm, v);
        QByteArray out;
        const bool ok = alg == QLatin1String("lzma") ? lzmaCode(ba->data, out, false) : zlibUncompress(ba->data, out, alg == QLatin1String("deflate"));
        // A failed decompression raises IOError 2058 and leaves data untouched. Success replaces
        // data and rewinds position to 0.
        if (!ok)
            vm.throwError(QStringLiteral("IOError"), 2058);
        ba->data = out;
        ba->position = 0;
    };
    b.method(QStringLiteral("compress"), [compress](Vm &vm, const Value &v, Args a) {
        compress(vm, v, algorithmOf(vm, a));
        return Value();
    }, 1);
    b.method(QStringLiteral("uncompress"), [uncompress](Vm &vm, const Value &v, Args a) {
        uncompress(vm, v, algorithmOf(vm, a));
        return Value();
    }, 1);
    // deflate and inflate always use raw deflate, whatever argument is passed.
    b.method(QStringLiteral("deflate"), [compress](Vm &vm, const Value &v, Args) {
        compress(vm, v, QStringLiteral("deflate"));
        return Value();
    });
    b.method(QStringLiteral("inflate"), [uncompress](Vm &vm, const Value &v, Args) {
        uncompress(vm, v, QStringLiteral("deflate"));
        return Value();
    });
    b.method(QStringLiteral("toString"), [](Vm &vm, const Value &v, Args) {
        QByteArray bytes = self(vm, v)->data;
        // A UTF-16 BOM in either byte order hands off to decodeText. Otherwise the whole buffer is
        // decoded as UTF-8 after dropping a UTF-8 BOM, and unlike decodeText it is not cut at a
        // NUL.
        if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
            return Value(decodeText(bytes, QStringLiteral("utf-16")));
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.mid(3);
        return Value(QString::fromUtf8(bytes));
    });
    b.method(QStringLiteral("toJSON"), [](Vm &, const Value &, Args) { return Value(QStringLiteral("ByteArray")); }, 1);
    b.method(QStringLiteral("atomicCompareAndSwapIntAt"), [](Vm &vm, const Value &v, Args a) {
        ByteArrayObject *ba = self(vm, v);
        const int32_t at = vm.toInt32(a[0]);
        // The index must be non-negative, a multiple of 4 and leave four bytes inside the data,
        // otherwise RangeError 1506.
        if (at < 0 || at % 4 || at + 4 > ba->data.size())
            vm.throwError(QStringLiteral("RangeError"), 1506);
        int32_t cur;
        // The comparison and the store use the host's byte order through memcpy, not the endian
        // property.
        std::memcpy(&cur, ba->data.constData() + at, 4);
        if (cur == vm.toInt32(a[1])) {
            const int32_t nv = vm.toInt32(a[2]);
            std::memcpy(ba->data.data() + at, &nv, 4);
        }
        // The value read before any swap is always returned, so callers detect success by
        // comparing it with the expected value. The new value is read only when the values match.
        return Value(cur);
    }, 3);
    b.done();
}

} // namespace

// Allocates through the registered class so the instance is a ByteArrayObject, which is what the
// static_cast relies on, and then installs the bytes as its data.
Ref<ByteArrayObject> newByteArray(Vm &vm, const QByteArray &bytes)
{
    Ref<Object> o = vm.allocate(vm.classByName(QStringLiteral("flash.utils::ByteArray")));
    auto *ba = static_cast<ByteArrayObject *>(o.get());
    ba->data = bytes;
    return Ref<ByteArrayObject>(ba);
}

bool ByteArrayObject::indexGet(Vm &, uint32_t i, Value &out)
{
    // Each byte reads back as 0 to 255. Indices at or past the length yield a default Value, and
    // the lookup still counts as handled.
    out = i < uint32_t(data.size()) ? Value(int32_t(uint8_t(data[qsizetype(i)]))) : Value();
    return true;
}

bool ByteArrayObject::indexSet(Vm &vm, uint32_t i, const Value &v)
{
    // Writing past the end grows the data zero-filled to i + 1 bytes, e.g. index 5 on 2 bytes
    // leaves bytes 2 to 4 zero. Only the low 8 bits of the value are stored, and position is not
    // touched.
    checkSize(vm, uint64_t(i) + 1);
    if (i >= uint32_t(data.size()))
        data.resize(qsizetype(i) + 1, '\0');
    data[qsizetype(i)] = char(vm.toInt32(v));
    return true;
}

bool ByteArrayObject::getDynamic(Vm &vm, const Name &n, Value &out)
{
    uint32_t i;
    // Only public, non-attribute names that parse as a uint32 index go to byte access; every other
    // name uses the ordinary Object lookup.
    if (!n.attr && n.hasPublic() && n.index(&i))
        return indexGet(vm, i, out);
    return Object::getDynamic(vm, n, out);
}

bool ByteArrayObject::setDynamic(Vm &vm, const Name &n, const Value &v)
{
    uint32_t i;
    if (!n.attr && n.hasPublic() && n.index(&i))
        return indexSet(vm, i, v);
    return Object::setDynamic(vm, n, v);
}

bool ByteArrayObject::hasDynamic(Vm &vm, const Name &n)
{
    uint32_t i;
    // An index counts as present only below the current length.
    if (!n.attr && n.hasPublic() && n.index(&i))
        return i < uint32_t(data.size());
    return Object::hasDynamic(vm, n);
}

QByteArray ByteArrayObject::take(Vm &vm, uint32_t n)
{
    // The 64-bit sum stops a large n from wrapping past the check. On failure EOFError 2030 is
    // raised and position does not move.
    if (uint64_t(position) + n > uint64_t(data.size()))
        vm.throwError(QStringLiteral("EOFError"), 2030);
    const QByteArray out = data.mid(qsizetype(position), qsizetype(n));
    position += n;
    return out;
}

void ByteArrayObject::put(Vm &vm, QByteArrayView bytes)
{
    checkSize(vm, uint64_t(position) + uint64_t(bytes.size()));
    // Growing with '\0' zero-fills any gap between the old end and position: size 2, position 5
    // and 3 bytes give size 8 with bytes 2 to 4 zero.
    if (qsizetype(position) + bytes.size() > data.size())
        data.resize(qsizetype(position) + bytes.size(), '\0');
    std::memcpy(data.data() + position, bytes.data(), size_t(bytes.size()));
    position += uint32_t(bytes.size());
}

// Assembles the value most significant byte first. In little-endian mode it walks the bytes from
// the end, so bytes 01 02 give 0x0201.
uint64_t ByteArrayObject::readUnsigned(Vm &vm, int size)
{
    const QByteArray b = take(vm, uint32_t(size));
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint8_t byte = uint8_t(b[littleEndian ? size - 1 - i : i]);
        v = (v << 8) | byte;
    }
    return v;
}

// Inverse of readUnsigned: byte i holds bits from the most significant end, mirrored for
// little-endian. size must not exceed the 8-byte buffer.
void ByteArrayObject::writeUnsigned(Vm &vm, uint64_t v, int size)
{
    char b[8];
    for (int i = 0; i < size; ++i) {
        const uint8_t byte = uint8_t(v >> (8 * (size - 1 - i)));
        b[littleEndian ? size - 1 - i : i] = char(byte);
    }
    put(vm, QByteArrayView(b, size));
}

// Associates the installer with the class name under which newByteArray later looks the class up.
AVM2_REGISTER("flash.utils::ByteArray", installByteArray);

} // namespace orv::flash::avm2
