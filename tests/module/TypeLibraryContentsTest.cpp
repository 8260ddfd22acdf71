// The type library of Veyra.dll describes every type its class's methods reach,
// and nothing else: the 99 type descriptions, each named here.

#include "platform/typelib/TypeLib.h"
#include "tests/module/VeyraModuleFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TypeLibraryContents = veyra::test::VeyraModule;
using veyra::test::kVeyraPath;
using veyra::typelib::TypeDescription;
using veyra::typelib::TypeLibrary;

// In the library's order.
const std::vector<std::pair<TYPEKIND, std::string>> kDescribed = {
    {TKIND_COCLASS, "Mft0"},
    {TKIND_INTERFACE, "IMft0"},
    {TKIND_ENUM, "TrustLevel"},
    {TKIND_INTERFACE, "IInspectable"},
    {TKIND_RECORD, "HSTRING__"},
    {TKIND_INTERFACE, "IMFTransform"},
    {TKIND_RECORD, "_MFT_INPUT_STREAM_INFO"},
    {TKIND_RECORD, "_MFT_OUTPUT_STREAM_INFO"},
    {TKIND_RECORD, "_MFT_OUTPUT_DATA_BUFFER"},
    {TKIND_ENUM, "_MFT_MESSAGE_TYPE"},
    {TKIND_INTERFACE, "IMFAttributes"},
    {TKIND_ENUM, "_MF_ATTRIBUTE_TYPE"},
    {TKIND_ENUM, "_MF_ATTRIBUTES_MATCH_TYPE"},
    {TKIND_INTERFACE, "IMFMediaType"},
    {TKIND_INTERFACE, "IMFMediaEvent"},
    {TKIND_INTERFACE, "IMFSample"},
    {TKIND_INTERFACE, "IMFMediaBuffer"},
    {TKIND_INTERFACE, "IMFCollection"},
    {TKIND_RECORD, "tag_inner_PROPVARIANT"},
    {TKIND_UNION, "__MIDL___MIDL_itf_propidl_0000_0000_0001"},
    {TKIND_RECORD, "_LARGE_INTEGER"},
    {TKIND_RECORD, "_ULARGE_INTEGER"},
    {TKIND_RECORD, "tagCY"},
    {TKIND_RECORD, "tagDEC"},
    {TKIND_RECORD, "_FILETIME"},
    {TKIND_RECORD, "tagCLIPDATA"},
    {TKIND_RECORD, "tagBSTRBLOB"},
    {TKIND_RECORD, "tagBLOB"},
    {TKIND_RECORD, "tagVersionedStream"},
    {TKIND_RECORD, "tagCAC"},
    {TKIND_RECORD, "tagCAUB"},
    {TKIND_RECORD, "tagCAI"},
    {TKIND_RECORD, "tagCAUI"},
    {TKIND_RECORD, "tagCAL"},
    {TKIND_RECORD, "tagCAUL"},
    {TKIND_RECORD, "tagCAFLT"},
    {TKIND_RECORD, "tagCADBL"},
    {TKIND_RECORD, "tagCACY"},
    {TKIND_RECORD, "tagCADATE"},
    {TKIND_RECORD, "tagCABSTR"},
    {TKIND_RECORD, "tagCABSTRBLOB"},
    {TKIND_RECORD, "tagCABOOL"},
    {TKIND_RECORD, "tagCASCODE"},
    {TKIND_RECORD, "tagCAPROPVARIANT"},
    {TKIND_RECORD, "tagCAH"},
    {TKIND_RECORD, "tagCAUH"},
    {TKIND_RECORD, "tagCALPSTR"},
    {TKIND_RECORD, "tagCALPWSTR"},
    {TKIND_RECORD, "tagCAFILETIME"},
    {TKIND_RECORD, "tagCACLIPDATA"},
    {TKIND_RECORD, "tagCACLSID"},
    {TKIND_INTERFACE, "ISequentialStream"},
    {TKIND_INTERFACE, "IStream"},
    {TKIND_INTERFACE, "IStorage"},
    {TKIND_INTERFACE, "IEnumSTATSTG"},
    {TKIND_RECORD, "tagSTATSTG"},
    {TKIND_RECORD, "tagRemSNB"},
    {TKIND_RECORD, "_wireSAFEARRAY"},
    {TKIND_RECORD, "_wireSAFEARRAY_UNION"},
    {TKIND_UNION, "__MIDL_IOleAutomationTypes_0001"},
    {TKIND_RECORD, "tagSAFEARRAYBOUND"},
    {TKIND_RECORD, "_wireSAFEARR_BSTR"},
    {TKIND_RECORD, "_wireSAFEARR_UNKNOWN"},
    {TKIND_RECORD, "_wireSAFEARR_DISPATCH"},
    {TKIND_RECORD, "_wireSAFEARR_VARIANT"},
    {TKIND_RECORD, "_wireSAFEARR_BRECORD"},
    {TKIND_RECORD, "_wireSAFEARR_HAVEIID"},
    {TKIND_RECORD, "_BYTE_SIZEDARR"},
    {TKIND_RECORD, "_SHORT_SIZEDARR"},
    {TKIND_RECORD, "_LONG_SIZEDARR"},
    {TKIND_RECORD, "_HYPER_SIZEDARR"},
    {TKIND_RECORD, "_FLAGGED_WORD_BLOB"},
    {TKIND_RECORD, "_wireVARIANT"},
    {TKIND_UNION, "__MIDL_IOleAutomationTypes_0004"},
    {TKIND_RECORD, "_wireBRECORD"},
    {TKIND_INTERFACE, "IRecordInfo"},
    {TKIND_INTERFACE, "ITypeInfo"},
    {TKIND_INTERFACE, "ITypeComp"},
    {TKIND_INTERFACE, "ITypeLib"},
    {TKIND_RECORD, "tagTYPEATTR"},
    {TKIND_RECORD, "tagTYPEDESC"},
    {TKIND_UNION, "__MIDL_IOleAutomationTypes_0005"},
    {TKIND_RECORD, "tagARRAYDESC"},
    {TKIND_RECORD, "tagIDLDESC"},
    {TKIND_RECORD, "tagCLEANLOCALSTORAGE"},
    {TKIND_RECORD, "tagFUNCDESC"},
    {TKIND_RECORD, "tagELEMDESC"},
    {TKIND_RECORD, "tagPARAMDESC"},
    {TKIND_RECORD, "tagPARAMDESCEX"},
    {TKIND_RECORD, "tagVARDESC"},
    {TKIND_UNION, "__MIDL_IOleAutomationTypes_0006"},
    {TKIND_RECORD, "tagTLIBATTR"},
    {TKIND_ENUM, "tagTYPEKIND"},
    {TKIND_ENUM, "tagFUNCKIND"},
    {TKIND_ENUM, "tagINVOKEKIND"},
    {TKIND_ENUM, "tagCALLCONV"},
    {TKIND_ENUM, "tagVARKIND"},
    {TKIND_ENUM, "tagDESCKIND"},
    {TKIND_ENUM, "tagSYSKIND"},
};

