/*
 * Tests loading a type library from a file and entering it in, or removing it from, the registry.
 * The fixture writes a small text library into a test prefix and loads it before each test. The
 * tests then call RegisterTypeLib and UnRegisterTypeLib and read the results back under
 * HKEY_CLASSES_ROOT with Text and Exists. What registering writes and unregistering removes
 * depends on the version, the system kind and the flags of the interfaces, so the constants below
 * must agree with the library text.
 */
#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "platform/typelib/TypeLib.h"
#include "tests/platform/loader/LoaderTestPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using veyra::test::Key;

// The three interfaces differ in their flags: oleautomation and dual ones get registry entries,
// and the one with neither gets none. Version 1.10 has a minor number above 9, which shows the
// number base used in the key names.
constexpr const char* kText = R"(typelib 1
library ProbeLib {11111111-2222-3333-4444-555555555555} 1.10 0 win64
coclass Probe {11111111-2222-3333-4444-555555555556} cancreate
implements IAutomated default
implements IDual
implements IPlain
interface IAutomated {11111111-2222-3333-4444-555555555557} IUnknown oleautomation
interface IDual {11111111-2222-3333-4444-555555555558} IUnknown dual
interface IPlain {11111111-2222-3333-4444-555555555559} IUnknown
)";
constexpr const char16_t* kLibraryKey = u"TypeLib\\{11111111-2222-3333-4444-555555555555}";
// Version numbers are hexadecimal in the registry, so 1.10 becomes 1.a.
constexpr const char16_t* kVersionKey = u"TypeLib\\{11111111-2222-3333-4444-555555555555}\\1.a";
constexpr GUID kLibid{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr const char16_t* kPath = u"C:\\Libs\\Probe.typelib";

// Reads a value as text, by default the unnamed value of the key. No value at all gives nullopt,
// which a test can tell from an empty text.
std::optional<std::u16string> Text(const std::u16string& path, const char16_t* name = u"")
{
    Key key;
    std::string data;
    if (veyra::test::OpenKey(HKEY_CLASSES_ROOT, path, key, KEY_READ) != veyra::test::kSuccess ||
        veyra::test::QueryBytes(key.Get(), name, data) != veyra::test::kSuccess) {
        return std::nullopt;
    }
    // Turns the byte count into units, rounding down, and the copy below uses the rounded size, so
    // it never reads past the data.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    // Removes one stored terminator, if there is one. "1.a" stored with its NUL is 8 bytes or 4
    // units, and comes back as 3.
    if (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

bool Exists(const std::u16string& path)
{
    Key key;
    return veyra::test::OpenKey(HKEY_CLASSES_ROOT, path, key, KEY_READ) == veyra::test::kSuccess;
}

// Gives each test a fresh prefix and a library loaded from it. Nothing is registered yet when a
// test starts.
class TypeLibRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.WriteFile("drive_c/Libs/Probe.typelib", kText);
        // A failure here is fatal, so the test body does not run with an empty library_.
        ASSERT_EQ(LoadTypeLib(kPath, library_.ReleaseAndGetAddressOf()), S_OK);
    }

    // Declared before library_, so it is destroyed after it: the library is released while the
    // prefix still exists.
    veyra::test::LoaderTestPrefix prefix_;
    ComPtr<ITypeLib> library_;
};

TEST_F(TypeLibRegistration, LoadsTheLibraryOfAFile)
{
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library_->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, kLibid);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 10);
    EXPECT_EQ(attributes->syskind, SYS_WIN64);
    // The attributes belong to the library and go back to it, after the last use of the pointer.
    library_->ReleaseTLibAttr(attributes);
    // One coclass and three interfaces. Indexes run from 0 to 3, so 4 is the first that is not
    // found.
    ASSERT_EQ(library_->GetTypeInfoCount(), 4u);
    TYPEKIND kind = TKIND_ALIAS;
    EXPECT_EQ(library_->GetTypeInfoType(0, &kind), S_OK);
    EXPECT_EQ(kind, TKIND_COCLASS);
    EXPECT_EQ(library_->GetTypeInfoType(4, &kind), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(library_->Description().Find("IDual")->flags, TYPEFLAG_FDUAL);
}

// Two kinds of failure: where no type library can be read the error is TYPE_E_CANTLOADLIBRARY, and
// text that starts like one but breaks the format gives TYPE_E_INVDATAREAD.
TEST_F(TypeLibRegistration, FilesThatHoldNoLibrary)
{
    prefix_.Install({PROBE_DEPENDENCY_LIBRARY});
    prefix_.WriteFile("drive_c/Libs/Broken.typelib", "typelib 1\nlibrary\n");
    struct Case {
        const char16_t* file;
        HRESULT expected;
    };
    for (const Case c : {Case{u"C:\\Libs\\Missing.typelib", TYPE_E_CANTLOADLIBRARY},
                         Case{u"C:\\Libs", TYPE_E_CANTLOADLIBRARY},
                         Case{u"C:\\Libs\\ProbeDependency.dll", TYPE_E_CANTLOADLIBRARY},
                         Case{u"C:\\Libs\\Broken.typelib", TYPE_E_INVDATAREAD}}) {
        // A marker that is never dereferenced. Starting from a null pointer, the check below could
        // not show that a failed load clears the output.
        ITypeLib* library = reinterpret_cast<ITypeLib*>(0x1);
        EXPECT_EQ(LoadTypeLib(c.file, &library), c.expected);
        EXPECT_EQ(library, nullptr);
    }
}

