/*
 * Tests the parser for the text form of a type library. ParseTypeLibrary returns either a
 * TypeLibrary or a ParseError with a line and a message. One test parses a text that uses each
 * kind of declaration and checks the resulting model; the other feeds in broken texts and checks
 * the line reported. The parser works on a string in memory, so no files or registry are needed.
 */
#include "platform/typelib/TypeLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using veyra::typelib::ParseError;
using veyra::typelib::ParseTypeLibrary;
using veyra::typelib::TypeLibrary;

// Also covers a comment ahead of the version line, blank lines between types, and numbers in
// decimal, hexadecimal and negative form. The lines after a type header belong to that type until
// the next header.
constexpr const char* kLibrary = R"(# A library of every kind of type
typelib 1
library ProbeLib {11111111-2222-3333-4444-555555555555} 1.2 0x409 win32
importlib stdole2.tlb

coclass Probe {11111111-2222-3333-4444-555555555556} cancreate
implements IProbe default
implements IEvents source

interface IProbe {11111111-2222-3333-4444-555555555557} IUnknown oleautomation nonextensible
method 1 Set HRESULT in:UINT:value
method 0x60010000 Get HRESULT out:UINT*:value
method -1 Swap HRESULT in,out:BOOL*:flag

interface IEvents {11111111-2222-3333-4444-555555555558} IUnknown dual hidden

enum Mode
value Off 0
value On -1

struct tagProbeRecord
field ULONG cElems
field tagProbeRecord* pNext
field USHORT[] rgData

union __ProbeUnion
field LONG lVal
field tagProbeRecord* pRecord
)";

