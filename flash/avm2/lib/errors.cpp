// Error and its subclasses, and the reference's error messages by number.
#include "flash/avm2/builtins.h"

#include <map>

namespace orv::flash::avm2 {

// Message templates by error number, with %1, %2 and so on filled in by callers such as
// Error.throwError. An unknown number gives an empty string.
QString errorText(int id)
{
    static const std::map<int, const char *> texts = {
        {1000, "The system is out of memory."},
        {1001, "The method %1 is not implemented."},
        {1002, "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 to 20. Specified value is not within expected range."},
        {1003, "The radix argument must be between 2 and 36; got %1."},
        {1004, "Method %1 was invoked on an incompatible object."},
        {1005, "Array index is not a positive integer (%1)."},
        {1006, "%1 is not a function."},
        {1007, "Instantiation attempted on a non-constructor."},
        {1009, "Cannot access a property or method of a null object reference."},
        {1010, "A term is undefined and has no properties."},
        {1011, "Method %1 contained illegal opcode %2 at offset %3."},
        {1014, "Class %1 could not be found."},
        {1015, "Method %1 cannot set default xml namespace"},
        {1016, "Descendants operator (..) not supported on type %1."},
        {1017, "Scope stack overflow occurred."},
        {1018, "Scope stack underflow occurred."},
        {1019, "Getscopeobject %1 is out of bounds."},
        {1020, "Code cannot fall off the end of a method."},
        {1021, "At least one branch target was not on a valid instruction in the method."},
        {1023, "Stack overflow occurred."},
        {1024, "Stack underflow occurred."},
        {1025, "An invalid register %1 was accessed."},
        {1026, "Slot %1 exceeds slotCount=%2 of %3."},
        {1027, "Method_info %1 exceeds method_count=%2."},
        {1032, "Cpool index %1 is out of range %2."},
        {1034, "Type Coercion failed: cannot convert %1 to %2."},
        {1037, "Cannot assign to a method %1 on %2."},
        {1040, "The right-hand side of instanceof must be a class or function."},
        {1041, "The right-hand side of operator must be a class."},
        {1043, "Invalid code_length=%1."},
        {1050, "Cannot convert %1 to primitive."},
        {1051, "Illegal early binding access to %1."},
        {1052, "Invalid URI passed to %1 function."},
        {1054, "Illegal range or target offsets in exception handler."},
        {1056, "Cannot create property %1 on %2."},
        {1058, "Illegal operand type: %1 must be %2."},
        {1060, "ClassInfo %1 exceeds class_count=%2."},
        {1063, "Argument count mismatch on %1. Expected %2, got %3."},
        {1064, "Cannot call method %1 as constructor."},
        {1065, "Variable %1 is not defined."},
        {1066, "The form function('function body') is not supported."},
        {1069, "Property %1 not found on %2 and there is no default value."},
        {1070, "Method %1 not found on %2"},
        {1074, "Illegal write to read-only property %1 on %2."},
        {1075, "Math is not a function."},
        {1076, "Math is not a constructor."},
        {1077, "Illegal read of write-only property %1 on %2."},
        {1079, "Native methods are not allowed in loaded code."},
        {1080, "Illegal value for namespace."},
        {1083, "The prefix \"%1\" for element \"%2\" is not bound."},
        {1084, "Element or attribute (\"%1\") does not match QName production: QName::=(NCName':')?NCName."},
        {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
        {1086, "The %1 method only works on lists containing one item."},
        {1087, "Assignment to indexed XML is not allowed."},
        {1088, "The markup in the document following the root element must be well-formed."},
        {1089, "Assignment to lists with more than one item is not supported."},
        {1090, "XML parser failure: element is malformed."},
        {1091, "XML parser failure: Unterminated CDATA section."},
        {1092, "XML parser failure: Unterminated XML declaration."},
        {1093, "XML parser failure: Unterminated DOCTYPE declaration."},
        {1094, "XML parser failure: Unterminated comment."},
        {1095, "XML parser failure: Unterminated attribute."},
        {1096, "XML parser failure: Unterminated element."},
        {1097, "XML parser failure: Unterminated processing instruction."},
        {1098, "Illegal prefix %1 for no namespace."},
        {1100, "Cannot supply flags when constructing one RegExp from another."},
        {1103, "Class %1 cannot extend final base class."},
        {1104, "Attribute \"%1\" was already specified for element \"%2\"."},
        {1107, "The ABC data is corrupt, attempt to read out of bounds."},
        {1110, "%1 cannot extend %2."},
        {1112, "Argument count mismatch on class coercion.  Expected 1, got %1."},
        {1115, "%1 is not a constructor."},
        {1116, "second argument to Function.prototype.apply must be an array."},
        {1117, "Invalid XML name: %1."},
        {1118, "Illegal cyclical loop between nodes."},
        {1119, "Delete operator is not supported with operand of type %1."},
        {1120, "Cannot delete property %1 on %2."},
        {1123, "Filter operator not supported on type %1."},
        {1125, "The index %1 is out of range %2."},
        {1126, "Cannot change the length of a fixed Vector."},
        {1127, "Type application attempted on a non-parameterized type."},
        {1128, "Incorrect number of type parameters for %1. Expected %2, got %3."},
        {1129, "Cyclic structure cannot be converted to JSON string."},
        {1131, "Replacer argument to JSON stringifier must be an array or a two parameter function."},
        {1132, "Invalid JSON parse input."},
        {1502, "A script has executed for longer than the default timeout period of 15 seconds."},
        {1504, "End of file."},
        {1506, "The specified range is invalid."},
        {1507, "Argument %1 cannot be null."},
        {1508, "The value specified for argument %1 is invalid."},
        {2004, "One of the parameters is invalid."},
        {2005, "Parameter %1 is of the incorrect type. Should be type %2."},
        {2006, "The supplied index is out of bounds."},
        {2007, "Parameter %1 must be non-null."},
        {2008, "Parameter %1 must be one of the accepted values."},
        {2012, "%1 class cannot be instantiated."},
        {2015, "Invalid BitmapData."},
        {2017, "Only trusted local files may cause the Flash Player to exit."},
        {2023, "Class %1 must inherit from Sprite to link to the root."},
        {2024, "An object cannot be added as a child of itself."},
        {2025, "The supplied DisplayObject must be a child of the caller."},
        {2027, "Parameter %1 must be a non-negative number; got %2."},
        {2030, "End of file was encountered."},
        {2037, "Functions called in incorrect sequence, or earlier call was unsuccessful."},
        {2058, "There was an error decompressing the data."},
        {2071, "The Stage class does not implement this property or method."},
        {2084, "The AMF encoding of the arguments cannot exceed 40K."},
        {2088, "The Proxy class does not implement getProperty. It must be overridden by a subclass."},
        {2089, "The Proxy class does not implement setProperty. It must be overridden by a subclass."},
        {2090, "The Proxy class does not implement callProperty. It must be overridden by a subclass."},
        {2091, "The Proxy class does not implement hasProperty. It must be overridden by a subclass."},
        {2092, "The Proxy class does not implement deleteProperty. It must be overridden by a subclass."},
        {2093, "The Proxy class does not implement getDescendants. It must be overridden by a subclass."},
        {2105, "The Proxy class does not implement nextNameIndex. It must be overridden by a subclass."},
        {2106, "The Proxy class does not implement nextName. It must be overridden by a subclass."},
        {2107, "The Proxy class does not implement nextValue. It must be overridden by a subclass."},
        {2108, "Scene %1 was not found."},
        {2078, "The name property of a Timeline-placed object cannot be modified."},
        {2109, "Frame label %1 not found in scene %2."},
        {2150, "An object cannot be added as a child to one of it's children (or children's children, etc.)."},
    };
    auto it = texts.find(id);
    return it == texts.end() ? QString() : QString::fromUtf8(it->second);
}

namespace {

// Error's own text: "name: message", or the name alone.
Value errorToString(Vm &vm, const Value &self, Args)
{
    // Name and message are read through ordinary property lookup, so values set on the instance or
    // a subclass prototype count.
    const Value name = vm.get(self, QStringLiteral("name"));
    const Value message = vm.get(self, QStringLiteral("message"));
    // Only an empty-string message drops the ": message" part; an undefined message is converted
    // and appended, giving "Error: undefined". A RangeError with message "bad" gives "RangeError:
    // bad".
    if (message.isString() && message.asString().isEmpty())
        return Value(vm.toString(name));
    return Value(vm.toString(name) + QStringLiteral(": ") + vm.toString(message));
}

// Writes straight into the message and name slots found in the traits, bypassing any setter. The
// message comes from the first argument, and missing or undefined gives "". The name is written
// only when one is passed. errorId comes from the second argument, 0 by default. Receivers that
// are not ErrorObject are ignored.
void setMessage(Vm &vm, const Value &self, Args a, const QString &name)
{
    auto *e = self.as<ErrorObject>();
    if (!e)
        return;
    const Binding *m = e->traits->findPublic(QStringLiteral("message"));
    const Binding *n = e->traits->findPublic(QStringLiteral("name"));
    // Each slot is written only when the traits bind the name and the slot lies inside slotValues.
    if (m && m->slot < e->slotValues.size())
        e->slotValues[m->slot] = a.has(0) && !a[0].isUndefined() ? Value(vm.toString(a[0])) : Value(QString());
    if (n && n->slot < e->slotValues.size() && !name.isEmpty())
        e->slotValues[n->slot] = Value(name);
    e->errorId = argInt(vm, a, 1, 0);
}

void installError(Vm &vm)
{
    ClassBuilder error(vm, QStringLiteral("Error"));
    error.instances<ErrorObject>().dynamic();
    error.var(QStringLiteral("message"), Value(QString()));
    error.var(QStringLiteral("name"), Value(QStringLiteral("Error")));
    // errorID reads the number stored by setMessage, so new Error("x", 42).errorID is 42.
    error.getter(QStringLiteral("errorID"), [](Vm &vm, const Value &self, Args) {
        return Value(thisAs<ErrorObject>(vm, self, "Error")->errorId);
    });
    error.method(QStringLiteral("getStackTrace"), [](Vm &, const Value &, Args) { return Value::null(); });
    error.ctor([](Vm &vm, const Value &self, Args a) {
        setMessage(vm, self, a, QStringLiteral("Error"));
        return Value();
    });
    // Calling Error(...) without new constructs exactly as new Error(...) would.
    error.call([](Vm &vm, Class *c, Args a) { return vm.constructClass(c, a); });
    error.constant(QStringLiteral("length"), Value(1));
    error.staticMethod(QStringLiteral("getErrorMessage"), [](Vm &, const Value &, Args a) {
        // The argument is truncated to an int; a missing argument means 0, which has no text and
        // yields "".
        return Value(errorText(a.size() ? int(a[0].asNumber()) : 0));
    });
    // throwError(cls, id, ...rest) converts rest to strings and substitutes them for %1, %2 and so
    // on in order. It builds "Error #id: text", or "Error #id" when the number has no text, then
    // constructs cls with (message, id) and throws the result. For example, throwError(RangeError,
    // 1003, 40) gives "Error #1003: The radix argument must be between 2 and 36; got 40."
    error.staticMethod(QStringLiteral("throwError"), [](Vm &vm, const Value &, Args a) -> Value {
        QStringList rest;
        for (int i = 2; i < a.size(); ++i)
            rest << vm.toString(a[i]);
        const int id = argInt(vm, a, 1, 0);
        QString text = errorText(id);
        for (int i = 0; i < rest.size(); ++i)
            text.replace(QLatin1Char('%') + QString::number(i + 1), rest[i]);
        const QString message = text.isEmpty() ? QStringLiteral("Error #%1").arg(id) : QStringLiteral("Error #%1: %2").arg(id).arg(text);
        Value args[2] = {Value(message), Value(id)};
        vm.throwValue(vm.construct(a[0], Args(args, 2)));
    });
    // The class must be finished before its prototype can be allocated as an Error instance below.
    Class *e = error.done();
    vm.errorClass = e;
    // Error.prototype is an Error of its own.
    Ref<Object> p = vm.allocate(e);
    // The prototype object is an Error instance, but its own prototype chain goes straight to
    // Object.prototype.
    p->proto = vm.objectClass->prototype;
    Value protoArgs[1] = {Value(QStringLiteral("Error"))};
    // Gives the prototype message "Error" and name "Error" in its slots.
    setMessage(vm, Value(p), Args(protoArgs, 1), QStringLiteral("Error"));
    p->dynamicProps().set(QStringLiteral("constructor"), Value(e), false);
    e->prototype = p;
    // toString is placed on the prototype as a dynamic property, so every subclass inherits it
    // through the chain.
    p->dynamicProps().set(QStringLiteral("toString"), vm.nativeFunction(QStringLiteral("toString"), errorToString), false);
}

// The core subclasses name their instances after themselves; those of
// flash.errors keep "Error".
void subclass(Vm &vm, const char *qualified, const char *base, bool ownName)
{
    const QString q = QLatin1String(qualified);
    // The part after the last "::": "flash.errors::EOFError" gives "EOFError", and a plain
    // "TypeError" stays as it is.
    const QString local = q.section(QLatin1String("::"), -1);
    ClassBuilder c(vm, q, QLatin1String(base));
    c.dynamic();
    // Core subclasses write their own name into each instance, while flash.errors classes write
    // "Error". The prototype name set below is the local name for both.
    const QString name = ownName ? local : QString();
    c.ctor([name](Vm &vm, const Value &self, Args a) {
        setMessage(vm, self, a, name.isEmpty() ? QStringLiteral("Error") : name);
        return Value();
    }, 1);
    c.call([](Vm &vm, Class *cls, Args a) { return vm.constructClass(cls, a); });
    c.constant(QStringLiteral("length"), Value(1));
    c.cls()->prototype->dynamicProps().set(QStringLiteral("name"), Value(local), false);
    c.done();
}

void installSubclasses(Vm &vm)
{
    // Error is resolved first so that every subclass built here has its base available.
    vm.classByName(QStringLiteral("Error"));
    for (const char *n : {"ArgumentError", "DefinitionError", "EvalError", "RangeError", "ReferenceError", "SecurityError",
                          "SyntaxError", "TypeError", "URIError", "VerifyError", "UninitializedError"})
        if (!vm.builtinGlobal()->ownDynamic(QLatin1String(n)))
            subclass(vm, n, "Error", true);
    for (const char *n : {"flash.errors::IOError", "flash.errors::IllegalOperationError", "flash.errors::MemoryError",
                          "flash.errors::ScriptTimeoutError", "flash.errors::StackOverflowError", "flash.errors::InvalidSWFError",
                          "flash.errors::DRMManagerError"})
        if (!vm.builtinGlobal()->ownDynamic(QLatin1String(n)))
            subclass(vm, n, "Error", false);
    // EOFError comes last because it extends IOError, which the loop above defines.
    if (!vm.builtinGlobal()->ownDynamic(QStringLiteral("flash.errors::EOFError")))
        subclass(vm, "flash.errors::EOFError", "flash.errors::IOError", false);
}

} // namespace

AVM2_REGISTER("Error", installError);
// The registered names list every class installSubclasses can define, EOFError included.
AVM2_REGISTER("ArgumentError DefinitionError EvalError RangeError ReferenceError SecurityError SyntaxError TypeError "
              "URIError VerifyError UninitializedError flash.errors::IOError flash.errors::IllegalOperationError "
              "flash.errors::MemoryError flash.errors::ScriptTimeoutError flash.errors::StackOverflowError "
              "flash.errors::InvalidSWFError flash.errors::EOFError flash.errors::DRMManagerError",
              installSubclasses);

} // namespace orv::flash::avm2
