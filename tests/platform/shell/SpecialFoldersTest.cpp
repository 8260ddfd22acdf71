/*
 * Asks for special folders by number and checks both the Windows path returned and what happens on
 * the host. The fixture gives each test a fresh prefix, whose drive_c folder stands for drive C. A
 * lookup alone leaves the disk untouched; folders are made only on request.
 */
#include "platform/shell/SpecialFolders.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/shell/PathFunctions.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SpecialFolderTest : public ::testing::Test {
protected:
    veyra::test::TemporaryPrefix prefix_;
    char path_[MAX_PATH] = {};
};

TEST_F(SpecialFolderTest, ProgramFilesAndWindowsAreOnDriveC)
{
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_STREQ(path_, "C:\\Program Files");
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_WINDOWS, FALSE));
    EXPECT_STREQ(path_, "C:\\Windows");
}

TEST_F(SpecialFolderTest, WithoutCreateNothingIsMade)
{
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_PROGRAM_FILES, FALSE));
    // Not even the prefix's own folder may appear from a plain lookup.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path()));
}

TEST_F(SpecialFolderTest, CreateMakesTheHostFolder)
{
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_PROGRAM_FILES, TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(prefix_.Path() / "drive_c" / "Program Files"));
    // Creation can be asked for by the last argument, as above, or by a flag joined to the folder
    // number, as here with FALSE as the last argument.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_WINDOWS | CSIDL_FLAG_CREATE, FALSE));
    EXPECT_STREQ(path_, "C:\\Windows");
    EXPECT_TRUE(std::filesystem::is_directory(prefix_.Path() / "drive_c" / "Windows"));
}

TEST_F(SpecialFolderTest, CreateFailsWhenAFileIsInTheWay)
{
    // A plain file now has the name the folder needs, so creating the folder must fail.
    prefix_.WriteFile("drive_c/Windows", "not a folder");
    // Known text in the buffer shows that a failed call writes nothing to it.
    std::strcpy(path_, "untouched");
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path_, CSIDL_WINDOWS, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_STREQ(path_, "untouched");
}

TEST_F(SpecialFolderTest, OtherFoldersAreNotKept)
{
    constexpr int kAppData = 0x001a;
    constexpr int kSystem = 0x0025;
    constexpr int kProgramFilesX86 = 0x002a;
    // Numbers outside the supported set must fail, not yield a guessed path; 0 is tried as well.
    for (const int csidl : {kAppData, kSystem, kProgramFilesX86, 0}) {
        EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path_, csidl, FALSE)) << csidl;
    }
    // The folder is a supported one, so the missing buffer is what makes this fail.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, nullptr, CSIDL_WINDOWS, FALSE));
}

}  // namespace
