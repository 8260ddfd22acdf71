// DllRegisterServer, DllUnregisterServer and DllInstall of Veyra.dll.

#include "platform/com/ThreadLocale.h"
#include "tests/module/VeyraModuleFixture.h"
#include "tests/platform/atl/RegistryDump.h"

#include <gtest/gtest.h>

namespace {

using veyra::test::kClassKey;
using veyra::test::KeyExists;
using veyra::test::KeyText;
using veyra::test::kVeyraPath;

// This path and the two below are relative to HKEY_CLASSES_ROOT, the root that KeyExists and
// KeyText open.
constexpr const char16_t* kInprocServer =
    u"CLSID\\{9F46D504-F8DF-42AB-B534-142B001BD6EE}\\InprocServer32";
constexpr const char16_t* kTypeLibKey = u"TypeLib\\{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}";
constexpr const char16_t* kMft0InterfaceKey = u"Interface\\{D4239B78-1604-4F3E-B60B-9340EAFD0673}";

using ModuleRegistration = veyra::test::VeyraModule;

TEST_F(ModuleRegistration, WritesTheClassWithItsServerAndTypeLibrary)
{
    // One call writes two groups of keys: the class key from the registry script first, then the
    // keys of the type library and its interface. The BrokenTypeLibrary tests below depend on that
    // order.
    ASSERT_EQ(register_(), S_OK);
    EXPECT_EQ(KeyText(kClassKey), u"Mft0 Class");
    EXPECT_EQ(KeyText(kInprocServer), kVeyraPath);
    EXPECT_EQ(KeyText(kInprocServer, u"ThreadingModel"), u"Both");
    EXPECT_EQ(KeyText(std::u16string(kClassKey) + u"\\TypeLib"),
              u"{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}");
    EXPECT_EQ(KeyText(std::u16string(kClassKey) + u"\\Version"), u"1.0");

    EXPECT_EQ(KeyText(std::u16string(kTypeLibKey) + u"\\1.0"), u"VeyraLib");
    // Below the library's id come the version, the language and the platform: 1.0, then 0 for no
    // particular language, then win64.
    EXPECT_EQ(KeyText(std::u16string(kTypeLibKey) + u"\\1.0\\0\\win64"), kVeyraPath);
    EXPECT_EQ(KeyText(kMft0InterfaceKey), u"IMft0");
    EXPECT_EQ(KeyText(std::u16string(kMft0InterfaceKey) + u"\\TypeLib"),
              u"{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}");
    // Only the oleautomation interface is registered for marshalling.
    EXPECT_FALSE(KeyExists(u"Interface\\{BF94C121-5B05-4E6F-8000-BA598961414D}"));
    // This is the id of IInspectable, and the one above is that of IMFTransform. The class
    // implements both, but neither is marked for automation.
    EXPECT_FALSE(KeyExists(u"Interface\\{AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}"));
}

TEST_F(ModuleRegistration, WritesNoAppIdAndNoComponentCategory)
{
    ASSERT_EQ(register_(), S_OK);
    EXPECT_FALSE(KeyExists(u"AppID"));
    EXPECT_FALSE(KeyExists(u"Component Categories"));
    EXPECT_FALSE(KeyExists(std::u16string(kClassKey) + u"\\Implemented Categories"));
    EXPECT_FALSE(KeyExists(std::u16string(kClassKey) + u"\\AppID"));
    // The whole list of subkeys is compared, so a further subkey fails even if no line above names
    // it.
    const std::vector<std::u16string> expected{u"InprocServer32", u"TypeLib", u"Version"};
    veyra::test::Key key;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CLASSES_ROOT, kClassKey, key, KEY_READ),
              veyra::test::kSuccess);
    EXPECT_EQ(veyra::test::SubkeyNames(key.Get()), expected);
}

