/*
 * Exercises the version-information calls on a probe DLL that the fixture installs into a test
 * prefix. The usual path asks for the size, fetches a block of that size and then queries values
 * out of it by path. Query results point into the block, so the block has to stay alive while they
 * are read. Other tests cut the block or the module short, or name files that hold no version
 * information, and check which answers and error codes remain.
 */
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/resources/VersionInfo.h"
#include "tests/platform/loader/LoaderTestPrefix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr const char16_t* kProbe = u"C:\\Libs\\ResourceProbe.dll";

class VersionInfo : public ::testing::Test {
protected:
    void SetUp() override { prefix_.Install({RESOURCE_PROBE_LIBRARY, PROBE_DEPENDENCY_LIBRARY}); }

    std::vector<BYTE> Block(const char16_t* file)
    {
        // Starts nonzero, so that the check below proves that the call itself wrote the zero.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeW(file, &handle);
        EXPECT_EQ(handle, 0u);
        std::vector<BYTE> block(size);
        // A zero size gives an empty vector, without a fetch that could only fail.
        if (size != 0) {
            EXPECT_TRUE(GetFileVersionInfoW(file, 0, size, block.data()));
        }
        return block;
    }

    // A failed query becomes nullopt, which keeps a missing string apart from one that is present
    // but empty.
    static std::optional<std::u16string> Text(const std::vector<BYTE>& block, const char16_t* path)
    {
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), path, &value, &length)) {
            return std::nullopt;
        }
        // The length counts the terminator.
        EXPECT_GE(length, 1u);
        // The text "Empty" has a length of 1, its terminator, and so comes back as zero
        // characters.
        return std::u16string(static_cast<const char16_t*>(value), length - 1);
    }

    // The size the look-up reports for a file without version information.
    static DWORD Missing(const char16_t* file)
    {
        // Cleared first, so that an error left by an earlier call cannot be taken for this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileVersionInfoSizeW(file, nullptr), 0u);
        return GetLastError();
    }

    veyra::test::LoaderTestPrefix prefix_;
};

TEST_F(VersionInfo, FixedPartOfTheBlock)
{
    const std::vector<BYTE> block = Block(kProbe);
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    // Copied out, since a pointer into a byte buffer promises no alignment for the structure.
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed.dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(fixed.dwFileType, VFT_DLL);
}

TEST_F(VersionInfo, StringsAndTranslation)
{
    const std::vector<BYTE> block = Block(kProbe);
    EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904B0\\FileDescription"), u"Resource probe");
    // The same path in lower case finds the same string: names are compared without regard to
    // case.
    EXPECT_EQ(Text(block, u"\\stringfileinfo\\040904b0\\filedescription"), u"Resource probe");
    EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904B0\\Quoted"), u"say \"hi\"");
    EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904B0\\Empty"), u"");
    EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904B0\\CompanyName"), std::nullopt);
    // Another language's table is not replaced by the one that exists.
    EXPECT_EQ(Text(block, u"\\StringFileInfo\\040704B0\\FileDescription"), std::nullopt);

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    // Language and code page, two bytes each. They match the table name 040904B0, as 1200 is
    // 0x04B0.
    WORD pair[2];
    std::memcpy(pair, value, sizeof pair);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 1200);
}

TEST_F(VersionInfo, ACutBlockAnswersOnlyFromWhatItHolds)
{
    const DWORD size = GetFileVersionInfoSizeW(kProbe, nullptr);
    ASSERT_GT(size, 120u);
    // Poisoned beyond the cut, so that a query reaching past it would show.
    std::vector<BYTE> buffer(size, 0xEE);
    ASSERT_TRUE(GetFileVersionInfoW(kProbe, 0, 120, buffer.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    // The fixed part lies within the first 120 bytes and still answers; the strings and the
    // translation do not.
    EXPECT_TRUE(VerQueryValueW(buffer.data(), u"\\", &value, &length));
    EXPECT_FALSE(VerQueryValueW(buffer.data(), u"\\StringFileInfo\\040904B0\\FileDescription",
                                &value, &length));
    EXPECT_FALSE(VerQueryValueW(buffer.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

TEST_F(VersionInfo, FilesWithoutOne)
{
    prefix_.WriteFile("drive_c/Libs/notes.txt", "not a module");

    struct Case {
        const char16_t* file;
        DWORD error;
    };
    for (const Case c : {
             Case{u"C:\\Libs\\ProbeDependency.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
             Case{u"C:\\Libs\\notes.txt", ERROR_BAD_EXE_FORMAT},
             Case{u"C:\\Libs\\Missing.dll", ERROR_FILE_NOT_FOUND},
             Case{u"C:\\Missing\\Missing.dll", ERROR_PATH_NOT_FOUND},
             Case{u"C:\\Libs", ERROR_ACCESS_DENIED},
         }) {
        // The path's length tells the cases apart in a failure message: 7 is the folder, 27 is
        // ProbeDependency.dll.
        EXPECT_EQ(Missing(c.file), c.error) << std::u16string(c.file).size();
    }
}

TEST_F(VersionInfo, ModulesCutShortAnswerWhatTheyStillHold)
{
    const std::filesystem::path folder = prefix_.Path() / "drive_c" / "Libs";
    const DWORD whole = GetFileVersionInfoSizeW(kProbe, nullptr);
    ASSERT_GT(whole, 0u);
    for (std::uintmax_t size = 0; size < 4096; size += 7) {
        // A fresh copy each round, because resizing the previous, shorter cut upwards would fill
        // it with zeros instead of the module's bytes.
        std::filesystem::copy_file(folder / "ResourceProbe.dll", folder / "Cut.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(folder / "Cut.dll", size);
        const DWORD found = GetFileVersionInfoSizeW(u"C:\\Libs\\Cut.dll", nullptr);
        // A cut may lose the information altogether, but must not change the size reported for it.
        EXPECT_TRUE(found == 0 || found == whole) << size;
        // Less than a DOS header, which takes 64 bytes, cannot pass for a module.
        if (size < 64) {
            EXPECT_EQ(found, 0u);
            EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
        }
    }
}

}  // namespace
