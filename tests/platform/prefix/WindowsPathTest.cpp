/*
 * Checks MapWindowsPath, which turns a Windows path into a host path below a prefix folder, or
 * into a Windows error code when it refuses the path. A TemporaryPrefix is set up before the
 * mapping is called, and expected paths are built from its Path(). One table of paths drives two
 * parameterized tests: the first compares each row with its expected result, the second compares
 * the UTF-16 overload with the narrow one. The single tests after the table need files on disk,
 * other text encodings or very long names.
 */
#include "platform/prefix/WindowsPath.h"

#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

using veyra::platform::HostPath;
using veyra::platform::MapWindowsPath;

struct Mapping {
    std::string windows;
    std::string host;  // below the prefix; empty when refused
    // Also decides what is checked: the host path is compared only when this is ERROR_SUCCESS.
    DWORD error;
};

// GoogleTest prints a parameter through this operator, so a failing row is shown by its Windows
// path and not as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Mapping& mapping)
{
    return out << '"' << mapping.windows << '"';
}

class WindowsPathMapping : public ::testing::TestWithParam<Mapping> {
protected:
    // GoogleTest builds a new fixture object for each row and each test, so no row sees a prefix
    // that another one used.
    veyra::test::TemporaryPrefix prefix_;
};

TEST_P(WindowsPathMapping, MapsIntoThePrefixOrRefuses)
{
    const Mapping& mapping = GetParam();
    const HostPath mapped = MapWindowsPath(mapping.windows);
    EXPECT_EQ(mapped.error, mapping.error);
    if (mapping.error == ERROR_SUCCESS) {
        EXPECT_EQ(mapped.path, prefix_.Path() / mapping.host);
    }
}

TEST_P(WindowsPathMapping, WidePathMapsTheSame)
{
    const Mapping& mapping = GetParam();
    std::u16string wide;
    for (const char c : mapping.windows) {
        // The cast below is a correct conversion only for ASCII, where a byte and a UTF-16 unit
        // have the same value. A byte such as 0xC3 is part of a longer UTF-8 sequence and would
        // become a wrong character, so such a row stops the test here.
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the table's wide rows are ASCII";
        wide.push_back(static_cast<char16_t>(c));
    }
    const HostPath narrow = MapWindowsPath(mapping.windows);
    const HostPath mapped = MapWindowsPath(std::u16string_view(wide));
    // The yardstick is the narrow result, not the table, so the two overloads must agree on the
    // path of a refused row as well.
    EXPECT_EQ(mapped.error, narrow.error);
    EXPECT_EQ(mapped.path, narrow.path);
}

// Dots are resolved by name: "C:\a\.\b\..\c" drops "." and then b, which leaves drive_c/a/c.
// Climbing above the drive is refused, not stopped at its root: in "C:\a\..\..\drive_d\x" the
// first ".." takes away a and the second has nothing left to take. A path that starts with one
// separator belongs to drive C, one that starts with two is a network path. The control character
// rows split their literal because a "b" right after \x01 would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathMapping,
    ::testing::Values(
        Mapping{"C:\\Program Files\\Tavrel\\Veyra\\x.dll",
                "drive_c/Program Files/Tavrel/Veyra/x.dll", ERROR_SUCCESS},
        Mapping{"c:\\Windows\\Temp\\Veyra-Lnd.txt", "drive_c/Windows/Temp/Veyra-Lnd.txt",
                ERROR_SUCCESS},
        Mapping{"D:/data/file.bin", "drive_d/data/file.bin", ERROR_SUCCESS},
        Mapping{"Z:\\mixed/separators\\here", "drive_z/mixed/separators/here", ERROR_SUCCESS},
        Mapping{"C:\\a\\.\\b\\..\\c", "drive_c/a/c", ERROR_SUCCESS},
        Mapping{"C:\\a\\\\b\\", "drive_c/a/b", ERROR_SUCCESS},
        Mapping{"C:\\", "drive_c", ERROR_SUCCESS}, Mapping{"C:\\a\\..", "drive_c", ERROR_SUCCESS},
        Mapping{"\\Temp\\Veyra-Lnd.txt", "drive_c/Temp/Veyra-Lnd.txt", ERROR_SUCCESS},
        Mapping{"C:\\..", "", ERROR_PATH_NOT_FOUND},
        Mapping{"C:\\a\\..\\..\\drive_d\\x", "", ERROR_PATH_NOT_FOUND},
        Mapping{"C:/../../etc/passwd", "", ERROR_PATH_NOT_FOUND},
        Mapping{"relative\\file.txt", "", ERROR_PATH_NOT_FOUND},
        Mapping{"..\\file.txt", "", ERROR_PATH_NOT_FOUND},
        Mapping{"C:file.txt", "", ERROR_PATH_NOT_FOUND}, Mapping{"C:", "", ERROR_PATH_NOT_FOUND},
        Mapping{"", "", ERROR_PATH_NOT_FOUND},
        Mapping{"\\\\server\\share\\file.txt", "", ERROR_BAD_NETPATH},
        Mapping{"//server/share", "", ERROR_BAD_NETPATH},
        Mapping{"C:\\dir\\a<b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a>b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a:b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a\"b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a|b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a?b", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\*.dll", "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a\x01"
                "b",
                "", ERROR_INVALID_NAME},
        Mapping{"C:\\dir\\a\x1f"
                "b",
                "", ERROR_INVALID_NAME},
        Mapping{"1:\\x", "", ERROR_INVALID_NAME}));

