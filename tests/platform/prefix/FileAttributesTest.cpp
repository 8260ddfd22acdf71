/*
 * Checks the attributes and last errors that GetFileAttributesA and GetFileAttributesW report for
 * Windows paths mapped into a temporary prefix. A table of paths runs through both forms, which
 * must agree; separate tests cover missing parents, write permission bits and null paths. Each
 * test has a prefix of its own, so no file carries over.
 */
#include "platform/prefix/FileAttributes.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

struct Status {
    std::string path;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES when the query fails
    DWORD error;       // the last error then
};

// GoogleTest prints a failing parameter with this, so it must stay in the namespace of Status. The
// path alone identifies the row.
std::ostream& operator<<(std::ostream& out, const Status& status)
{
    return out << '"' << status.path << '"';
}

// drive_c holds Program Files\Tavrel\Veyra\Veyra.dll; there is no drive_d.
class FileStatusQuery : public ::testing::TestWithParam<Status> {
protected:
    void SetUp() override
    {
        prefix_.WriteFile("drive_c/Program Files/Tavrel/Veyra/Veyra.dll", "ELF");
    }
    veyra::test::TemporaryPrefix prefix_;
};

TEST_P(FileStatusQuery, ReportsWindowsCodes)
{
    const Status& status = GetParam();
    // Clearing the code first means a failing query has to set it itself.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesA(status.path.c_str()), status.attributes);
    // A success row's error is never compared; its 0 is only a filler.
    if (status.attributes == INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(GetLastError(), status.error);
    }
}

TEST_P(FileStatusQuery, WidePathReportsTheSame)
{
    const Status& status = GetParam();
    // Each char is widened on its own, which is right for ASCII only. A row with other characters
    // would need a real conversion from its encoding.
    const std::u16string wide(status.path.begin(), status.path.end());
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesW(wide.c_str()), status.attributes);
    if (status.attributes == INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(GetLastError(), status.error);
    }
}

constexpr DWORD kFails = INVALID_FILE_ATTRIBUTES;

// A missing last name in an existing folder is ERROR_FILE_NOT_FOUND. A missing folder, a file used
// as a folder, an absent drive or a climb above the root is ERROR_PATH_NOT_FOUND. Wildcards and
// characters such as | make the name itself invalid.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileStatusQuery,
    ::testing::Values(
        Status{"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll", FILE_ATTRIBUTE_NORMAL, 0},
        Status{"c:/program files/../Program Files/Tavrel/Veyra/Veyra.dll", FILE_ATTRIBUTE_NORMAL,
               0},
        Status{"C:\\Program Files\\Tavrel\\Veyra", FILE_ATTRIBUTE_DIRECTORY, 0},
        Status{"C:\\Program Files\\Tavrel\\Veyra\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        Status{"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        Status{"C:\\Program Files\\Tavrel\\Veyra\\FaceDetectDLL.dll", kFails, ERROR_FILE_NOT_FOUND},
        Status{"C:\\Program Files\\Tavrel\\Missing\\FaceDetectDLL.dll", kFails,
               ERROR_PATH_NOT_FOUND},
        Status{"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll\\inside", kFails, ERROR_PATH_NOT_FOUND},
        Status{"D:\\", kFails, ERROR_PATH_NOT_FOUND},
        Status{"D:\\settings.dat", kFails, ERROR_PATH_NOT_FOUND},
        Status{"C:\\..\\escape", kFails, ERROR_PATH_NOT_FOUND},
        Status{"\\\\server\\share\\settings.dat", kFails, ERROR_BAD_NETPATH},
        Status{"C:\\Program Files\\Tavrel\\Veyra\\*.dll", kFails, ERROR_INVALID_NAME},
        Status{"C:\\Program Files\\Tavrel\\Veyra\\a|b", kFails, ERROR_INVALID_NAME}));

TEST(FileStatus, MissingParentIsPathNotFoundAndMissingFileIsFileNotFound)
{
    veyra::test::TemporaryPrefix prefix;
    prefix.WriteFile("drive_c/dir/file.txt", "x");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesA("C:\\dir\\other.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA("C:\\other\\file.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The mark is the file's own, so the superuser, who may write any file, sees
// it as everyone else does.
TEST(FileStatus, FileNoOneMayWriteIsReadOnly)
{
    veyra::test::TemporaryPrefix prefix;
    // Read-only means that none of the three write bits is set. 0464 lets the group write and is
    // normal; 0222 is normal although nobody may read it.
    const struct {
        mode_t mode;
        DWORD attributes;
    } files[] = {
        {0444, FILE_ATTRIBUTE_READONLY}, {0400, FILE_ATTRIBUTE_READONLY},
        {0000, FILE_ATTRIBUTE_READONLY}, {0644, FILE_ATTRIBUTE_NORMAL},
        {0464, FILE_ATTRIBUTE_NORMAL},   {0222, FILE_ATTRIBUTE_NORMAL},
    };
    for (const auto& file : files) {
        prefix.WriteFile("drive_c/file.txt", "x");
        ASSERT_EQ(chmod((prefix.Path() / "drive_c/file.txt").c_str(), file.mode), 0);
        // The mode is printed in octal, as the table writes it.
        EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), file.attributes) << std::oct << file.mode;
        // The next round writes the same file again, which an ordinary user could not do while it
        // is still read-only.
        ASSERT_EQ(chmod((prefix.Path() / "drive_c/file.txt").c_str(), 0644), 0);
    }
}

TEST(FileStatus, NullPathIsAnInvalidParameter)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
