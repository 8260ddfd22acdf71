/*
 * Checks the resource and module functions against a real library that is loaded from a prefix.
 * The fixture installs the probe and a second library without resources, loads the probe and frees
 * it after each test. Found resources are compared with the source files they were built from, and
 * failed look-ups by their last error. The last test needs no library: it maps host paths to
 * Windows paths.
 */
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/loader/Loader.h"
#include "platform/resources/ModuleFile.h"
#include "platform/resources/Resources.h"
#include "tests/platform/loader/LoaderTestPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kProbe = "C:\\Libs\\ResourceProbe.dll";
// Not constexpr, because turning an integer into a pointer is no constant expression.
const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);

std::string FileText(const char* name)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(std::string(PROBE_RESOURCE_FOLDER) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.Install({RESOURCE_PROBE_LIBRARY, PROBE_DEPENDENCY_LIBRARY});
        probe_ = LoadLibraryA(kProbe);
        ASSERT_NE(probe_, nullptr) << GetLastError();
    }
    // Runs before the members are destroyed, so the probe is released ahead of the prefix it was
    // loaded from.
    void TearDown() override { FreeLibrary(probe_); }

    // The bytes of a resource found in the probe.
    std::string Data(HRSRC resource) const
    {
        const void* data = LockResource(LoadResource(probe_, resource));
        // A look-up that leads to no data gives an empty string, so the caller's comparison with
        // the expected text fails and the null is never read.
        if (data == nullptr) {
            return {};
        }
        // The length comes from SizeofResource, as the data need not end with a terminator.
        return std::string(static_cast<const char*>(data), SizeofResource(probe_, resource));
    }

    // The look-up's last error, for a resource that must not be found.
    DWORD NotFound(HRSRC resource) const
    {
        // The look-up ran while the argument was evaluated, so its last error is read here before
        // another call can replace it.
        EXPECT_EQ(resource, nullptr);
        return GetLastError();
    }

    veyra::test::LoaderTestPrefix prefix_;
    HMODULE probe_ = nullptr;
};

TEST_F(Resources, FindsByIdOrNameWithoutRegardToCase)
{
    const std::string script = FileText("probe.rgs");
    for (const LPCWSTR type : {u"REGISTRY", u"registry", u"Registry"}) {
        // The same resource is asked for by integer id and by its text form "#101", under three
        // spellings of the type.
        EXPECT_EQ(Data(FindResourceW(probe_, MAKEINTRESOURCEW(101), type)), script);
        EXPECT_EQ(Data(FindResourceW(probe_, u"#101", type)), script);
    }
    EXPECT_EQ(Data(FindResourceW(probe_, u"greeting", u"CUSTOM")), FileText("greeting.txt"));
}

TEST_F(Resources, ChoosesTheLanguage)
{
    struct Case {
        WORD language;
        const char* file;
    };
    for (const Case c :
         {Case{0, "english.txt"}, Case{1033, "english.txt"}, Case{1031, "german.txt"}}) {
        // Language 0 stands for no preference and gives the English text, as 1033 does; 1031 picks
        // the German twin. This function takes the type before the name, while FindResourceW takes
        // the name first.
        EXPECT_EQ(Data(FindResourceExW(probe_, RT_RCDATA, MAKEINTRESOURCEW(7), c.language)),
                  FileText(c.file))
            << c.language;
    }
    EXPECT_EQ(Data(FindResourceW(probe_, MAKEINTRESOURCEW(7), RT_RCDATA)), FileText("english.txt"));
    // The type and the name exist but 1036 does not, so the error names the language. An explicit
    // language does not fall back to English.
    EXPECT_EQ(NotFound(FindResourceExW(probe_, RT_RCDATA, MAKEINTRESOURCEW(7), 1036)),
              ERROR_RESOURCE_LANG_NOT_FOUND);
}

