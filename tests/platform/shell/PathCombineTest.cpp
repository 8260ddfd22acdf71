/*
 * Feeds pairs of directory and file to PathCombineA and checks the joined, canonical path. A table
 * covers the path forms, and separate tests cover the length limit and a null destination. On
 * success the call returns the destination pointer itself; on failure it returns null and leaves
 * an empty string in the buffer, if there is one.
 */
#include "platform/shell/PathFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// Null pointers in dir and file are passed on as they are, since null and empty input are separate
// cases.
struct Combination {
    const char* dir;
    const char* file;
    const char* expected;  // null when the combination fails
};

// The test framework prints a failing case through this operator. Null parts get a text of their
// own because streaming a null char pointer is undefined.
std::ostream& operator<<(std::ostream& out, const Combination& combination)
{
    return out << (combination.dir ? combination.dir : "(null)") << " + "
               << (combination.file ? combination.file : "(null)");
}

class PathCombineTable : public ::testing::TestWithParam<Combination> {};

TEST_P(PathCombineTable, JoinsAndCanonicalises)
{
    const Combination& combination = GetParam();
    char dest[MAX_PATH];
    // Filling the buffer first proves that the result, even an empty one, was written by the call.
    std::memset(dest, 'x', sizeof dest);
    const char* result = PathCombineA(dest, combination.dir, combination.file);
    if (combination.expected == nullptr) {
        EXPECT_EQ(result, nullptr);
        EXPECT_STREQ(dest, "");
    } else {
        EXPECT_EQ(result, dest);
        EXPECT_STREQ(dest, combination.expected);
    }
}

// A file starting with one backslash keeps only the drive or share of the directory, and a full
// path replaces the directory. A null or empty file leaves the directory to be canonicalised
// alone. Dots are resolved from left to right: in A:\name_1\.\name_2\..\name_3 the single dot
// vanishes and the double dot removes name_2, giving A:\name_1\name_3. Extra double dots stop at
// the root, so C:\a with ..\..\..\c gives C:\c.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathCombineTable,
    ::testing::Values(
        Combination{"C:\\Program Files\\Tavrel\\Veyra\\", "FaceDetectDLL.dll",
                    "C:\\Program Files\\Tavrel\\Veyra\\FaceDetectDLL.dll"},
        Combination{"C:\\dir", "file.txt", "C:\\dir\\file.txt"},
        Combination{"C:", "One\\Two\\Three", "C:\\One\\Two\\Three"},
        Combination{"C:\\", "One", "C:\\One"},
        Combination{"C:\\dir\\sub", "\\root.txt", "C:\\root.txt"},
        Combination{"\\\\server\\share\\dir", "\\x", "\\\\server\\share\\x"},
        Combination{"C:\\dir", "D:\\other\\x", "D:\\other\\x"},
        Combination{"C:\\dir", "\\\\server\\share", "\\\\server\\share"},
        Combination{"C:\\a\\b", "..\\c", "C:\\a\\c"},
        Combination{"C:\\a\\b", ".\\c", "C:\\a\\b\\c"},
        Combination{"C:\\a", "..\\..\\..\\c", "C:\\c"},
        Combination{"A:\\name_1\\.\\name_2\\..\\name_3", nullptr, "A:\\name_1\\name_3"},
        Combination{"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", "", "A:\\name_1\\name_2\\name_4"},
        Combination{"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", nullptr,
                    "A:\\name_1\\name_2"},
        Combination{"C:\\..", nullptr, "C:\\"}, Combination{"C:\\dir\\", nullptr, "C:\\dir\\"},
        Combination{nullptr, "C:\\file.txt", "C:\\file.txt"},
        Combination{"", "file.txt", "file.txt"}, Combination{"dir", "file.txt", "dir\\file.txt"},
        Combination{nullptr, nullptr, nullptr}));

// The result needs MAX_PATH bytes or fewer with its terminator.
TEST(PathCombine, LimitIsMaxPathIncludingTheTerminator)
{
    const std::string dir = "C:\\" + std::string(200, 'd');  // 203 characters
    char dest[MAX_PATH];
    // 259 - 203 - 1 = 55 characters, the 1 being the backslash that the join adds. With the
    // terminator the result fills all 260 bytes.
    const std::string fits(259 - dir.size() - 1, 'f');
    ASSERT_EQ(PathCombineA(dest, dir.c_str(), fits.c_str()), dest);
    EXPECT_EQ(std::strlen(dest), 259u);
    EXPECT_EQ(std::string(dest), dir + "\\" + fits);

    // One more character makes 260 without the terminator, which no longer fits.
    const std::string tooLong = fits + "f";
    EXPECT_EQ(PathCombineA(dest, dir.c_str(), tooLong.c_str()), nullptr);
    EXPECT_STREQ(dest, "");
}

TEST(PathCombine, JoinedTextOverTheLimitFailsEvenWhenDotsWouldShortenIt)
{
    // The joined text has 253 + 1 + 7 = 261 characters. Canonicalised it would be just C:\x, but
    // the limit applies before the dots are resolved.
    const std::string dir = "C:\\" + std::string(250, 'd');
    char dest[MAX_PATH];
    EXPECT_EQ(PathCombineA(dest, dir.c_str(), "..\\..\\x"), nullptr);
    EXPECT_STREQ(dest, "");
}

TEST(PathCombine, NullDestinationFails)
{
    // There is no buffer to clear here, so the null return is the only sign of failure.
    EXPECT_EQ(PathCombineA(nullptr, "C:\\", "x"), nullptr);
}

}  // namespace
