// veyra-reg, run as a program the way a user runs it, on a prefix of its own.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using veyra::test::ToolRun;

// Runs the registry tool as a separate program for each command and checks its exit code, its
// exact output and what is left in the registry or on disk. State passes from one command to the
// next only through the prefix, which belongs to one test, so a test first adds what it wants to
// query, export or delete. The exit codes form three groups: 0 for success, 1 for a command that
// was understood but could not be carried out, and 2 for arguments that are rejected. Two derived
// fixtures run the same checks over tables of arguments.
class RegTool : public ::testing::Test {
protected:
    ToolRun Reg(const std::vector<std::string>& arguments)
    {
        return veyra::test::RunTool(VEYRA_REG_TOOL, arguments, prefix_.Scratch());
    }

    // Runs a command that must succeed.
    void Must(const std::vector<std::string>& arguments)
    {
        const ToolRun run = Reg(arguments);
        // This returns from Must alone: after a failure the test is marked failed but goes on with
        // its next command.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "The operation completed successfully.\n");
    }

    veyra::test::TemporaryPrefix prefix_;
};

// The short root name is accepted as input; query and export print it in full as
// HKEY_CURRENT_USER.
constexpr const char* kSettings = "HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings";

// One round trip through add and query. The expected line leaves out the value's name and the
// spaces around it, which the test puts in front.
struct Added {
    std::vector<std::string> add;  // after "add KEY /v NAME"
    std::string line;              // what the query prints for it
};

// Each row runs on a new prefix, so they can all add the same value name without /f.
class RegToolAddQuery : public RegTool, public ::testing::WithParamInterface<Added> {};

TEST_P(RegToolAddQuery, PrintsWhatWasAdded)
{
    std::vector<std::string> add = {"add", kSettings, "/v", "Name"};
    add.insert(add.end(), GetParam().add.begin(), GetParam().add.end());
    Must(add);
    const ToolRun query = Reg({"query", kSettings, "/v", "Name"});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n    Name    " +
                             GetParam().line + "\n\n");
}

// The rows show where the printed text differs from what was typed. Without /t the type is REG_SZ,
// and type names are taken in either case. Numbers come back as lower-case hex (10 as 0xa) and
// binary as upper-case hex. A list is printed with \0 between its parts even if /s named another
// separator. REG_NONE without data leaves the last column empty, so its line ends in spaces.
INSTANTIATE_TEST_SUITE_P(
    Types, RegToolAddQuery,
    ::testing::Values(
        Added{{"/d", "Both"}, "REG_SZ    Both"},
        Added{{"/t", "REG_SZ", "/d", "Caf\xC3\xA9"}, "REG_SZ    Caf\xC3\xA9"},
        Added{{"/t", "reg_expand_sz", "/d", "%SystemRoot%"}, "REG_EXPAND_SZ    %SystemRoot%"},
        Added{{"/t", "REG_MULTI_SZ", "/d", "a\\0b\\0c"}, "REG_MULTI_SZ    a\\0b\\0c"},
        Added{{"/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b"}, "REG_MULTI_SZ    a\\0b"},
        Added{{"/t", "REG_DWORD", "/d", "10"}, "REG_DWORD    0xa"},
        Added{{"/t", "REG_DWORD", "/d", "0xFFFFFFFF"}, "REG_DWORD    0xffffffff"},
        Added{{"/t", "REG_QWORD", "/d", "0x123456789A"}, "REG_QWORD    0x123456789a"},
        Added{{"/t", "REG_BINARY", "/d", "00ff10Ab"}, "REG_BINARY    00FF10AB"},
        Added{{"/t", "REG_NONE"}, "REG_NONE    "}));