TEST(WindowsPath, KeepsUtf8NamesAsTheyAre)
{
    veyra::test::TemporaryPrefix prefix;
    // The "e" after \xA9 is written as \x65, since a plain e would be taken as a further digit of
    // the escape.
    const HostPath mapped =
        MapWindowsPath("C:\\Donn\xC3\xA9\x65s\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB");
    EXPECT_EQ(mapped.error, ERROR_SUCCESS);
    EXPECT_EQ(mapped.path,
              prefix.Path() / "drive_c" / "Donn\xC3\xA9\x65s" / "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB");
}

TEST(WindowsPath, WidePathConvertsFromUtf16)
{
    veyra::test::TemporaryPrefix prefix;
    // U+00E9 becomes the two bytes C3 A9 and U+0444 becomes D1 84, the UTF-8 spelling that the
    // expected path uses.
    const HostPath mapped = MapWindowsPath(std::u16string_view(u"C:\\Donn\u00e9es\\\u0444"));
    EXPECT_EQ(mapped.error, ERROR_SUCCESS);
    EXPECT_EQ(mapped.path, prefix.Path() / "drive_c" / "Donn\xC3\xA9\x65s" / "\xD1\x84");
}

TEST(WindowsPath, UnpairedSurrogateIsAnInvalidName)
{
    veyra::test::TemporaryPrefix prefix;
    // 0xD800 opens a surrogate pair, but x can't close it, so the name has no UTF-8 form. The
    // final 0 is needed because the view is built from a pointer and measures up to it.
    const char16_t path[] = {u'C', u':', u'\\', 0xD800, u'x', 0};
    EXPECT_EQ(MapWindowsPath(std::u16string_view(path)).error, ERROR_INVALID_NAME);
}

// The platform's file system finds a name whatever its case, so the mapping
// finds the host's spelling of every folder and file that exists.
TEST(WindowsPath, NamesAreFoundWithoutRegardToCase)
{
    veyra::test::TemporaryPrefix prefix;
    prefix.WriteFile("drive_c/Program Files/Tavrel/Veyra/Veyra.dll", "module");
    prefix.WriteFile("drive_c/Donn\xC3\xA9\x65s/\xD0\x94\xD0\xB0.txt", "cyrillic");
    const std::filesystem::path veyra = prefix.Path() / "drive_c/Program Files/Tavrel/Veyra";
    struct Case {
        std::string windows;
        std::filesystem::path host;
    };
    // In the row with Latin and Cyrillic letters both names differ from the disk in case: C3 89
    // stands for the stored C3 A9, and D0 B4 D0 90 for the stored D0 94 D0 B0. Comparing bytes, or
    // folding ASCII alone, would miss that file.
    const Case cases[] = {
        {"c:\\program files\\tavrel\\veyra\\veyra.dll", veyra / "Veyra.dll"},
        {"C:\\PROGRAM FILES\\TAVREL\\VEYRA\\VEYRA.DLL", veyra / "Veyra.dll"},
        {"C:\\Program Files\\tavrel\\Veyra\\", veyra},
        // Beyond the Latin letters too, as the platform compares names.
        {"C:\\DONN\xC3\x89\x45S\\\xD0\xB4\xD0\x90.TXT",
         prefix.Path() / "drive_c/Donn\xC3\xA9\x65s/\xD0\x94\xD0\xB0.txt"},
        // What does not exist yet keeps its spelling below the folders that do.
        {"c:\\program files\\Tavrel\\New Folder\\settings.dat",
         prefix.Path() / "drive_c/Program Files/Tavrel/New Folder/settings.dat"},
    };
    for (const Case& c : cases) {
        const HostPath mapped = MapWindowsPath(c.windows);
        EXPECT_EQ(mapped.error, ERROR_SUCCESS) << c.windows;
        EXPECT_EQ(mapped.path, c.host) << c.windows;
    }
}

