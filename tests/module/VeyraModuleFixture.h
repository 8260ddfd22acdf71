#pragma once
// Veyra.dll installed in a prefix of the test's own and loaded by its path, as
// setup and the frame server load it, with its five exports.

#include "platform/com/ClassFactory.h"
#include "platform/loader/Loader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veyra::test {

inline constexpr const char16_t* kVeyraPath = u"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll";
inline constexpr const char16_t* kClassKey = u"CLSID\\{9F46D504-F8DF-42AB-B534-142B001BD6EE}";

class VeyraModule : public ::testing::Test {
protected:
    using CanUnloadNow = HRESULT (*)();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    using Install = HRESULT (*)(BOOL, LPCWSTR);
    using Registration = HRESULT (*)();

    void SetUp() override
    {
        InstallModules(prefix_.Path());
        Patch();
        module_ = LoadLibraryW(kVeyraPath);
        ASSERT_NE(module_, nullptr) << GetLastError();
        canUnloadNow_ = Export<CanUnloadNow>("DllCanUnloadNow");
        getClassObject_ = Export<GetClassObject>("DllGetClassObject");
        install_ = Export<Install>("DllInstall");
        register_ = Export<Registration>("DllRegisterServer");
        unregister_ = Export<Registration>("DllUnregisterServer");
    }

    // A fixture may change the installed file before it is loaded.
    virtual void Patch() {}

    // Replaces the first place of `from` in the installed Veyra.dll, which is
    // in its resource note (debug information may hold a copy later), by `to`
    // of the same length.
    void PatchInstalled(const std::string& from, const std::string& to);

    template <class Function>
    Function Export(const char* name)
    {
        const FARPROC address = GetProcAddress(module_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }

    ComPtr<IClassFactory> ClassFactory();

    // The module's own control server and inventory threads outlive the test.
    TemporaryPrefix prefix_{TemporaryPrefix::Afterwards::LeaveEnvironment};
    HMODULE module_ = nullptr;
    CanUnloadNow canUnloadNow_ = nullptr;
    GetClassObject getClassObject_ = nullptr;
    Install install_ = nullptr;
    Registration register_ = nullptr;
    Registration unregister_ = nullptr;
};

// HKEY_CLASSES_ROOT keys and values.
bool KeyExists(const std::u16string& path);
std::optional<std::u16string> KeyText(const std::u16string& path, const char16_t* name = u"");

}  // namespace veyra::test