// Returns the parsed library, or records a failure with the line and message and returns an empty
// one. The failure is not fatal, so the caller goes on and must check counts and pointers before
// using them.
TypeLibrary Parsed(const std::string& text)
{
    auto parsed = ParseTypeLibrary(text);
    if (const auto* error = std::get_if<ParseError>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<TypeLibrary>(std::move(parsed));
}

TEST(TypeLibrary, ReadsTheLibraryAndItsTypes)
{
    const TypeLibrary library = Parsed(kLibrary);
    EXPECT_EQ(library.name, "ProbeLib");
    EXPECT_EQ(GuidToString(library.libid), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(library.majorVersion, 1);
    EXPECT_EQ(library.minorVersion, 2);
    EXPECT_EQ(library.lcid, 0x409u);
    EXPECT_EQ(library.syskind, SYS_WIN32);
    EXPECT_EQ(library.imports, std::vector<std::string>{"stdole2.tlb"});
    // Two interfaces and one each of coclass, enum, struct and union. The imported library is
    // listed by name and adds no types.
    ASSERT_EQ(library.types.size(), 6u);

    const auto* probe = library.Find("Probe");
    // Fatal, because the lines after it use the pointer.
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->kind, TKIND_COCLASS);
    EXPECT_EQ(probe->flags, TYPEFLAG_FCANCREATE);
    ASSERT_EQ(probe->interfaces.size(), 2u);
    EXPECT_EQ(probe->interfaces[0].name, "IProbe");
    EXPECT_EQ(probe->interfaces[0].flags, IMPLTYPEFLAG_FDEFAULT);
    EXPECT_EQ(probe->interfaces[1].flags, IMPLTYPEFLAG_FSOURCE);

    const auto* methods = library.Find("IProbe");
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(methods->base, "IUnknown");
    EXPECT_EQ(methods->flags, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FNONEXTENSIBLE);
    ASSERT_EQ(methods->methods.size(), 3u);
    EXPECT_EQ(methods->methods[1].id, 0x60010000);
    EXPECT_EQ(methods->methods[1].parameters[0].flags, PARAMFLAG_FOUT);
    EXPECT_EQ(methods->methods[1].parameters[0].type, "UINT*");
    EXPECT_EQ(methods->methods[2].id, -1);
    // "in,out" sets both bits on one parameter.
    EXPECT_EQ(methods->methods[2].parameters[0].flags, PARAMFLAG_FIN | PARAMFLAG_FOUT);

    EXPECT_EQ(library.Find("IEvents")->flags, TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN);
    const auto* mode = library.Find("Mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->values.size(), 2u);
    EXPECT_EQ(mode->values[1].value, -1);

    const auto* record = library.Find("tagProbeRecord");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, TKIND_RECORD);
    // Structs carry no GUID in this format; the error cases below refuse one.
    EXPECT_EQ(record->guid, GUID_NULL);
    ASSERT_EQ(record->fields.size(), 3u);
    // The star belongs to the type and not to the name, and a struct may refer to itself.
    EXPECT_EQ(record->fields[1].type, "tagProbeRecord*");
    EXPECT_EQ(record->fields[1].name, "pNext");
    EXPECT_EQ(record->fields[2].type, "USHORT[]");
    const auto* variants = library.Find("__ProbeUnion");
    ASSERT_NE(variants, nullptr);
    EXPECT_EQ(variants->kind, TKIND_UNION);
    ASSERT_EQ(variants->fields.size(), 2u);
    EXPECT_EQ(variants->fields[0].name, "lVal");
}

// Lines count from 1. An empty text has no line to blame and reports 0.
TEST(TypeLibrary, SaysWhereATextIsWrong)
{
    const std::string head =
        "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555555} 1.0 0 win64\n";
    struct Case {
        std::string text;
        std::size_t line;
    };
    const Case cases[] = {
        {"", 0},
        {"typelib 2\n", 1},
        {"typelib 1\ninterface I {11111111-2222-3333-4444-555555555557} IUnknown\n", 2},
        {"typelib 1\nlibrary L {bad} 1.0 0 win64\n", 2},
        {"typelib 1\nlibrary L {11111111-2222-3333-4444-555555555555} 1 0 win64\n", 2},
        {"typelib 1\nlibrary L {11111111-2222-3333-4444-555555555555} 1.0 0 mac\n", 2},
        {head + "method 1 M HRESULT\n", 3},
        {head + "interface I {11111111-2222-3333-4444-555555555557}\n", 3},
        {head + "interface I {11111111-2222-3333-4444-555555555557} IUnknown shiny\n", 3},
        {head + "interface I {11111111-2222-3333-4444-555555555557} IUnknown\nmethod x M HRESULT\n",
         4},
        {head + "interface I {11111111-2222-3333-4444-555555555557} IUnknown\n"
                "method 1 M HRESULT\nmethod 1 N HRESULT\n",
         5},
        {head + "interface I {11111111-2222-3333-4444-555555555557} IUnknown\n"
                "method 1 M HRESULT sideways:UINT:x\n",
         4},
        {head + "interface I {11111111-2222-3333-4444-555555555557} IUnknown\n"
                "method 1 M HRESULT in:UINT\n",
         4},
        {head + "enum E\nvalue A\n", 4},
        {head + "enum E\nenum E\n", 4},
        {head + "coclass C {11111111-2222-3333-4444-555555555556}\nimplements INowhere\n", 4},
        {head + "coclass C {11111111-2222-3333-4444-555555555556}\nimplements I sometimes\n", 4},
        {head + "enum E\nimportlib stdole2.tlb\n", 4},
        {head + "struct S {11111111-2222-3333-4444-555555555559}\n", 3},
        {head + "struct S\nfield ULONG\n", 4},
        {head + "enum E\nfield ULONG cElems\n", 4},
        {head + "union U\nvalue A 1\n", 4},
        {head + "struct S\nunion S\n", 4},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseTypeLibrary(c.text);
        const auto* error = std::get_if<ParseError>(&parsed);
        // Stops at the first text that parses after all, since there is no error to look at.
        ASSERT_NE(error, nullptr) << c.text;
        // Prints the text and the parser's own message, which show what it objected to when the
        // line differs.
        EXPECT_EQ(error->line, c.line) << c.text << error->message;
        EXPECT_FALSE(error->message.empty());
    }
}

}  // namespace
