#pragma once
// Script values in AMF0, the encoding of shared object files: numbers,
// booleans, strings, objects, arrays, dates, null and undefined, with
// references for objects met again.
#include "flash/avm1/interpreter.h"

#include <QByteArray>

namespace orv::flash::avm1::amf0 {

// Appends v; functions and other objects that cannot be written are left
// out by the callers (see writable()).
void write(Interpreter &in, QByteArray &out, const Value &v);
bool writable(const Value &v);
// A key as AMF0 writes property names (16-bit length, UTF-8).
void writeKey(QByteArray &out, const QString &key);

// Reads one value at pos; false on damaged or too deeply nested data.
bool read(Interpreter &in, const QByteArray &data, qsizetype &pos, Value *out);
bool readKey(const QByteArray &data, qsizetype &pos, QString *key);

// The members of a shared object's file: each a key, a value and a zero
// byte, to the end of the data; references reach across members.
void writeMembers(Interpreter &in, QByteArray &out, const ObjectPtr &o);
bool readMembers(Interpreter &in, const QByteArray &data, qsizetype pos, const ObjectPtr &into);

} // namespace orv::flash::avm1::amf0