TEST_F(ModuleRegistration, RegisteringTwiceLeavesOneCleanClassKey)
{
    ASSERT_EQ(register_(), S_OK);
    const std::string once = veyra::test::DumpRegistry();
    {
        // The scope ends the life of this key object before the class key is removed and written
        // again.
        veyra::test::Key stray;
        ASSERT_EQ(veyra::test::CreateKey(HKEY_CLASSES_ROOT,
                                         std::u16string(kClassKey) + u"\\LocalServer32", stray),
                  veyra::test::kSuccess);
        ASSERT_EQ(
            veyra::test::SetBytes(stray.Get(), u"Stray", REG_SZ, veyra::test::StringBytes(u"x")),
            veyra::test::kSuccess);
    }
    ASSERT_EQ(register_(), S_OK);
    // Equal dumps show that the stray LocalServer32 key went with its value and that the second
    // run added nothing of its own.
    EXPECT_EQ(veyra::test::DumpRegistry(), once);
}

TEST_F(ModuleRegistration, UnregisteringRemovesTheClassAndKeepsClsid)
{
    // Another server's class, which must survive.
    veyra::test::Key other;
    // It shares the parent key CLSID with the module's class, so an unregistration that deleted
    // the parent would be caught here.
    ASSERT_EQ(veyra::test::CreateKey(HKEY_CLASSES_ROOT,
                                     u"CLSID\\{00000000-1111-2222-3333-444444444444}", other),
              veyra::test::kSuccess);
    ASSERT_EQ(register_(), S_OK);
    ASSERT_EQ(unregister_(), S_OK);
    EXPECT_TRUE(KeyExists(u"CLSID"));
    EXPECT_TRUE(KeyExists(u"CLSID\\{00000000-1111-2222-3333-444444444444}"));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_FALSE(KeyExists(kTypeLibKey));
    EXPECT_FALSE(KeyExists(kMft0InterfaceKey));
    // With nothing left to unregister, the type library says so.
    EXPECT_EQ(unregister_(), TYPE_E_REGISTRYACCESS);
}

TEST_F(ModuleRegistration, UninstallIsUnregistrationWhateverTheCommandLine)
{
    // The cast gives the list a single element type; a bare nullptr beside the string literals
    // would not let the compiler deduce one. Each round takes result and registry from
    // DllUnregisterServer as the reference, registers again, and expects the same of DllInstall
    // with FALSE.
    for (const LPCWSTR commandLine : {static_cast<LPCWSTR>(nullptr), u"", u"user", u"anything"}) {
        ASSERT_EQ(register_(), S_OK);
        const HRESULT unregistered = unregister_();
        const std::string afterUnregister = veyra::test::DumpRegistry();
        ASSERT_EQ(register_(), S_OK);
        EXPECT_EQ(install_(FALSE, commandLine), unregistered);
        EXPECT_EQ(veyra::test::DumpRegistry(), afterUnregister);
        // And once more, with nothing registered.
        EXPECT_EQ(install_(FALSE, commandLine), unregister_());
        EXPECT_EQ(veyra::test::DumpRegistry(), afterUnregister);
    }
}

TEST_F(ModuleRegistration, InstallIgnoresTheCommandLine)
{
    // The run with a null command line gives the reference dump for the loop below.
    ASSERT_EQ(install_(TRUE, nullptr), S_OK);
    const std::string installed = veyra::test::DumpRegistry();
    for (const LPCWSTR commandLine : {u"", u"user", u"anything at all"}) {
        // Unregistered before each run, so that the dump shows what this installation wrote and
        // not what the last one left.
        ASSERT_EQ(unregister_(), S_OK);
        EXPECT_EQ(install_(TRUE, commandLine), S_OK);
        EXPECT_EQ(veyra::test::DumpRegistry(), installed);
    }
    // Installing is registering.
    ASSERT_EQ(unregister_(), S_OK);
    ASSERT_EQ(register_(), S_OK);
    EXPECT_EQ(veyra::test::DumpRegistry(), installed);
}

