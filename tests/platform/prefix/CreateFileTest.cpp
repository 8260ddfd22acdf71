/*
 * Checks CreateFileW and CloseHandle on a temporary prefix: what each disposition does to a file,
 * and which last error every outcome leaves. The first test carries one file through creation,
 * reopening and truncation, so its steps depend on their order; the second runs a table of
 * failures.
 */
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/CreateFile.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class CreateFileTest : public ::testing::Test {
protected:
    // The folder has to exist beforehand, because creating a file does not create its parents, as
    // the C:\nowhere row shows.
    void SetUp() override { std::filesystem::create_directories(prefix_.Path() / "drive_c" / "d"); }

    HANDLE Open(const char16_t* path, DWORD access, DWORD disposition)
    {
        return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Reads the host file directly, so it also proves where the path was mapped. A missing file
    // reads as empty too.
    std::string Content() const
    {
        std::ifstream in(prefix_.Path() / "drive_c" / "d" / "f.bin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(CreateFileTest, DispositionsCreateOpenAndTruncateAsThePlatformDoes)
{
    const char16_t* path = u"C:\\d\\f.bin";
    // A stale code beforehand shows that a successful CREATE_NEW sets the last error to
    // ERROR_SUCCESS.
    SetLastError(1);
    HANDLE file = Open(path, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_EQ(::write(veyra::platform::DescriptorOfHandle(file), "abc", 3), 3);
    EXPECT_EQ(CloseHandle(file), TRUE);
    EXPECT_EQ(CloseHandle(file), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    EXPECT_EQ(Open(path, GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    file = Open(path, GENERIC_READ, OPEN_ALWAYS);
    // ERROR_ALREADY_EXISTS accompanies a success here, so only the handle tells whether the open
    // failed.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    EXPECT_EQ(Content(), "abc");

    file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The code is the same as for OPEN_ALWAYS, but this disposition empties the file.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    EXPECT_EQ(Content(), "");
}

TEST_F(CreateFileTest, FailuresGiveTheCodesOfThePlatform)
{
    const struct {
        const char16_t* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {u"C:\\d\\missing.bin", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"C:\\nowhere\\f.bin", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"C:\\d", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\d\\bad|name", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"C:\\d\\f.bin", 0, CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {u"C:\\d\\f.bin", GENERIC_WRITE, 9, ERROR_INVALID_PARAMETER},
        {nullptr, GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Neighbouring rows expect the same code, so without this reset a call that sets none
        // could pass on its predecessor's.
        SetLastError(0);
        EXPECT_EQ(Open(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.error;
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(CloseHandle(nullptr), FALSE);
    // The pseudo handle of the current process closes successfully, while a null handle is
    // refused.
    EXPECT_EQ(CloseHandle(GetCurrentProcess()), TRUE);
}

}  // namespace