// Adds through the tool but reads back through the registry API, so that a mistake made alike by
// add and query would still show.
TEST_F(RegTool, AddedBinaryIsTheExactBytes)
{
    std::string hex;
    std::string bytes;
    for (int i = 0; i < 112; ++i) {
        const char digits[] = "0123456789ABCDEF";
        // 37 is odd, so the 112 values are all different: i = 0 gives 0x0B, i = 1 gives 0x30, i =
        // 4 gives 0x9F. The digits are upper case because hex is also compared with what query
        // prints.
        const int value = (i * 37 + 11) & 0xFF;
        hex += digits[value >> 4];
        hex += digits[value & 0xF];
        bytes += static_cast<char>(value);
    }
    Must({"add", kSettings, "/v", "1.2", "/t", "REG_BINARY", "/d", hex});

    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Tavrel\\Veyra\\Settings", 0, KEY_READ, &key),
        0);
    std::string data(112, '\0');
    DWORD size = 112;
    DWORD type = 0;
    // size goes in as the room in data. A longer value would make the call fail, and a shorter one
    // would leave zeros at the end, where the last expected byte is 0x16.
    ASSERT_EQ(
        RegQueryValueExW(key, u"1.2", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
        0);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(Reg({"query", kSettings, "/v", "1.2"}).out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n    1.2    REG_BINARY    " +
                  hex + "\n\n");
}

TEST_F(RegTool, QueryListsValuesAndSubkeys)
{
    Must({"add", "HKCR\\CLSID\\{X}\\InprocServer32", "/ve", "/d", "C:\\Veyra.dll"});
    Must({"add", "HKCR\\CLSID\\{X}\\InprocServer32", "/v", "ThreadingModel", "/d", "Both"});
    Must({"add", "HKCR\\CLSID\\{X}\\TypeLib"});
    // The root is given here by its long name in lower case, and still printed in capitals.
    const ToolRun query = Reg({"query", "hkey_classes_root\\CLSID\\{X}\\InprocServer32"});
    EXPECT_EQ(query.out,
              "\nHKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32\n"
              "    (Default)    REG_SZ    C:\\Veyra.dll\n"
              "    ThreadingModel    REG_SZ    Both\n");
    // {X} was never added by itself; it came into being as the parent of the two keys. It has no
    // values, so its own line is followed by a blank one and then its direct subkeys by full path,
    // without their values.
    EXPECT_EQ(Reg({"query", "HKCR\\CLSID\\{X}"}).out,
              "\nHKEY_CLASSES_ROOT\\CLSID\\{X}\n\n"
              "HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32\n"
              "HKEY_CLASSES_ROOT\\CLSID\\{X}\\TypeLib\n");
}

TEST_F(RegTool, UnsetDefaultValueIsShownAsNotSet)
{
    Must({"add", kSettings});
    // add without a value name makes just the key. Asking for its default value then succeeds with
    // a placeholder, whereas asking with /v for a name that is absent exits with 1.
    const ToolRun query = Reg({"query", kSettings, "/ve"});
    EXPECT_EQ(query.exitCode, 0);
    EXPECT_EQ(query.out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n"
              "    (Default)    REG_SZ    (value not set)\n\n");
}

