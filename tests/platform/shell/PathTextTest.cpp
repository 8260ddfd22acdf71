/*
 * Checks three ways of taking a path apart: finding the file name, cutting the extension and
 * splitting into four parts. Each has a table of paths with expected results, followed by tests
 * for null, short or inconsistent arguments. The first returns a pointer into its input, the
 * second edits the caller's buffer, and the third copies into separate buffers, so the checks
 * differ in what they compare.
 */
#include "platform/shell/PathFunctions.h"
#include "platform/shell/SplitPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

struct FileNameCase {
    std::u16string path;
    std::u16string name;
};

class FindFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FindFileName, PointsIntoThePath)
{
    const FileNameCase& item = GetParam();
    const WCHAR* name = PathFindFileNameW(item.path.c_str());
    // The result must point into the path that was passed. The end itself is allowed, because the
    // name of an empty path is its terminator. These checks come first so that a stray pointer is
    // not read as a string.
    ASSERT_GE(name, item.path.c_str());
    ASSERT_LE(name, item.path.c_str() + item.path.size());
    EXPECT_EQ(std::u16string(name), item.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindFileName,
                         ::testing::Values(FileNameCase{u"C:\\path\\file.exe", u"file.exe"},
                                           FileNameCase{u"C:\\path\\dir\\", u"dir\\"},
                                           FileNameCase{u"C:/path/file", u"file"},
                                           FileNameCase{u"C:file.txt", u"file.txt"},
                                           FileNameCase{u"file.txt", u"file.txt"},
                                           FileNameCase{u"C:\\", u"C:\\"}, FileNameCase{u"", u""}));

TEST(FindFileName, NullGivesNull)
{
    EXPECT_EQ(PathFindFileNameW(nullptr), nullptr);
}

// The text expected after the call matters on S_FALSE too, where it must equal the input.
struct ExtensionCase {
    std::u16string path;
    HRESULT result;
    std::u16string after;
};

class RemoveExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(RemoveExtension, CutsTheLastExtensionOnly)
{
    const ExtensionCase& item = GetParam();
    // copy() writes no terminator; the zeroed buffer supplies it.
    WCHAR buffer[MAX_PATH] = {};
    item.path.copy(buffer, item.path.size());
    EXPECT_EQ(PathCchRemoveExtension(buffer, MAX_PATH), item.result);
    EXPECT_EQ(std::u16string(buffer), item.after);
}

// S_FALSE means there was nothing to cut. Only the last dot of the last component counts, so
// archive.tar.gz loses .gz, while the dot in dir.d is left alone. A lone dot at the end is an
// extension too and is removed.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveExtension,
                         ::testing::Values(ExtensionCase{u"companion.exe", S_OK, u"companion"},
                                           ExtensionCase{u"archive.tar.gz", S_OK, u"archive.tar"},
                                           ExtensionCase{u"C:\\dir.d\\noext", S_FALSE,
                                                         u"C:\\dir.d\\noext"},
                                           ExtensionCase{u"C:\\dir\\file.", S_OK, u"C:\\dir\\file"},
                                           ExtensionCase{u"noext", S_FALSE, u"noext"},
                                           ExtensionCase{u"", S_FALSE, u""}));

