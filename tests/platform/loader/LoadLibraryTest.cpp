/*
 * Checks which names and files the loader accepts and which Win32 error it sets when it refuses.
 * Most tests put files into a temporary prefix under drive_c/Libs, load them by a C:\Libs path,
 * then compare handles or the last error. Equal handles are the proof that two spellings name one
 * library. A failure is judged by a null handle together with the error code, so the last error is
 * reset before each load that must fail.
 */
#include "platform/loader/Loader.h"

#include "platform/com/HResult.h"
#include "tests/platform/loader/LoaderTestPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using veyra::test::LoaderTestPrefix;

class LoadLibraryTest : public ::testing::Test {
protected:
    // Resetting first matters: a code left by an earlier refusal could otherwise pass for the one
    // expected here.
    void ExpectRefused(const char* name, DWORD error)
    {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), error) << name;
    }

    // Bytes come as a vector and go out with their full length, so zero bytes inside a header are
    // kept and an empty vector gives an empty file.
    void WriteLibsFile(const std::string& name, const std::vector<char>& bytes)
    {
        prefix_.WriteFile(std::filesystem::path("drive_c") / "Libs" / name,
                          std::string(bytes.begin(), bytes.end()));
    }

    // GoogleTest builds a new fixture for each test, so a library installed by one test is not
    // there to satisfy a dependency in another.
    LoaderTestPrefix prefix_;
};

TEST_F(LoadLibraryTest, SystemLibraryNamesLoadThePlatform)
{
    const HMODULE kernel = LoadLibraryA("kernel32.dll");
    // Must stop the test: with a null handle, failed loads below would compare equal to it.
    ASSERT_NE(kernel, nullptr);
    for (const char* name :
         {"KERNEL32.DLL", "kernel32", "ole32.dll", "Shell32.dll", "shlwapi.dll", "advapi32.dll",
          "C:\\Windows\\System32\\kernel32.dll", "c:/windows/system32/OLEAUT32.dll",
          "api-ms-win-core-path-l1-1-0.dll"}) {
        EXPECT_EQ(LoadLibraryA(name), kernel) << name;
    }
    // The platform is already in the process, so the handle leads to the running code.
    const auto getLastError = reinterpret_cast<DWORD (*)()>(GetProcAddress(kernel, "GetLastError"));
    ASSERT_NE(getLastError, nullptr);
    // Set through the linked function and read through the looked-up one: 4242 comes back only if
    // both use the same error state.
    SetLastError(4242);
    EXPECT_EQ(getLastError(), 4242u);
}

TEST_F(LoadLibraryTest, OtherBareNamesAreNotSearchedFor)
{
    // An empty name counts as a module not found, whereas a null pointer is an invalid parameter.
    // The .bak name shows that starting with a system library's name is not enough.
    for (const char* name : {"user32.dll", "FaceDetect.dll", "libc.so.6", "kernel32.dll.bak", ""}) {
        ExpectRefused(name, ERROR_MOD_NOT_FOUND);
    }
}

TEST_F(LoadLibraryTest, MissingFilesAndFoldersAreModulesNotFound)
{
    prefix_.Install({PROBE_DEPENDENCY_LIBRARY});
    ExpectRefused("C:\\Libs\\Missing.dll", ERROR_MOD_NOT_FOUND);
    ExpectRefused("C:\\No such folder\\Missing.dll", ERROR_MOD_NOT_FOUND);
    ExpectRefused("D:\\Missing.dll", ERROR_MOD_NOT_FOUND);
    // The library does exist as C:\Libs\ProbeDependency.dll, but this relative path does not lead
    // to it.
    ExpectRefused("Libs\\ProbeDependency.dll", ERROR_MOD_NOT_FOUND);
}