TEST_F(RegTool, AddWithoutForceRefusesToOverwrite)
{
    Must({"add", kSettings, "/v", "Mode", "/d", "first"});
    // The refusal has to leave the first value in place and to mention /f, the option with which
    // the same command then goes through.
    const ToolRun refused = Reg({"add", kSettings, "/v", "Mode", "/d", "second"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("/f"), std::string::npos) << refused.err;
    EXPECT_NE(Reg({"query", kSettings, "/v", "Mode"}).out.find("first"), std::string::npos);
    Must({"add", kSettings, "/v", "Mode", "/d", "second", "/f"});
    EXPECT_NE(Reg({"query", kSettings, "/v", "Mode"}).out.find("second"), std::string::npos);
}

TEST_F(RegTool, DeleteRemovesValuesAndWholeKeys)
{
    Must({"add", kSettings, "/v", "a", "/d", "1"});
    Must({"add", kSettings, "/v", "b", "/d", "2"});
    Must({"add", std::string(kSettings) + "\\Sub\\Deeper"});
    // Added as "a" and deleted as "A": value names match without regard to case. The other value
    // has to stay.
    Must({"delete", kSettings, "/v", "A", "/f"});
    EXPECT_EQ(Reg({"query", kSettings, "/v", "a"}).exitCode, 1);
    EXPECT_EQ(Reg({"query", kSettings, "/v", "b"}).exitCode, 0);
    Must({"delete", kSettings, "/va", "/f"});
    EXPECT_EQ(Reg({"query", kSettings, "/v", "b"}).exitCode, 1);
    // This key still has Veyra, Settings and the keys below them, and they go with it; the parent,
    // SOFTWARE, stays.
    Must({"delete", "HKCU\\SOFTWARE\\Tavrel", "/f"});
    EXPECT_EQ(Reg({"query", kSettings}).exitCode, 1);
    EXPECT_EQ(Reg({"query", "HKCU\\SOFTWARE"}).exitCode, 0);
}

TEST_F(RegTool, DeleteWithoutForceDeletesNothing)
{
    Must({"add", kSettings, "/v", "a", "/d", "1"});
    EXPECT_EQ(Reg({"delete", kSettings, "/v", "a"}).exitCode, 1);
    EXPECT_EQ(Reg({"delete", kSettings}).exitCode, 1);
    EXPECT_EQ(Reg({"query", kSettings, "/v", "a"}).exitCode, 0);
    // A root key cannot be deleted even with /f.
    EXPECT_EQ(Reg({"delete", "HKCU", "/f"}).exitCode, 1);
}

TEST_F(RegTool, ExportWritesARegFileInUtf16)
{
    Must({"add", "HKCU\\SOFTWARE\\Tavrel\\Veyra", "/ve", "/d", "C:\\Program Files\\\"Veyra\""});
    Must({"add", kSettings, "/v", "1.2", "/t", "REG_BINARY", "/d", "0102ab"});
    Must({"add", kSettings, "/v", "Count", "/t", "REG_DWORD", "/d", "10"});
    Must({"add", kSettings, "/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b"});
    Must({"add", kSettings, "/v", "Big", "/t", "REG_QWORD", "/d", "1"});
    // 60 hex digits make 30 bytes of ee, enough to need a second line in the file: 22 bytes on the
    // first and 8 on the one that continues it.
    Must({"add", kSettings, "/v", "Long", "/t", "REG_BINARY", "/d", std::string(60, 'e')});
    const std::filesystem::path file = prefix_.Scratch() / "veyra.reg";
    Must({"export", "HKCU\\SOFTWARE\\Tavrel\\Veyra", file.string()});

    const std::string bytes = veyra::test::FileContent(file);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string text;
    // Starts after the two bytes of the byte-order mark and keeps the low byte of each
    // little-endian unit. The high byte has to be 0, or the text could not be compared as plain
    // characters.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        ASSERT_EQ(bytes[i + 1], '\0') << "the export is ASCII here";
        text += bytes[i];
    }
    // The list a, b is stored as 61 00 00 00, 62 00 00 00 and a closing 00 00, ten bytes in all.
    // hex(7) and hex(b) carry the type number, 11 being REG_QWORD. A dword is written as a number,
    // 0000000a, but the QWORD as bytes with the lowest first. In quoted text each backslash and
    // quote gets a backslash in front.
    EXPECT_EQ(
        text,
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra]\r\n"
        "@=\"C:\\\\Program Files\\\\\\\"Veyra\\\"\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings]\r\n"
        "\"1.2\"=hex:01,02,ab\r\n"
        "\"Count\"=dword:0000000a\r\n"
        "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
        "\"Long\"=hex:ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,ee,\\\r\n"
        "  ee,ee,ee,ee,ee,ee,ee,ee\r\n\r\n");
}

TEST_F(RegTool, ExportRefusesToReplaceAFileWithoutY)
{
    Must({"add", kSettings});
    const std::filesystem::path file = prefix_.Scratch() / "old.reg";
    std::ofstream(file) << "old";
    EXPECT_EQ(Reg({"export", kSettings, file.string()}).exitCode, 1);
    // A refused export must not have opened the file for writing, which would have emptied it.
    EXPECT_EQ(veyra::test::FileContent(file), "old");
    Must({"export", kSettings, file.string(), "/y"});
    EXPECT_NE(veyra::test::FileContent(file), "old");
}

TEST_F(RegTool, MissingKeyOrValueExitsWithOne)
{
    // Makes the prefix exist. Without it the reading commands would report the missing folder and
    // not the missing key.
    Must({"add", "HKCU\\Other"});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", kSettings},
          std::vector<std::string>{"query", kSettings, "/v", "1.2"},
          std::vector<std::string>{"delete", kSettings, "/f"},
          std::vector<std::string>{"export", kSettings, (prefix_.Scratch() / "x.reg").string()}}) {
        const ToolRun run = Reg(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_EQ(run.err,
                  "ERROR: The system was unable to find the specified registry key or value.\n");
    }
    // From here the key exists and just the value is missing, which has to give the same exit
    // code.
    Must({"add", kSettings});
    EXPECT_EQ(Reg({"query", kSettings, "/v", "1.2"}).exitCode, 1);
    EXPECT_EQ(Reg({"delete", kSettings, "/v", "1.2", "/f"}).exitCode, 1);
}