// What a description may name without describing it: the imported OLE
// automation library's types and the base types.
const std::set<std::string> kNotDescribed = {
    "IUnknown", "IDispatch", "GUID",         "void",      "HRESULT",  "BOOL",      "BYTE",
    "CHAR",     "UCHAR",     "SHORT",        "USHORT",    "INT",      "UINT",      "LONG",
    "ULONG",    "LONGLONG",  "ULONGLONG",    "FLOAT",     "DOUBLE",   "UINT8",     "UINT32",
    "UINT64",   "DWORD",     "WORD",         "ULONG_PTR", "LCID",     "MEMBERID",  "HREFTYPE",
    "VARTYPE",  "OLECHAR",   "LPSTR",        "LPWSTR",    "LPOLESTR", "LPCOLESTR", "PVOID",
    "BSTR",     "VARIANT",   "VARIANT_BOOL", "SCODE",     "DATE",
};

// The type a written type names: without its pointers and array brackets.
std::string Named(std::string type)
{
    // Takes off stars and brackets in whatever order they end the text: "BOOL*" gives "BOOL" and
    // "ITypeInfo**" gives "ITypeInfo". The test for empty comes first because back() needs at
    // least one character.
    while (!type.empty() && (type.back() == '*' || type.back() == ']' || type.back() == '[')) {
        type.pop_back();
    }
    return type;
}

