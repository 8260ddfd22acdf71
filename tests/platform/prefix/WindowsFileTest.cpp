/*
 * Checks the stdio streams that OpenWindowsFile opens on Windows paths and the folders that
 * CreateWindowsFolders makes. The fixture writes through a stream and reads the host file back, or
 * the reverse, so that line-end translation shows on one side only. A table lists the opens that
 * must fail, with their last errors.
 */
#include "platform/prefix/WindowsFile.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using veyra::platform::CreateWindowsFolders;
using veyra::platform::OpenWindowsFile;
using veyra::platform::UniqueFile;

class WindowsFileTest : public ::testing::Test {
protected:
    // Goes around the stream under test and returns the raw bytes, carriage returns included.
    std::string HostContent(const std::string& below) const
    {
        std::ifstream file(prefix_.Path() / below, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Writes text through a stream opened with mode and returns what the file holds.
    std::string WrittenThrough(const char* mode, const std::string& text)
    {
        // The placeholder is there for its folder: opening a file for writing does not create
        // missing parents.
        prefix_.WriteFile("drive_c/out/.keep", "");
        UniqueFile file(OpenWindowsFile("C:\\out\\file.txt", mode));
        EXPECT_NE(file, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so a failed open is
        // reported above and skipped here.
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file.get());
        }
        // Closing flushes the buffered text; read any earlier, the host file could still be empty.
        file.reset();
        return HostContent("drive_c/out/file.txt");
    }

    // Reads the file holding content through a stream opened with mode.
    std::string ReadThrough(const char* mode, const std::string& content)
    {
        prefix_.WriteFile("drive_c/in.txt", content);
        UniqueFile file(OpenWindowsFile("C:\\in.txt", mode));
        EXPECT_NE(file, nullptr);
        std::string text;
        // The value stays an int so that the byte 0xff, read as 255, differs from EOF. A null file
        // gives EOF at once and leaves the text empty.
        for (int c = file ? std::fgetc(file.get()) : EOF; c != EOF; c = std::fgetc(file.get())) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(WindowsFileTest, BinaryModeKeepsEveryByte)
{
    // The length is given because the literal contains a nul, which would otherwise end the string
    // after six bytes.
    const std::string bytes("a\nb\r\nc\0\x1a\xff", 9);
    EXPECT_EQ(WrittenThrough("wb", bytes), bytes);
    EXPECT_EQ(ReadThrough("rb", bytes), bytes);
}

TEST_F(WindowsFileTest, TextModeWritesLineFeedsAsCrLf)
{
    EXPECT_EQ(WrittenThrough("w", "{\n\t\"a\" : 1\n}"), "{\r\n\t\"a\" : 1\r\n}");
    EXPECT_EQ(WrittenThrough("wt", "x\n\n"), "x\r\n\r\n");
}

TEST_F(WindowsFileTest, TextModeReadsCrLfAsLineFeedAndKeepsLoneCarriageReturns)
{
    // Only a carriage return directly before a line feed is dropped: \r\r\n becomes \r\n, and the
    // one at the end of the file stays.
    EXPECT_EQ(ReadThrough("r", "a\r\nb\rc\r\r\nd\r"), "a\nb\rc\r\nd\r");
    EXPECT_EQ(ReadThrough("rt", "\r\n\r\n"), "\n\n");
}

TEST_F(WindowsFileTest, AppendModeAddsToTheEnd)
{
    prefix_.WriteFile("drive_c/log.txt", "first\r\n");
    UniqueFile file(OpenWindowsFile("C:\\log.txt", "a"));
    ASSERT_NE(file, nullptr);
    std::fputs("second\n", file.get());
    file.reset();
    // The line already in the file keeps its single carriage return; only the appended text is
    // translated.
    EXPECT_EQ(HostContent("drive_c/log.txt"), "first\r\nsecond\r\n");
}

TEST_F(WindowsFileTest, BinaryStreamSeeksLikeAnyFile)
{
    prefix_.WriteFile("drive_c/settings.dat", std::string(112, 's'));
    UniqueFile file(OpenWindowsFile("C:\\settings.dat", "rb"));
    ASSERT_NE(file, nullptr);
    // Seeking to the end and asking for the position is a common way to learn a file's size, so
    // 112 bytes must give 112.
    ASSERT_EQ(std::fseek(file.get(), 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(file.get()), 112);
}

struct OpenFailure {
    const char* path;
    const char* mode;
    DWORD error;
};

// The parameter comes from WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class WindowsFileOpenFailure : public WindowsFileTest,
                               public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(WindowsFileOpenFailure, SetsTheWindowsCode)
{
    prefix_.WriteFile("drive_c/dir/exists.txt", "x");
    // Set after the file is written and just before the open, so that the code checked is the one
    // the open left.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenWindowsFile(GetParam().path, GetParam().mode), nullptr);
    EXPECT_EQ(GetLastError(), GetParam().error);
}

// The x flag refuses an existing file but is valid only for writing. Update modes, unknown letters
// and an empty mode are invalid parameters even though the file exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsFileOpenFailure,
    ::testing::Values(OpenFailure{"C:\\dir\\missing.txt", "rb", ERROR_FILE_NOT_FOUND},
                      OpenFailure{"C:\\nodir\\new.txt", "wb", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"C:\\dir", "rb", ERROR_ACCESS_DENIED},
                      OpenFailure{"C:\\dir\\exists.txt", "wbx", ERROR_FILE_EXISTS},
                      OpenFailure{"C:\\..\\x.txt", "wb", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"C:\\dir\\a?.txt", "wb", ERROR_INVALID_NAME},
                      OpenFailure{"C:\\dir\\exists.txt", "r+", ERROR_INVALID_PARAMETER},
                      OpenFailure{"C:\\dir\\exists.txt", "rx", ERROR_INVALID_PARAMETER},
                      OpenFailure{"C:\\dir\\exists.txt", "q", ERROR_INVALID_PARAMETER},
                      OpenFailure{"C:\\dir\\exists.txt", "", ERROR_INVALID_PARAMETER}));

TEST_F(WindowsFileTest, WidePathOpensTheSameFile)
{
    // The host name is the UTF-8 form of the wide one. The e is written \x65 because a plain e
    // would be read as another digit of the escape before it.
    prefix_.WriteFile("drive_c/Donn\xC3\xA9\x65s/a.bin", "data");
    UniqueFile file(OpenWindowsFile(std::u16string_view(u"C:\\Donn\u00e9es\\a.bin"), "rb"));
    ASSERT_NE(file, nullptr);
    // The fifth byte stays zero and ends the text for the comparison.
    char read[5] = {};
    EXPECT_EQ(std::fread(read, 1, 4, file.get()), 4u);
    EXPECT_STREQ(read, "data");
}

TEST_F(WindowsFileTest, CreatesEveryMissingFolderDriveIncluded)
{
    // Not even the prefix folder exists yet, so this call makes the whole chain. The second call
    // finds it all in place and still succeeds.
    EXPECT_EQ(CreateWindowsFolders("C:\\Windows\\Temp\\Veyra"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(prefix_.Path() / "drive_c/Windows/Temp/Veyra"));
    EXPECT_EQ(CreateWindowsFolders(std::u16string_view(u"C:\\Windows\\Temp\\Veyra")),
              ERROR_SUCCESS);
}

TEST_F(WindowsFileTest, FolderCreationReportsFilesInTheWay)
{
    prefix_.WriteFile("drive_c/file", "x");
    // A file at the last name already exists; a file in the middle of the path makes the rest
    // unreachable, which is a different code.
    EXPECT_EQ(CreateWindowsFolders("C:\\file"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowsFolders("C:\\file\\below"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateWindowsFolders("C:\\..\\outside"), ERROR_PATH_NOT_FOUND);
    // Climbing above the drive would land beside drive_c, so that place must stay empty.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path() / "outside"));
}

}  // namespace