TEST_F(ModuleRegistration, RestoresTheThreadLocale)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SetThreadLocale(0x0407));
        // The results of these calls are not looked at: the locale must come back whether they
        // succeed or fail.
        register_();
        EXPECT_EQ(GetThreadLocale(), 0x0407u);
        unregister_();
        EXPECT_EQ(GetThreadLocale(), 0x0407u);
        // The second round's unregistration fails: the locale comes back on that path too.
        install_(FALSE, nullptr);
        EXPECT_EQ(GetThreadLocale(), 0x0407u);
    }
}

// Veyra.dll with a class script that does not parse.
class BrokenScript : public veyra::test::VeyraModule {
protected:
    // SetUp calls this after installing and before loading, so the module is loaded with the
    // changed script. One letter changes, which keeps the length, and x is no value type of a
    // registrar script.
    void Patch() override
    {
        PatchInstalled("ThreadingModel = s 'Both'", "ThreadingModel = x 'Both'");
    }
};

TEST_F(BrokenScript, RegistrationFailsAndWritesNothing)
{
    // Taken before either attempt, so both DllRegisterServer and DllInstall are held to leaving
    // the registry as it was.
    const std::string before = veyra::test::DumpRegistry();
    ASSERT_TRUE(SetThreadLocale(0x0407));
    EXPECT_EQ(register_(), DISP_E_EXCEPTION);
    // The thread's locale must come back on the failing path too.
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    EXPECT_EQ(veyra::test::DumpRegistry(), before);
    EXPECT_EQ(install_(TRUE, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(veyra::test::DumpRegistry(), before);
}

// Veyra.dll with a type library that does not parse.
class BrokenTypeLibrary : public veyra::test::VeyraModule {
protected:
    // Only the digit changes, so the length stays the same; the newline ties the match to the end
    // of the line.
    void Patch() override { PatchInstalled("typelib 1\n", "typelib 9\n"); }
};

TEST_F(BrokenTypeLibrary, RegistrationStopsAfterTheClassKey)
{
    // The class key is written before the type library is read, so this failure leaves the class
    // behind: DllRegisterServer does not take back what it wrote.
    EXPECT_EQ(register_(), TYPE_E_INVDATAREAD);
    EXPECT_TRUE(KeyExists(kInprocServer));
    EXPECT_FALSE(KeyExists(kTypeLibKey));
}

TEST_F(BrokenTypeLibrary, InstallUndoesWhatRegistrationWrote)
{
    // DllInstall meets the same error and still returns it, but removes the class key first. The
    // parent CLSID stays, as it does after an ordinary unregistration.
    EXPECT_EQ(install_(TRUE, u"anything"), TYPE_E_INVDATAREAD);
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_TRUE(KeyExists(u"CLSID"));
}

}  // namespace

namespace {

// The module's path goes into the class script quoted: a quote in it stays one.
TEST(QuotedModulePath, RegistersThePathAsItIs)
{
    // The test sets up its own prefix, because the fixture loads the module from kVeyraPath and
    // this one needs another folder.
    veyra::test::TemporaryPrefix prefix;
    veyra::test::InstallModules(prefix.Path());
    // The folder drive_c of the prefix is drive C:, so this is C:\It's } here. Put into the script
    // unescaped, the quote would end the quoted string early, and the brace behind it could then
    // be read as the end of a block.
    const std::filesystem::path folder = prefix.Path() / "drive_c" / "It's } here";
    std::filesystem::create_directories(folder);
    // FaceDetect.dll goes along because Veyra.dll imports it and does not load without it.
    for (const char* name : {"Veyra.dll", "FaceDetect.dll"}) {
        std::filesystem::copy_file(veyra::test::InstallFolderIn(prefix.Path()) / name,
                                   folder / name);
    }
    const char16_t* path = u"C:\\It's } here\\Veyra.dll";
    HMODULE module = LoadLibraryW(path);
    ASSERT_NE(module, nullptr) << GetLastError();
    const auto registerServer =
        reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(KeyText(kInprocServer), path);
    EXPECT_EQ(KeyText(kInprocServer, u"ThreadingModel"), u"Both");
    EXPECT_EQ(KeyText(std::u16string(kTypeLibKey) + u"\\1.0\\0\\win64"), path);
}

}  // namespace