TEST(RemoveExtension, RefusesBadBuffers)
{
    // Four units with no terminator, so the end of the text cannot be found within the given
    // count. The buffer must stay as it was, and it is compared with an explicit length for the
    // same reason.
    WCHAR unterminated[4] = {u'a', u'.', u'b', u'c'};
    EXPECT_EQ(PathCchRemoveExtension(unterminated, 4), E_INVALIDARG);
    EXPECT_EQ(std::u16string(unterminated, 4), u"a.bc");
    WCHAR path[] = u"a.b";
    EXPECT_EQ(PathCchRemoveExtension(nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(PathCchRemoveExtension(path, 0), E_INVALIDARG);
    // The text itself is valid, so this is refused for the count alone, which is one above the
    // limit.
    EXPECT_EQ(PathCchRemoveExtension(path, PATHCCH_MAX_CCH + 1), E_INVALIDARG);
}

// The four parts put together in order give the path again: the drive keeps its colon, the
// directory its last separator and the extension its dot.
struct SplitCase {
    std::u16string path;
    std::u16string drive, dir, name, ext;
};

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesTheFourParts)
{
    const SplitCase& item = GetParam();
    WCHAR drive[8], dir[MAX_PATH], name[256], ext[64];
    ASSERT_EQ(_wsplitpath_s(item.path.c_str(), drive, 8, dir, MAX_PATH, name, 256, ext, 64), 0);
    EXPECT_EQ(std::u16string(drive), item.drive);
    EXPECT_EQ(std::u16string(dir), item.dir);
    EXPECT_EQ(std::u16string(name), item.name);
    EXPECT_EQ(std::u16string(ext), item.ext);
}

// The name ends at the last dot after the last separator, so libc.so.6 splits into libc.so and .6.
// A path ending in a separator has neither name nor extension, even if its folder contains a dot.
INSTANTIATE_TEST_SUITE_P(Cases, SplitPath,
                         ::testing::Values(SplitCase{u"C:\\Windows\\System32\\ntdll.dll", u"C:",
                                                     u"\\Windows\\System32\\", u"ntdll", u".dll"},
                                           SplitCase{u"/usr/lib/libc.so.6", u"", u"/usr/lib/",
                                                     u"libc.so", u".6"},
                                           SplitCase{u"NTDLL", u"", u"", u"NTDLL", u""},
                                           SplitCase{u"D:name.ext", u"D:", u"", u"name", u".ext"},
                                           SplitCase{u"C:\\dir.x\\", u"C:", u"\\dir.x\\", u"", u""},
                                           SplitCase{u"", u"", u"", u"", u""}));

TEST(SplitPath, SkipsPartsWithoutBuffers)
{
    WCHAR name[256];
    // A null buffer with size 0 means the part is not wanted, and this is not an error.
    ASSERT_EQ(
        _wsplitpath_s(u"C:\\Windows\\ntdll.dll", nullptr, 0, nullptr, 0, name, 256, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(name), u"ntdll");
}

TEST(SplitPath, PartThatDoesNotFitClearsEveryBuffer)
{
    // The first letters show that each buffer is really cleared. Drive, directory and extension
    // fit exactly with their terminators (3, 4 and 5 units). The name is passed as 5 units
    // although ntdll needs 6, so this one part fails the whole call.
    WCHAR drive[3] = u"x", dir[4] = u"x", name[6] = u"x", ext[5] = u"x";
    EXPECT_EQ(_wsplitpath_s(u"C:\\d\\ntdll.dll", drive, 3, dir, 4, name, 5, ext, 5), ERANGE);
    EXPECT_EQ(drive[0], u'\0');
    EXPECT_EQ(dir[0], u'\0');
    EXPECT_EQ(name[0], u'\0');
    EXPECT_EQ(ext[0], u'\0');
}

TEST(SplitPath, RefusesBadArguments)
{
    WCHAR name[256] = u"x";
    // Even with no path to split, the buffer that was given is cleared.
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, nullptr, 0, name, 256, nullptr, 0), EINVAL);
    EXPECT_EQ(name[0], u'\0');
    // A buffer and its size must agree: a null pointer with a size, or a pointer with size 0, is
    // refused.
    EXPECT_EQ(_wsplitpath_s(u"a.b", nullptr, 4, nullptr, 0, name, 256, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"a.b", nullptr, 0, nullptr, 0, name, 0, nullptr, 0), EINVAL);
    // A component of 260 characters is refused as invalid input. It would not fit the name buffer
    // either, but the result is EINVAL and not ERANGE.
    const std::u16string tooLong(MAX_PATH, u'a');
    EXPECT_EQ(_wsplitpath_s(tooLong.c_str(), nullptr, 0, nullptr, 0, name, 256, nullptr, 0),
              EINVAL);
}

}  // namespace
