// The hardware inventory's thread keeps Veyra.dll loaded until it has ended,
// also when the host frees the module while the inventory still runs; the
// control server keeps it loaded for the rest of the process.

#include "platform/com/ClassFactory.h"
#include "platform/loader/Loader.h"
#include "platform/mf/Transform.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/wmi/FakeMachine.h"
#include "tests/support/InstalledModules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char16_t* kVeyraPath = u"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll";
constexpr GUID kClsidMft0{
    0x9F46D504, 0xF8DF, 0x42AB, {0xB5, 0x34, 0x14, 0x2B, 0x00, 0x1B, 0xD6, 0xEE}};

bool Loaded(const std::string& file)
{
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

template <class Condition>
bool Within(std::chrono::milliseconds limit, Condition condition)
{
    for (auto waited = 0ms; waited < limit; waited += 5ms) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(InventoryThread, KeepsTheModuleUntilItHasEnded)
{
    const veyra::test::TemporaryPrefix prefix;
    veyra::test::InstallModules(prefix.Path());
    const std::string file = (veyra::test::InstallFolderIn(prefix.Path()) / "Veyra.dll").string();
    // The inventory's first read waits on a pipe until the test lets it go on.
    const veyra::test::FakeMachine machine;
    machine.Folder("/etc");
    const std::string release = (machine.Root() / "etc/os-release").string();
    ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);

    HMODULE module = LoadLibraryW(kVeyraPath);
    ASSERT_NE(module, nullptr) << GetLastError();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(kClsidMft0, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
                  S_OK);
        ComPtr<IMFTransform> transform;
        ASSERT_EQ(
            factory->CreateInstance(nullptr, IID_IMFTransform,
                                    reinterpret_cast<void**>(transform.ReleaseAndGetAddressOf())),
            S_OK);
    }

    // The inventory has opened the pipe: it is running inside the module.
    int writer = -1;
    ASSERT_TRUE(Within(10s, [&] {
        writer = open(release.c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    }));
    ASSERT_TRUE(FreeLibrary(module));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(Loaded(file));

    const std::string content = "PRETTY_NAME=\"Fake\"\n";
    EXPECT_EQ(write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(writer);
    // The inventory's reference goes once its thread has ended, but the
    // control server that the construction started keeps the module for the
    // rest of the process: the RPC runtime calls into it.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Loaded(file));
}

}  // namespace