TEST(WindowsPath, NameWrittenAsItIsWinsAndOtherCasesAreFoundInNameOrder)
{
    veyra::test::TemporaryPrefix prefix;
    // Three names that differ only in case, which takes a host file system that tells case apart.
    prefix.WriteFile("drive_c/Libs/probe.dll", "lower");
    prefix.WriteFile("drive_c/Libs/PROBE.DLL", "upper");
    prefix.WriteFile("drive_c/Libs/Probe.dll", "mixed");
    const std::filesystem::path libs = prefix.Path() / "drive_c" / "Libs";
    EXPECT_EQ(MapWindowsPath("C:\\libs\\probe.dll").path, libs / "probe.dll");
    EXPECT_EQ(MapWindowsPath("C:\\LIBS\\PROBE.DLL").path, libs / "PROBE.DLL");
    // No stored name is spelled this way, so the first in byte order is taken: PROBE.DLL comes
    // before Probe.dll because R (0x52) sorts before r (0x72), and probe.dll comes last.
    EXPECT_EQ(MapWindowsPath("C:\\Libs\\pRoBe.DlL").path, libs / "PROBE.DLL");
}

// The folder is read in batches; a name in a late one is found as well.
TEST(WindowsPath, NameIsFoundInAFolderOfManyEntries)
{
    veyra::test::TemporaryPrefix prefix;
    const std::filesystem::path folder = prefix.Path() / "drive_c" / "Many";
    // The first and the last entry made: one of them comes late whichever
    // order the file system reads them in.
    prefix.WriteFile("drive_c/Many/Veyra.dll", "module");
    // 400 names of a little over 100 letters make about 41,000 bytes of names, meant to be more
    // than one read of the folder returns.
    for (int entry = 0; entry < 400; ++entry) {
        prefix.WriteFile("drive_c/Many/" + std::string(100, 'e') + std::to_string(entry), "");
    }
    EXPECT_EQ(MapWindowsPath("C:\\many\\VEYRA.DLL").path, folder / "Veyra.dll");
    EXPECT_EQ(MapWindowsPath("C:\\many\\" + std::string(100, 'E') + "399").path,
              folder / (std::string(100, 'e') + "399"));
}

// No file can have a host path longer than the host's calls take.
TEST(WindowsPath, PathLongerThanTheHostTakesIsRefused)
{
    veyra::test::TemporaryPrefix prefix;
    // PATH_MAX letters are too many by themselves, before the prefix and the drive folder are
    // added.
    const std::string longest = "C:\\" + std::string(PATH_MAX, 'x');
    EXPECT_EQ(MapWindowsPath(longest).error, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(MapWindowsPath(std::u16string(longest.begin(), longest.end())).error,
              ERROR_FILENAME_EXCED_RANGE);
    // What ".." takes away does not count.
    const HostPath shortened = MapWindowsPath("C:\\" + std::string(2000, 'x') + "\\..\\y");
    // A name of 2000 letters is more than host file systems usually allow, yet the ".." after it
    // removes it and only y is left below the drive.
    EXPECT_EQ(shortened.error, ERROR_SUCCESS);
    EXPECT_EQ(shortened.path, prefix.Path() / "drive_c" / "y");
}

TEST(WindowsPath, DriveFolderIsReported)
{
    veyra::test::TemporaryPrefix prefix;
    // The drive's folder comes back beside the full path, with its letter in lower case, although
    // nothing has been written below this prefix.
    EXPECT_EQ(MapWindowsPath("E:\\x\\y").drive, prefix.Path() / "drive_e");
}

}  // namespace
