#pragma once
// A DoABC block read into its pools, methods, classes, scripts and bodies.
#include "flash/avm2/object.h"

#include <QByteArray>
#include <QStringList>

namespace orv::flash::avm2 {

struct AbcMultiname {
    uint8_t kind = 0;
    Ns ns = nullptr;
    uint32_t set = 0; // index into nsSets, 0: none
    QString name;
    bool anyName = false;
    bool rtName = false, rtNs = false, attr = false;
    uint32_t base = 0;            // a generic type's base name
    std::vector<uint32_t> params; // and its parameters
};

struct AbcMethodInfo {
    uint32_t paramCount = 0;
    std::vector<uint32_t> paramTypes;
    uint32_t returnType = 0;
    QString name;
    uint8_t flags = 0;
    struct Optional {
        uint32_t index = 0;
        uint8_t kind = 0;
    };
    std::vector<Optional> optionals;
    int body = -1;
    // Parameter and return classes, found on the first call (null: any).
    bool typesResolved = false;
    std::vector<Class *> paramClasses;
    Class *returnClass = nullptr;
    bool returnsVoid = false;
    enum : uint8_t { NeedArguments = 0x01, NeedActivation = 0x02, NeedRest = 0x04, HasOptional = 0x08, IgnoreRest = 0x10, SetDxns = 0x40, HasParamNames = 0x80 };
};

struct AbcTrait {
    uint32_t name = 0;
    uint8_t kind = 0; // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    uint8_t attrs = 0; // 1 final, 2 override, 4 metadata
    uint32_t slotId = 0;
    uint32_t typeName = 0;
    uint32_t vindex = 0;
    uint8_t vkind = 0;
    uint32_t index = 0; // method, class or function
    std::vector<uint32_t> metadata;
};

struct AbcInstance {
    uint32_t name = 0, super = 0;
    uint8_t flags = 0; // 1 sealed, 2 final, 4 interface, 8 protected namespace
    Ns protectedNs = nullptr;
    std::vector<uint32_t> interfaces;
    uint32_t iinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcClassInfo {
    uint32_t cinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcException {
    uint32_t from = 0, to = 0, target = 0;
    uint32_t type = 0, varName = 0;
};

struct AbcBody {
    uint32_t method = 0;
    uint32_t maxStack = 0, localCount = 0, initScope = 0, maxScope = 0;
    QByteArray code;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;
    Traits *activation = nullptr; // built on first use
    int verified = 0;             // 0 not yet, 1 good, -1 refused
    Value verifyError;
    std::vector<uint8_t> starts;  // 1 where an instruction begins
};

struct AbcMetadata {
    QString name;
    std::vector<std::pair<QString, QString>> items;
};

struct AbcFile {
    std::vector<int32_t> ints{0};
    std::vector<uint32_t> uints{0};
    std::vector<double> doubles{0};
    std::vector<QString> strings{QString()};
    std::vector<Ns> namespaces{nullptr};
    std::vector<NsList> nsSets{NsList()};
    std::vector<AbcMultiname> multinames{AbcMultiname()};
    std::vector<AbcMethodInfo> methods;
    std::vector<AbcMetadata> metadata;
    std::vector<AbcInstance> instances;
    std::vector<AbcClassInfo> classes;
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;
    std::vector<Class *> classObjects; // by class index, once made
    std::vector<Object *> scriptGlobals;  // by script index
    std::vector<int> scriptState;         // 0 not run, 1 running, 2 done
    std::vector<Object *> definitionCache; // by multiname: where findpropstrict found it

    QString string(uint32_t i) const { return i < strings.size() ? strings[i] : QString(); }
    // A constant of a pool by kind (for defaults and slot values).
    Value constant(uint32_t index, uint8_t kind, Vm &vm) const;
    // The multiname as a plain qualified name ("pkg::Name" or "Name").
    QString qualified(uint32_t multiname) const;
};

// Reads a block; on failure the reference's VerifyError message.
bool parseAbc(Vm &vm, QByteArrayView data, AbcFile &abc, QString *error);

} // namespace orv::flash::avm2
