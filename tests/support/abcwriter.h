#pragma once
// Assembles ActionScript 3 bytecode for test movies: pooled constants and
// public names, methods, classes, and a movie whose document class runs
// the code given.
#include "swfwriter.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace orv::test {

class AbcWriter;

// One method body. Instructions name what they use; the pools fill as
// they are written.
class AbcCode {
public:
    explicit AbcCode(AbcWriter &w) : w_(w) {}

    const QByteArray &bytes() const { return out_; }
    AbcCode &raw(const QByteArray &b);
    AbcCode &op(int code);

    AbcCode &local(int i);      // getlocal
    AbcCode &setLocal(int i);   // setlocal
    AbcCode &self() { return local(0); }
    AbcCode &pushString(const char *s);
    AbcCode &pushInt(int32_t v);
    AbcCode &pushUint(uint32_t v);
    AbcCode &pushNumber(double v);
    AbcCode &pushBool(bool v) { return op(v ? 0x26 : 0x27); }
    AbcCode &pushNull() { return op(0x20); }
    AbcCode &pushUndefined() { return op(0x21); }
    AbcCode &dup() { return op(0x2A); }
    AbcCode &pop() { return op(0x29); }
    AbcCode &swap() { return op(0x2B); }

    // object[key] with object and key pushed, and the value for setting.
    AbcCode &getIndexed();
    AbcCode &setIndexed();
    AbcCode &get(const char *name);          // getproperty
    AbcCode &set(const char *name);          // setproperty
    AbcCode &find(const char *name);         // findpropstrict
    AbcCode &lex(const char *name);          // getlex
    AbcCode &call(const char *name, int argc);     // callproperty: the result stays
    AbcCode &callVoid(const char *name, int argc); // callpropvoid
    AbcCode &construct(const char *name, int argc); // constructprop
    AbcCode &newArray(int n) { return op(0x56).u30(uint32_t(n)); }
    AbcCode &newObject(int pairs) { return op(0x55).u30(uint32_t(pairs)); }
    AbcCode &newFunction(int method) { return op(0x40).u30(uint32_t(method)); }
    AbcCode &add() { return op(0xA0); }
    AbcCode &subtract() { return op(0xA1); }
    AbcCode &multiply() { return op(0xA2); }
    AbcCode &returnVoid() { return op(0x47); }
    AbcCode &returnValue() { return op(0x48); }

    // Short forms for test scripts.
    // new Cls(args already pushed) into a local.
    AbcCode &make(const char *cls, int intoLocal, int argc = 0);
    // trace(value pushed by `value`).
    AbcCode &trace(const AbcCode &value);
    AbcCode &traceString(const char *s);
    // local.prop = value
    AbcCode &assign(int l, const char *prop, const AbcCode &value);
    // local.method(args), the result dropped or kept.
    AbcCode &callOn(int l, const char *method, const std::vector<AbcCode> &args, bool keep = false);
    // addChild(local) on this.
    AbcCode &addChild(int l);
    // A new empty code sequence on the same pools.
    AbcCode more() const { return AbcCode(w_); }

    AbcCode &u30(uint32_t v);
    // Where the next instruction goes.
    int pos() const { return int(out_.size()); }
    // A jump ahead (or with op, a branch: iftrue 0x11, iffalse 0x12...),
    // its target set by land() where it is to go.
    int jumpAhead(int op = 0x10);
    AbcCode &land(int jump);
    // A branch (iftrue, iffalse, jump...) back to an earlier place.
    AbcCode &branchBack(int op, int target);

private:
    AbcWriter &w_;
    QByteArray out_;
};

class AbcWriter {
public:
    AbcCode code() { return AbcCode(*this); }

    uint32_t string(const QByteArray &s);
    uint32_t name(const QByteArray &s); // a public QName
    uint32_t runtimeName();              // a name taken from the stack
    uint32_t integer(int32_t v);
    uint32_t uinteger(uint32_t v);
    uint32_t number(double v);

    // A try block of a method: code from `from` up to `to` caught at
    // `target`, of any class or the one named.
    struct Catch {
        int from, to, target;
        const char *type = nullptr;
    };
    // A method; returns its index (for newFunction). Local 0 is this, the
    // parameters follow.
    int method(const AbcCode &body, int params = 0, int locals = 12, const std::vector<Catch> &catches = {});
    // A class made by the script: its constructor (after the base's,
    // called with no arguments) runs `ctor`; methods are by name; fields
    // are variables each instance declares.
    void addClass(const char *name, const char *base, const AbcCode &ctor,
                  const std::vector<std::pair<const char *, int>> &methods = {}, const std::vector<const char *> &fields = {});

    // A library symbol made an instance of a class when placed or made.
    void link(uint16_t characterId, const char *cls) { links_.emplace_back(characterId, QByteArray(cls)); }

    // The DoABC tag body.
    QByteArray doAbc();
    // DoABC and the document class link on a movie being written.
    void addTo(SwfWriter &w, const char *documentClass = "Main");
    // A version 10 movie of widthPx by heightPx on white whose document class
    // Main (a MovieClip) runs ctor. Tags in `before` (code, body) come
    // first: bitmaps and the like.
    QByteArray documentMovie(const AbcCode &ctor, int widthPx = 100, int heightPx = 100,
                             const std::vector<std::pair<uint16_t, QByteArray>> &before = {}, int frames = 1,
                             const std::vector<const char *> &fields = {});

    static QByteArray u30(uint32_t v);

private:
    struct Method {
        QByteArray code;
        int params, locals;
        std::vector<Catch> catches;
    };
    struct Class {
        uint32_t name, base;
        int ctor, cinit;
        std::vector<std::pair<uint32_t, int>> methods;
        std::vector<uint32_t> fields;
    };
    std::vector<QByteArray> strings_{QByteArray()};
    std::vector<uint32_t> names_; // string index of each public name; 0: taken from the stack
    std::vector<int32_t> ints_;
    std::vector<uint32_t> uints_;
    std::vector<double> doubles_;
    std::vector<Method> methods_;
    std::vector<Class> classes_;
    std::vector<std::pair<uint16_t, QByteArray>> links_;
};

} // namespace orv::test