TEST_F(RegTool, DamagedRegistryIsReportedAndLeftAlone)
{
    // A file of repeated 0x5a bytes stands where the registry is stored, before the tool has run
    // for the first time in this test.
    prefix_.WriteFile("registry.db", std::string(4096, '\x5a'));
    const ToolRun run = Reg({"add", kSettings, "/v", "a", "/d", "1"});
    EXPECT_EQ(run.exitCode, 1);
    // rfind with position 0 finds the text only at the very start, so this checks how the message
    // begins and leaves its end open.
    EXPECT_EQ(run.err.rfind("ERROR: The configuration registry database is corrupt. (1009)\n"
                            "The registry of the prefix, " +
                                (prefix_.Path() / "registry.db").string() +
                                ", is damaged and cannot be read. To start afresh, move it away",
                            0),
              0u)
        << run.err;
    // The message tells the user to move the file away, so the tool must not have replaced or
    // changed it, although the command was an add.
    EXPECT_EQ(veyra::test::FileContent(prefix_.Path() / "registry.db"), std::string(4096, '\x5a'));
}

// A read of a prefix that is not there is an error, not an empty registry.
TEST_F(RegTool, ReadOfAPrefixThatIsNotThereIsRefused)
{
    for (const std::vector<std::string>& read :
         {std::vector<std::string>{"query", "HKCU"},
          std::vector<std::string>{"export", "HKCU", (prefix_.Scratch() / "x.reg").string()}}) {
        // Nothing has made the prefix folder yet: the fixture supplies its path, and commands that
        // only read must not create it.
        const ToolRun missing = Reg(read);
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.err, "ERROR: The prefix folder " + prefix_.Path().string() +
                                   " does not exist; set VEYRA_PREFIX to the prefix to read "
                                   "(installing Veyra, or adding a key, makes one).\n");
        EXPECT_EQ(missing.out, "");
    }
    // Now a plain file takes the place of the folder, which has a message of its own. The parent
    // folder has to exist first, or the stream could not create the file.
    std::filesystem::create_directories(prefix_.Path().parent_path());
    std::ofstream(prefix_.Path()) << "a file";
    const ToolRun file = Reg({"query", "HKCU"});
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(file.err, "ERROR: The prefix " + prefix_.Path().string() +
                            " is not a folder; set VEYRA_PREFIX to the prefix to read.\n");
}