TEST_F(LoadLibraryTest, FilesThatAreNoLibraryForThisMachineAreBadFormat)
{
    std::vector<char> elf64Executable(64, '\0');
    // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
    // The last three bytes say 64-bit, little-endian and ELF version 1.
    std::copy_n(
        "\x7f"
        "ELF\x02\x01\x01",
        7, elf64Executable.begin());
    // The type is a 16-bit field at offset 16; being little-endian, its low byte is enough for
    // small values.
    elf64Executable[16] = 2;  // ET_EXEC
    std::vector<char> elf32Library = elf64Executable;
    elf32Library[4] = 1;   // ELFCLASS32
    // A shared library type, so that being an executable cannot be the reason for refusing this
    // one.
    elf32Library[16] = 3;  // ET_DYN
    const std::vector<char> text = {'M', 'Z', 'n', 'o', 't', ' ', 'E', 'L', 'F'};
    // 20 of the 64 header bytes: the identification, type and machine fields are there, the rest
    // is cut off.
    const std::vector<char> shortHeader(elf64Executable.begin(), elf64Executable.begin() + 20);

    WriteLibsFile("Text.dll", text);
    WriteLibsFile("Empty.dll", {});
    WriteLibsFile("Executable.dll", elf64Executable);
    WriteLibsFile("Elf32.dll", elf32Library);
    WriteLibsFile("Short.dll", shortHeader);
    for (const char* name :
         {"C:\\Libs\\Text.dll", "C:\\Libs\\Empty.dll", "C:\\Libs\\Executable.dll",
          "C:\\Libs\\Elf32.dll", "C:\\Libs\\Short.dll"}) {
        ExpectRefused(name, ERROR_BAD_EXE_FORMAT);
    }
}

TEST_F(LoadLibraryTest, BadNamesAndFoldersAreRefused)
{
    // Also makes the Libs folder exist, which the last case below needs.
    prefix_.Install({PROBE_DEPENDENCY_LIBRARY});
    ExpectRefused(nullptr, ERROR_INVALID_PARAMETER);
    ExpectRefused("C:\\Libs\\Bad|Name.dll", ERROR_INVALID_NAME);
    ExpectRefused("C:\\Libs", ERROR_MOD_NOT_FOUND);   // looks for Libs.dll
    ExpectRefused("C:\\Libs.", ERROR_ACCESS_DENIED);  // the folder itself
}

TEST_F(LoadLibraryTest, LibraryLoadsWithItsDependencyBesideIt)
{
    prefix_.Install({PROBE_LIBRARY, PROBE_DEPENDENCY_LIBRARY});
    const HMODULE probe = LoadLibraryA("C:\\Libs\\Probe.dll");
    ASSERT_NE(probe, nullptr);
    const auto probeValue = reinterpret_cast<int (*)()>(GetProcAddress(probe, "probeValue"));
    ASSERT_NE(probeValue, nullptr);
    EXPECT_EQ(probeValue(), 42);
}

TEST_F(LoadLibraryTest, LibraryWithoutItsDependencyIsModuleNotFound)
{
    prefix_.Install({PROBE_LIBRARY});
    // Probe.dll itself is present; a missing dependency gives the same error as a missing file.
    ExpectRefused("C:\\Libs\\Probe.dll", ERROR_MOD_NOT_FOUND);
}

TEST_F(LoadLibraryTest, LibraryImportingAnUnknownFunctionIsProcedureNotFound)
{
    prefix_.Install({PROBE_UNRESOLVED_LIBRARY});
    ExpectRefused("C:\\Libs\\ProbeUnresolved.dll", ERROR_PROC_NOT_FOUND);
}

TEST_F(LoadLibraryTest, DefaultExtensionIsDll)
{
    prefix_.Install({PROBE_DEPENDENCY_LIBRARY});
    const HMODULE library = LoadLibraryA("C:\\Libs\\ProbeDependency.dll");
    ASSERT_NE(library, nullptr);
    // The first handle is never freed, so the library stays loaded and each spelling must come
    // back to it.
    EXPECT_EQ(LoadLibraryA("C:\\Libs\\ProbeDependency"), library);
    EXPECT_EQ(LoadLibraryA("c:/libs/../Libs/ProbeDependency.dll"), library);
    // A trailing dot asks for the bare name, which is not there.
    ExpectRefused("C:\\Libs\\ProbeDependency.", ERROR_MOD_NOT_FOUND);
}

TEST_F(LoadLibraryTest, WideNamesLoadTheSameLibrary)
{
    prefix_.Install({PROBE_DEPENDENCY_LIBRARY});
    const HMODULE library = LoadLibraryW(u"C:\\Libs\\ProbeDependency.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(LoadLibraryA("C:\\Libs\\ProbeDependency.dll"), library);
    EXPECT_EQ(LoadLibraryW(u"KERNEL32.DLL"), LoadLibraryA("kernel32.dll"));

    // 0xD800 is a high surrogate that needs a low one after it; followed by a dot, it is not valid
    // UTF-16.
    const char16_t unpaired[] = {u'C', u':', u'\\', 0xD800, u'.', u'd', u'l', u'l', 0};
    // Done by hand because ExpectRefused takes narrow names only.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(unpaired), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
