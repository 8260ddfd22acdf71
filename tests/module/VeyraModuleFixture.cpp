/*
 * Changes the installed Veyra.dll before a test loads it, fetches the class factory through the
 * loaded module's export, and reads HKEY_CLASSES_ROOT back for comparison with what registration
 * wrote.
 */
#include "tests/module/VeyraModuleFixture.h"

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "veyra/IMft0.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace veyra::test {

void VeyraModule::PatchInstalled(const std::string& from, const std::string& to)
{
    // Equal lengths keep every later offset in the image as it was.
    ASSERT_EQ(from.size(), to.size());
    const std::filesystem::path file = InstallFolderIn(prefix_.Path()) / "Veyra.dll";
    std::string bytes;
    {
        // The scope closes the reader before the file is truncated and rewritten.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

ComPtr<IClassFactory> VeyraModule::ClassFactory()
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject_(CLSID_Mft0, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    return factory;
}

bool KeyExists(const std::u16string& path)
{
    Key key;
    return OpenKey(HKEY_CLASSES_ROOT, path, key, KEY_READ) == kSuccess;
}

std::optional<std::u16string> KeyText(const std::u16string& path, const char16_t* name)
{
    Key key;
    std::string data;
    DWORD type = REG_NONE;
    // A missing key, a missing value and another value type all give nullopt, unlike an empty
    // string.
    if (OpenKey(HKEY_CLASSES_ROOT, path, key, KEY_READ) != kSuccess ||
        QueryBytes(key.Get(), name, data, &type) != kSuccess || type != REG_SZ) {
        return std::nullopt;
    }
    // Two bytes make one character: 12 bytes give "Veyra" and a terminator, which is dropped
    // below.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    if (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

}  // namespace veyra::test