TEST_F(RegTool, QuerySubtreeListsEveryKeyBelow)
{
    Must({"add", "HKCU\\SOFTWARE\\Tavrel", "/v", "Maker", "/d", "Tavrel"});
    Must({"add", kSettings, "/v", "Count", "/t", "REG_DWORD", "/d", "3"});
    Must({"add", std::string(kSettings) + "\\Empty"});
    // Spelled in lower case, unlike the value in Settings, for the search further down that
    // ignores case.
    Must({"add", "HKCU\\SOFTWARE\\Tavrel\\Other", "/v", "count", "/t", "REG_DWORD", "/d", "4"});
    const ToolRun all = Reg({"query", "HKCU\\SOFTWARE\\Tavrel", "/s"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    // Each key comes before the keys below it, and Other comes before Veyra although it was added
    // last. Keys without values, such as Veyra and Empty, still get their line.
    EXPECT_EQ(all.out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\n"
              "    Maker    REG_SZ    Tavrel\n"
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Other\n"
              "    count    REG_DWORD    0x4\n"
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\n"
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n"
              "    Count    REG_DWORD    0x3\n"
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\\Empty\n"
              "\n");
    const ToolRun one = Reg({"query", "HKCU\\SOFTWARE\\Tavrel", "/v", "COUNT", "/s"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // With /v the walk becomes a search: keys without a match are left out, COUNT finds both
    // spellings and prints each as it was stored, and a closing line gives the number of matches.
    EXPECT_EQ(one.out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Other\n"
              "    count    REG_DWORD    0x4\n"
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n"
              "    Count    REG_DWORD    0x3\n"
              "\nEnd of search: 2 match(es) found.\n");
    const ToolRun none = Reg({"query", "HKCU\\SOFTWARE\\Tavrel", "/v", "Missing", "/s"});
    // A search that finds nothing exits with 1, yet its closing line still goes to standard
    // output.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "\nEnd of search: 0 match(es) found.\n");
}

// Each row is a command line that is wrong in itself, whatever the registry holds, and so gets
// exit code 2 and not 1.
class RegToolBadArguments : public RegTool,
                            public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RegToolBadArguments, ExitWithTwoAndTouchNothing)
{
    const ToolRun run = Reg(GetParam());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
    // The prefix folder does not exist yet, so this shows that the arguments were rejected before
    // anything was made on disk, for the add rows too.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path()));
}

// Among the cases are a root other than HKCU and HKCR, a path with an empty part, an option
// without its value, options that exclude each other or are given twice, and an option that
// belongs to another command. For data, 0x100000000 is one more than a REG_DWORD holds, and "abc"
// has an odd number of hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegToolBadArguments,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"query"},
                      std::vector<std::string>{"copy", "HKCU\\A", "HKCU\\B"},
                      std::vector<std::string>{"query", "HKLM\\SOFTWARE"},
                      std::vector<std::string>{"query", "SOFTWARE\\Tavrel"},
                      std::vector<std::string>{"query", "HKCU\\A\\\\B"},
                      std::vector<std::string>{"query", "HKCU\\A", "/v"},
                      std::vector<std::string>{"query", "HKCU\\A", "/v", "x", "/ve"},
                      std::vector<std::string>{"query", "HKCU\\A", "/f"},
                      std::vector<std::string>{"query", "HKCU\\A", "/x"},
                      std::vector<std::string>{"add", "HKCU\\A", "/t", "REG_WORD"},
                      std::vector<std::string>{"add", "HKCU\\A", "/t", "REG_DWORD", "/d", "ten"},
                      std::vector<std::string>{"add", "HKCU\\A", "/t", "REG_DWORD", "/d",
                                               "0x100000000"},
                      std::vector<std::string>{"add", "HKCU\\A", "/t", "REG_BINARY", "/d", "abc"},
                      std::vector<std::string>{"add", "HKCU\\A", "/t", "REG_BINARY", "/d", "zz"},
                      std::vector<std::string>{"add", "HKCU\\A", "/d", "1", "/d", "2"},
                      std::vector<std::string>{"delete", "HKCU\\A", "/v", "x", "/va", "/f"},
                      std::vector<std::string>{"export", "HKCU\\A"},
                      std::vector<std::string>{"export", "HKCU\\A", "x.reg", "/f"},
                      std::vector<std::string>{"import"},
                      std::vector<std::string>{"import", "a.reg", "b.reg"},
                      std::vector<std::string>{"query", "HKCU\\A", "/s", "/s"}));

TEST_F(RegTool, HelpExitsWithZero)
{
    for (const char* help : {"/?", "-?", "-h", "--help"}) {
        const ToolRun run = Reg({help});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_NE(run.out.find("veyra-reg import FILE"), std::string::npos) << help;
        EXPECT_EQ(run.err, "");
    }
    // The usage of a single command has to be the very start of its help text; the general help
    // above is searched for one line anywhere in it.
    const struct {
        const char* command;
        const char* usage;
    } commands[] = {
        {"query", "veyra-reg query KEY [/v NAME | /ve] [/s]\n"},
        {"add", "veyra-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"},
        {"delete", "veyra-reg delete KEY [/v NAME | /ve | /va] /f\n"},
        {"export", "veyra-reg export KEY FILE [/y]\n"},
        {"import", "veyra-reg import FILE\n"},
    };
    for (const auto& command : commands) {
        const ToolRun run = Reg({command.command, "/?"});
        EXPECT_EQ(run.exitCode, 0) << command.command;
        EXPECT_EQ(run.out.rfind(command.usage, 0), 0u) << run.out;
    }
    const ToolRun version = Reg({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "veyra-reg 1.0.0\n");
    // Neither help nor the version makes the prefix folder.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path()));
}

}  // namespace
