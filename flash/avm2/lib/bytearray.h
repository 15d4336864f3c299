#pragma once
// ByteArray: bytes with a read and write position, both endians.
#include "flash/avm2/builtins.h"

#include <QByteArray>

namespace orv::flash::avm2 {

class ByteArrayObject : public Object {
public:
    QByteArray data;
    uint32_t position = 0;
    bool littleEndian = false;
    uint32_t objectEncoding = 3;

    bool indexGet(Vm &vm, uint32_t i, Value &out) override;
    bool indexSet(Vm &vm, uint32_t i, const Value &v) override;
    bool getDynamic(Vm &vm, const Name &n, Value &out) override;
    bool setDynamic(Vm &vm, const Name &n, const Value &v) override;
    bool hasDynamic(Vm &vm, const Name &n) override;

    // Reading: EOFError 2030 when fewer bytes are left.
    QByteArray take(Vm &vm, uint32_t n);
    void put(Vm &vm, QByteArrayView bytes);
    uint64_t readUnsigned(Vm &vm, int size);
    void writeUnsigned(Vm &vm, uint64_t v, int size);
};

Ref<ByteArrayObject> newByteArray(Vm &vm, const QByteArray &bytes = QByteArray());

// AMF encoding of values (amf.cpp): version 0 or 3.
void writeAmf(Vm &vm, ByteArrayObject *out, const Value &v, int version);
Value readAmf(Vm &vm, ByteArrayObject *in, int version);

} // namespace orv::flash::avm2