// Follows the entries for the version, its language and system kind, and each automation
// interface.
TEST_F(TypeLibRegistration, WritesTheLibraryAndItsAutomationInterfaces)
{
    ASSERT_EQ(RegisterTypeLib(library_.Get(), kPath, nullptr), S_OK);
    EXPECT_EQ(Text(kVersionKey), u"ProbeLib");
    EXPECT_EQ(Text(std::u16string(kVersionKey) + u"\\FLAGS"), u"0");
    // With no help directory given, the directory of the library file is used.
    EXPECT_EQ(Text(std::u16string(kVersionKey) + u"\\HELPDIR"), u"C:\\Libs");
    // The 0 is the language from the library text, and win64 its system kind.
    EXPECT_EQ(Text(std::u16string(kVersionKey) + u"\\0\\win64"), kPath);

    for (const char16_t* iid :
         {u"{11111111-2222-3333-4444-555555555557}", u"{11111111-2222-3333-4444-555555555558}"}) {
        const std::u16string key = std::u16string(u"Interface\\") + iid;
        EXPECT_TRUE(Exists(key));
        EXPECT_EQ(Text(key + u"\\ProxyStubClsid32"), u"{00020424-0000-0000-C000-000000000046}");
        EXPECT_EQ(Text(key + u"\\ProxyStubClsid"), u"{00020424-0000-0000-C000-000000000046}");
        EXPECT_EQ(Text(key + u"\\TypeLib"), u"{11111111-2222-3333-4444-555555555555}");
        EXPECT_EQ(Text(key + u"\\TypeLib", u"Version"), u"1.a");
    }
    EXPECT_EQ(Text(u"Interface\\{11111111-2222-3333-4444-555555555557}"), u"IAutomated");
    // IPlain is neither oleautomation nor dual, so it must not be registered.
    EXPECT_FALSE(Exists(u"Interface\\{11111111-2222-3333-4444-555555555559}"));

    // Registering again is allowed and replaces the earlier help directory.
    ASSERT_EQ(RegisterTypeLib(library_.Get(), kPath, u"C:\\Help"), S_OK);
    EXPECT_EQ(Text(std::u16string(kVersionKey) + u"\\HELPDIR"), u"C:\\Help");
}

TEST_F(TypeLibRegistration, UnregisteringRemovesWhatRegisteringWrote)
{
    ASSERT_EQ(RegisterTypeLib(library_.Get(), kPath, nullptr), S_OK);
    // The version is passed as numbers, 1 and 10, and must lead to the key named 1.a.
    ASSERT_EQ(UnRegisterTypeLib(kLibid, 1, 10, 0, SYS_WIN64), S_OK);
    // The only version is gone, so the key of the whole library goes with it.
    EXPECT_FALSE(Exists(kLibraryKey));
    EXPECT_FALSE(Exists(u"Interface\\{11111111-2222-3333-4444-555555555557}"));
    EXPECT_FALSE(Exists(u"Interface\\{11111111-2222-3333-4444-555555555558}"));
    // Once gone, there is nothing to unregister.
    EXPECT_EQ(UnRegisterTypeLib(kLibid, 1, 10, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);
}

// Unregistering works from the inside out: a system kind, then the version, then the library, each
// outer key going only when nothing is left in it.
TEST_F(TypeLibRegistration, UnregisteringKeepsWhatOthersStillUse)
{
    ASSERT_EQ(RegisterTypeLib(library_.Get(), kPath, nullptr), S_OK);
    // The same version for 32-bit programs, another version, and an interface
    // of another library.
    Key key;
    ASSERT_EQ(
        veyra::test::CreateKey(HKEY_CLASSES_ROOT, std::u16string(kVersionKey) + u"\\0\\win32", key),
        veyra::test::kSuccess);
    ASSERT_EQ(
        veyra::test::CreateKey(HKEY_CLASSES_ROOT, std::u16string(kLibraryKey) + u"\\2.0", key),
        veyra::test::kSuccess);
    ASSERT_EQ(
        veyra::test::CreateKey(HKEY_CLASSES_ROOT,
                               u"Interface\\{99999999-2222-3333-4444-555555555557}\\TypeLib", key),
        veyra::test::kSuccess);

    // The win32 entry still needs this version, so the version key and the interface stay.
    ASSERT_EQ(UnRegisterTypeLib(kLibid, 1, 10, 0, SYS_WIN64), S_OK);
    EXPECT_FALSE(Exists(std::u16string(kVersionKey) + u"\\0\\win64"));
    EXPECT_TRUE(Exists(std::u16string(kVersionKey) + u"\\0\\win32"));
    EXPECT_TRUE(Exists(u"Interface\\{11111111-2222-3333-4444-555555555557}"));

    // Now the last system kind goes, and with it the version and its interfaces. The library key
    // stays because version 2.0 is still under it.
    ASSERT_EQ(UnRegisterTypeLib(kLibid, 1, 10, 0, SYS_WIN32), S_OK);
    EXPECT_FALSE(Exists(kVersionKey));
    EXPECT_FALSE(Exists(u"Interface\\{11111111-2222-3333-4444-555555555557}"));
    EXPECT_TRUE(Exists(std::u16string(kLibraryKey) + u"\\2.0"));
    // This interface has a TypeLib key but does not name this library, so it is not touched.
    EXPECT_TRUE(Exists(u"Interface\\{99999999-2222-3333-4444-555555555557}"));
}

TEST_F(TypeLibRegistration, RefusesBadArguments)
{
    EXPECT_EQ(RegisterTypeLib(nullptr, kPath, nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterTypeLib(library_.Get(), nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(LoadTypeLib(kPath, nullptr), E_INVALIDARG);
    // The refused calls must not have written part of an entry before failing.
    EXPECT_FALSE(Exists(kLibraryKey));
}

}  // namespace
