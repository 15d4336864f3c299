#pragma once
// The operators and the calling forms of the action loop, as the reference
// player runs them.
#include "flash/avm1/activation.h"

namespace orv::flash::avm1 {

Value add2(Interpreter &in, const Value &left, const Value &right);
// x < y; the first operand is converted first. NaN gives undefined.
Value lessThan(Interpreter &in, const Value &x, const Value &y);
bool looseEquals(Interpreter &in, const Value &a, const Value &b);
bool strictEquals(const Value &a, const Value &b);
bool instanceOf(Interpreter &in, const Value &o, const Value &ctor);
QString stringExtract(Interpreter &in, const QString &s, double index, double count);

Value getMember(Activation &act, const Value &o, const Value &name);
Value callNamed(Activation &act, const QString &name, std::vector<Value> args);
Value callMethodOn(Activation &act, const Value &o, const Value &name, std::vector<Value> args);
void extendClass(Interpreter &in, const Value &sub, const Value &super);

// Timeline actions.
void gotoFrameValue(Activation &act, const Value &frame, bool play, int bias);
void callFrame(Activation &act, const Value &frame);
void getUrl(Activation &act, const QString &url, const QString &window, uint8_t flags);
// Removes a clip made by a script (or moved to a script's depths).
void removeClip(Interpreter &in, DisplayObject *d);

} // namespace orv::flash::avm1
