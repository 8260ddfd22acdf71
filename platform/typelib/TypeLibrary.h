#pragma once
// A type library in the platform's own text form: what a library describes
// (its classes, interfaces with their methods, structures and unions with their
// fields, enumerations) and the parser of that form. Each line is one record, its fields separated
// by blanks; "#" starts a comment line. The first record is "typelib 1", the second
//
//   library NAME {LIBID} MAJOR.MINOR LCID win32|win64
//
// then any number of "importlib FILE" records and of type descriptions, each a
// head record followed by the records that belong to it:
//
//   interface NAME {IID} BASE [FLAG...]     method ID NAME RETURN [DIR:TYPE:NAME...]
//   coclass NAME {CLSID} [FLAG...]          implements NAME [default] [source]
//   enum NAME                               value NAME NUMBER
//   struct NAME                             field TYPE NAME
//   union NAME                              field TYPE NAME
//
// A TYPE is a type's name, followed by "*" for each level of pointer or by
// "[]" for a conformant array; the parser keeps it as written.
//
// FLAG is cancreate, hidden, dual, nonextensible, oleautomation, restricted or
// aggregatable; DIR is "in", "out" or "in,out"; numbers are decimal or
// 0x-hexadecimal.

#include "platform/com/Guid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
enum TYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
constexpr WORD TYPEFLAG_FAGGREGATABLE = 0x400;

constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;

namespace veyra::typelib {

struct Parameter {
    USHORT flags = 0;  // PARAMFLAG_FIN, PARAMFLAG_FOUT
    std::string type;
    std::string name;
};

struct Method {
    LONG id = 0;
    std::string name;
    std::string returnType;
    std::vector<Parameter> parameters;
};

struct ImplementedInterface {
    std::string name;
    int flags = 0;  // IMPLTYPEFLAG_*
};

struct EnumValue {
    std::string name;
    LONG value = 0;
};

struct Field {
    std::string type;
    std::string name;
};

struct TypeDescription {
    TYPEKIND kind = TKIND_INTERFACE;
    std::string name;
    GUID guid = GUID_NULL;  // none for an enumeration, a structure or a union
    WORD flags = 0;         // TYPEFLAG_*
    std::string base;       // interfaces only
    std::vector<Method> methods;
    std::vector<ImplementedInterface> interfaces;
    std::vector<EnumValue> values;
    std::vector<Field> fields;  // structures and unions
};

struct TypeLibrary {
    std::string name;
    GUID libid = GUID_NULL;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    LCID lcid = 0;
    SYSKIND syskind = SYS_WIN64;
    std::vector<std::string> imports;
    std::vector<TypeDescription> types;

    const TypeDescription* Find(std::string_view typeName) const;
};

struct ParseError {
    std::size_t line = 0;
    std::string message;
};

// The library, or where and why the text is not one. Type names must be
// unique; a coclass implements interfaces of the library itself; method ids
// are unique within their interface.
std::variant<TypeLibrary, ParseError> ParseTypeLibrary(std::string_view text);

}  // namespace veyra::typelib