// Lists the names one description refers to directly: its base, the return and parameter types of
// its methods, the interfaces it implements and the types of its fields. One function serves all
// kinds of type, since a list that is empty adds nothing. Names may repeat; the callers only look
// them up or put them in a set.
std::vector<std::string> NamedBy(const TypeDescription& type)
{
    std::vector<std::string> named;
    // A type without a base has an empty name here, which must not reach the lookups as if it were
    // a type.
    if (!type.base.empty()) {
        named.push_back(type.base);
    }
    for (const auto& method : type.methods) {
        named.push_back(Named(method.returnType));
        for (const auto& parameter : method.parameters) {
            named.push_back(Named(parameter.type));
        }
    }
    // For the class these are the links to IMft0, IInspectable and IMFTransform, from which the
    // walk in the test below gets to everything else. The names are plain, so they need no
    // stripping.
    for (const auto& implemented : type.interfaces) {
        named.push_back(implemented.name);
    }
    for (const auto& field : type.fields) {
        named.push_back(Named(field.type));
    }
    return named;
}

// Loads the library on the first call and holds it in a static, so the reference it returns
// outlives the test and its prefix, and later tests in the same process use it without loading
// again. The first call must come from inside a test of the fixture, because kVeyraPath leads to
// the installed file only while a prefix is set up.
const TypeLibrary& Described()
{
    static ComPtr<ITypeLib> library;
    if (!library) {
        EXPECT_EQ(LoadTypeLib(kVeyraPath, library.ReleaseAndGetAddressOf()), S_OK);
    }
    return library->Description();
}

TEST_F(TypeLibraryContents, DescribesTheNinetyNineTypesByName)
{
    const TypeLibrary& described = Described();
    // Kind and name are gathered in the library's order, so a type that is moved, renamed or given
    // another kind fails the comparison even when the count is right.
    std::vector<std::pair<TYPEKIND, std::string>> types;
    for (const TypeDescription& type : described.types) {
        types.emplace_back(type.kind, type.name);
    }
    EXPECT_EQ(types, kDescribed);
    // The count is checked beside the list, which holds kDescribed itself to 99 entries when both
    // are edited together.
    EXPECT_EQ(types.size(), 99u);
}

// Every name a description uses is described, imported or a base type, and
// every description is reached from the class: the library is closed and holds
// nothing its methods do not reach.
TEST_F(TypeLibraryContents, EveryReachedTypeAndNoOtherIsDescribed)
{
    const TypeLibrary& described = Described();
    // First direction: no description may use a name that is neither described nor in
    // kNotDescribed. The message gives both ends, the type and the name it uses, since a bare
    // failure would not tell where to look.
    for (const TypeDescription& type : described.types) {
        for (const std::string& name : NamedBy(type)) {
            EXPECT_TRUE(described.Find(name) != nullptr || kNotDescribed.count(name) == 1)
                << type.name << " names " << name;
        }
    }
    // Second direction: a walk from the class, with pending as a stack. Mft0 leads to
    // IMFTransform, whose methods name IMFSample, whose base is IMFAttributes, and so on until no
    // new name turns up.
    std::set<std::string> reached;
    std::vector<std::string> pending = {"Mft0"};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        const TypeDescription* type = described.Find(name);
        // A name that is not described, such as HRESULT, ends its branch here; the loop above has
        // already checked it. The insertion fails for a name seen before, and that is what ends
        // cycles: ITypeInfo and ITypeLib name each other in their methods. The lookup comes first,
        // so that only described names enter the set.
        if (type == nullptr || !reached.insert(name).second) {
            continue;
        }
        for (const std::string& next : NamedBy(*type)) {
            pending.push_back(next);
        }
    }
    // The set holds described names only, each once, so equal sizes mean that every description
    // was reached. One that nothing refers to would make the library larger than the set.
    EXPECT_EQ(reached.size(), described.types.size());
}