TEST_F(Resources, SaysWhatIsMissing)
{
    // The errors narrow down step by step: first an unknown type, then a known type with an
    // unknown name.
    EXPECT_EQ(NotFound(FindResourceW(probe_, MAKEINTRESOURCEW(101), u"TYPELIB")),
              ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(NotFound(FindResourceW(probe_, MAKEINTRESOURCEW(102), u"REGISTRY")),
              ERROR_RESOURCE_NAME_NOT_FOUND);
    // The form "#0" gives no id that exists under the type, and the failure is reported as a
    // missing name.
    EXPECT_EQ(NotFound(FindResourceW(probe_, u"#0", u"REGISTRY")), ERROR_RESOURCE_NAME_NOT_FOUND);

    HMODULE bare = LoadLibraryA("C:\\Libs\\ProbeDependency.dll");
    ASSERT_NE(bare, nullptr);
    // This library loads but carries no resource directory, which is told apart from a directory
    // that lacks the type.
    EXPECT_EQ(NotFound(FindResourceW(bare, MAKEINTRESOURCEW(101), u"REGISTRY")),
              ERROR_RESOURCE_DATA_NOT_FOUND);
    // A resource of one module is not another's.
    const HRSRC probeResource = FindResourceW(probe_, MAKEINTRESOURCEW(101), u"REGISTRY");
    // The handle is valid for the probe, so the refusal comes from pairing it with the wrong
    // module.
    EXPECT_EQ(LoadResource(bare, probeResource), nullptr);
    EXPECT_EQ(SizeofResource(bare, probeResource), 0u);
    FreeLibrary(bare);

    // The address of a local variable lies in no loaded module, so it stands in for a bad handle.
    int notAModule = 0;
    EXPECT_EQ(NotFound(FindResourceW(reinterpret_cast<HMODULE>(&notAModule), MAKEINTRESOURCEW(101),
                                     u"REGISTRY")),
              ERROR_MOD_NOT_FOUND);
    // The program itself has no resources.
    EXPECT_EQ(NotFound(FindResourceW(nullptr, MAKEINTRESOURCEW(101), u"REGISTRY")),
              ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(Resources, LoadsStringsOfTheStringTable)
{
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(probe_, 1, buffer, 32), 3);
    EXPECT_EQ(std::u16string(buffer), u"One");
    // String tables hold 16 strings each, so id 17 is in the second table (17 / 16 + 1 = 2) at
    // slot 1. The returned length leaves out the terminator.
    EXPECT_EQ(LoadStringW(probe_, 17, buffer, 32), 9);
    EXPECT_EQ(std::u16string(buffer), u"Seventeen");
    EXPECT_EQ(LoadStringW(probe_, 18, buffer, 32), 5);
    EXPECT_EQ(std::u16string(buffer), u"Grüße");
    // Cut to the buffer, terminated.
    EXPECT_EQ(LoadStringW(probe_, 17, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"Sev");
    // With no buffer size, a pointer to the string in the module.
    const WCHAR* inPlace = nullptr;
    // With a size of 0 the buffer argument is taken as the address of a pointer to fill. The
    // string in the table has no terminator of its own to rely on, so the text is built from the
    // returned length.
    EXPECT_EQ(LoadStringW(probe_, 17, reinterpret_cast<LPWSTR>(&inPlace), 0), 9);
    EXPECT_EQ(std::u16string(inPlace, 9), u"Seventeen");
    // Neither an empty slot of a table nor a table that does not exist.
    for (const UINT missing : {0u, 2u, 16u, 40u}) {
        buffer[0] = u'x';
        // Ids 0 and 2 are empty slots of the first table and 16 is slot 0 of the second. Id 40
        // belongs to a third table (40 / 16 + 1 = 3), which the probe does not have.
        EXPECT_EQ(LoadStringW(probe_, missing, buffer, 32), 0) << missing;
    }
}

TEST_F(Resources, ModuleOfAnAddress)
{
    const FARPROC anchor = GetProcAddress(probe_, "ResourceProbeAnchor");
    ASSERT_NE(anchor, nullptr);
    HMODULE found = nullptr;
    // The name argument is read as an address inside the module, and the module's reference count
    // is left alone, so the handle found must not be freed.
    constexpr DWORD kFromAddress =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    ASSERT_TRUE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(anchor), &found));
    EXPECT_EQ(found, probe_);

    int onTheStack = 0;
    EXPECT_FALSE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&onTheStack), &found));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The handle still held the probe from the call before, so the failed call must have cleared
    // it.
    EXPECT_EQ(found, nullptr);
    // Pinning a module and leaving its count unchanged contradict each other, so the pair is
    // refused even though the address is good.
    EXPECT_FALSE(GetModuleHandleExW(kFromAddress | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                    reinterpret_cast<LPCWSTR>(anchor), &found));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Without UNCHANGED_REFCOUNT the handle carries a reference of its own.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(anchor), &found));
    EXPECT_EQ(found, probe_);
    EXPECT_TRUE(FreeLibrary(found));
    // Freeing gave back only the extra reference; the one taken in SetUp keeps the probe loaded.
    EXPECT_NE(GetProcAddress(probe_, "ResourceProbeAnchor"), nullptr);
}

TEST_F(Resources, FileNameOfAModule)
{
    const std::u16string expected = u"C:\\Libs\\ResourceProbe.dll";
    WCHAR path[64];
    EXPECT_EQ(GetModuleFileNameW(probe_, path, 64), expected.size());
    EXPECT_EQ(std::u16string(path), expected);

    // Clears the last error, so that the code read after the next call must come from that call.
    SetLastError(ERROR_SUCCESS);
    // A path that is cut returns the buffer's size, 8, and not the length copied. The buffer then
    // holds 7 characters and the terminator, "C:\Libs".
    EXPECT_EQ(GetModuleFileNameW(probe_, path, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(path), expected.substr(0, 7));

    // The test program lies outside the prefix: it has no Windows path.
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    int notAModule = 0;
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&notAModule), path, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(WindowsPathOfHostFile, MapsTheDrivesOfThePrefixOnly)
{
    veyra::test::TemporaryPrefix prefix;
    const std::filesystem::path root = prefix.Path();
    struct Case {
        std::filesystem::path host;
        std::optional<std::u16string> windows;
    };
    // A drive is a directory directly under the prefix whose name is "drive_" and a single letter,
    // so "drive_cc" has no Windows path. The drive directory itself maps to its root with the
    // backslash, and ".." is resolved before the path is built. The prefix root, files beside the
    // drives and paths elsewhere give nullopt.
    const Case cases[] = {
        {root / "drive_c" / "Program Files" / "x.dll", u"C:\\Program Files\\x.dll"},
        {root / "drive_d", u"D:\\"},
        {root / "drive_c" / "a" / ".." / "b.txt", u"C:\\b.txt"},
        {root / "drive_c" / "Grüße", u"C:\\Grüße"},
        {root / "drive_cc" / "x", std::nullopt},
        {root / "registry.db", std::nullopt},
        {root, std::nullopt},
        {prefix.Scratch() / "elsewhere", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veyra::platform::WindowsPathOfHostFile(c.host), c.windows) << c.host;
    }
}

}  // namespace