TEST_F(TypeLibraryContents, InterfacesCarryThePlatformsIdsAndMethodCounts)
{
    const TypeLibrary& described = Described();
    // The count takes in only the methods an interface adds to its base: IMFMediaType has 5 beside
    // the 30 of IMFAttributes, and IStream has 9 beside the 2 of ISequentialStream. Together with
    // the base this fixes the number of methods in the whole chain.
    const struct {
        const char* name;
        const char* iid;
        const char* base;
        std::size_t methods;
    } interfaces[] = {
        {"IMFTransform", "{BF94C121-5B05-4E6F-8000-BA598961414D}", "IUnknown", 23},
        {"IMFAttributes", "{2CD2D921-C447-44A7-A13C-4ADABFC247E3}", "IUnknown", 30},
        {"IMFMediaType", "{44AE0FA8-EA31-4109-8D2E-4CAE4997C555}", "IMFAttributes", 5},
        {"IMFMediaEvent", "{DF598932-F10C-4E39-BBA2-C308F101DAA3}", "IMFAttributes", 4},
        {"IMFSample", "{C40A00F2-B93A-4D80-AE8C-5A1C634F58E4}", "IMFAttributes", 14},
        {"IMFMediaBuffer", "{045FA593-8799-42B8-BC8D-8968C6453507}", "IUnknown", 5},
        {"IMFCollection", "{5BC8A76B-869A-46A3-9B03-FA218A66AEBE}", "IUnknown", 6},
        {"ISequentialStream", "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}", "IUnknown", 2},
        {"IStream", "{0000000C-0000-0000-C000-000000000046}", "ISequentialStream", 9},
        {"IStorage", "{0000000B-0000-0000-C000-000000000046}", "IUnknown", 15},
        {"IEnumSTATSTG", "{0000000D-0000-0000-C000-000000000046}", "IUnknown", 4},
        {"IRecordInfo", "{0000002F-0000-0000-C000-000000000046}", "IUnknown", 16},
        {"ITypeInfo", "{00020401-0000-0000-C000-000000000046}", "IUnknown", 19},
        {"ITypeComp", "{00020403-0000-0000-C000-000000000046}", "IUnknown", 2},
        {"ITypeLib", "{00020402-0000-0000-C000-000000000046}", "IUnknown", 10},
    };
    for (const auto& expected : interfaces) {
        const TypeDescription* type = described.Find(expected.name);
        // Asserted, because the lines below read through the pointer; the name is printed, since
        // all the rows share these checks.
        ASSERT_NE(type, nullptr) << expected.name;
        // Compared as text, so the table has to write its ids as GuidToString does, in braces and
        // with capital digits.
        EXPECT_EQ(GuidToString(type->guid), expected.iid) << expected.name;
        EXPECT_EQ(type->base, expected.base) << expected.name;
        EXPECT_EQ(type->methods.size(), expected.methods) << expected.name;
    }
    // Only IMft0 is marked for automation, so registration writes no other
    // interface's key.
    for (const TypeDescription& type : described.types) {
        // Records, enumerations, unions and the class are passed over, since only interfaces get a
        // key under Interface.
        if (type.kind == TKIND_INTERFACE && type.name != "IMft0") {
            // Either flag alone is enough to fail, because registering a type library writes
            // interface keys for dual interfaces as well as for those marked oleautomation.
            EXPECT_EQ(type.flags & (TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL), 0) << type.name;
        }
    }
}

}  // namespace
