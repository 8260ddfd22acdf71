// veyra-reg import: what export wrote comes back exactly, and a file that
// cannot be imported whole changes nothing.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using veyra::test::ToolRun;

// Runs the registry tool as a program on a prefix that belongs to one test, and checks what import
// makes of a file. The file comes from the tool's own export or is written by hand into the
// scratch folder. Values to be exported are planted through the registry API, which also takes odd
// types and unterminated strings, and have to be set before the export that saves them. The result
// is read back by a second export, by query or through the API.
class RegImport : public ::testing::Test {
protected:
    ToolRun Reg(const std::vector<std::string>& arguments)
    {
        return veyra::test::RunTool(VEYRA_REG_TOOL, arguments, prefix_.Scratch());
    }

    // Stores the caller's bytes under the given type, so a string needs its closing NUL in data if
    // it is to have one. The ASSERTs return from Set alone: after a failure the test is marked
    // failed but carries on.
    void Set(const std::u16string& key, const std::u16string& name, DWORD type,
             const std::string& data)
    {
        veyra::test::Key handle;
        ASSERT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER, key, handle), veyra::test::kSuccess);
        ASSERT_EQ(veyra::test::SetBytes(handle.Get(), name, type, data), veyra::test::kSuccess);
    }

    // Exports the whole Tavrel key and returns the file's raw bytes, so that two exports can be
    // compared in full. /y lets it replace a file of the same name. The exit code is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string Export(const std::string& name)
    {
        const std::string file = (prefix_.Scratch() / name).string();
        const ToolRun run = Reg({"export", "HKCU\\Software\\Tavrel", file, "/y"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return veyra::test::FileContent(file);
    }

    veyra::test::TemporaryPrefix prefix_;
};

// Gives the code units as bytes in the machine's order, two for each unit. A NUL counts only if it
// is part of the string's size, which is why callers write "\0" with the s suffix: u"abc" gives 6
// bytes, u"abc\0"s gives 8.
std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST_F(RegImport, RestoresWhatExportWroteExactly)
{
    const std::u16string key = u"Software\\Tavrel";
    // Every kind of value the export writes, and the awkward ones.
    Set(key, u"", REG_SZ, Utf16Bytes(u"C:\\Program Files\\\"Veyra\"\0"s));
    // U+1F600 takes two UTF-16 units, so a surrogate pair has to survive the trip as well as the
    // escaped quotes and backslash in the name.
    Set(key, u"Text \"quoted\" \\ name", REG_SZ, Utf16Bytes(u"Caf\u00e9 \U0001F600\0"s));
    Set(key, u"Lines", REG_SZ, Utf16Bytes(u"one\r\ntwo\nthree\0"s));
    // This value has no closing NUL and the next has one in the middle. Neither fits the quoted
    // form, which stands for text with a single NUL at its end.
    Set(key, u"Unterminated", REG_SZ, Utf16Bytes(u"abc"));
    Set(key, u"Inner NUL", REG_SZ, Utf16Bytes(u"a\0b\0"s));
    Set(key + u"\\Veyra\\Settings", u"1.2", REG_BINARY, std::string(112, '\x7f') + "\x01\x02");
    Set(key + u"\\Veyra\\Settings", u"Count", REG_DWORD, "\x0a\x00\x00\x00"s);
    // Two bytes are too few for the dword: form, which needs eight hex digits, so type and length
    // have to come back some other way.
    Set(key + u"\\Veyra\\Settings", u"Short dword", REG_DWORD, "\x0a\x00"s);
    Set(key + u"\\Veyra\\Settings", u"Empty", REG_BINARY, "");
    Set(key + u"\\Veyra\\Settings", u"None", REG_NONE, "");
    Set(key + u"\\Veyra\\Settings", u"List", REG_MULTI_SZ, Utf16Bytes(u"a\0b\0\0"s));
    Set(key + u"\\Veyra\\Settings", u"Big", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
    // 0x12345 is not one of the predefined registry types; the number itself has to be kept.
    Set(key + u"\\Veyra\\Settings", u"Odd type", 0x12345, "\xff");
    Set(key + u"\\Empty Key", u"Expand", REG_EXPAND_SZ, Utf16Bytes(u"%SystemRoot%\0"s));
    const std::string exported = Export("before.reg");

    // With the whole key gone, what the second export finds can only have come from the import.
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Tavrel", "/f"}).exitCode, 0);
    const ToolRun imported = Reg({"import", (prefix_.Scratch() / "before.reg").string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "The operation completed successfully.\n");
    EXPECT_EQ(Export("after.reg"), exported);

    // Two equal exports would not show a loss that export makes both times, so the value with
    // mixed line ends is also compared byte for byte.
    veyra::test::Key handle;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, key, handle, KEY_READ),
              veyra::test::kSuccess);
    std::string data;
    ASSERT_EQ(veyra::test::QueryBytes(handle.Get(), u"Lines", data), veyra::test::kSuccess);
    EXPECT_EQ(data, Utf16Bytes(u"one\r\ntwo\nthree\0"s));
}

TEST_F(RegImport, ChangedValuesAreSetBackAndOthersStay)
{
    Set(u"Software\\Tavrel", u"Mode", REG_SZ, Utf16Bytes(u"exported\0"s));
    Export("saved.reg");
    Set(u"Software\\Tavrel", u"Mode", REG_DWORD, "\x01\x00\x00\x00"s);
    Set(u"Software\\Tavrel", u"Added later", REG_SZ, Utf16Bytes(u"x\0"s));
    ASSERT_EQ(Reg({"import", (prefix_.Scratch() / "saved.reg").string()}).exitCode, 0);
    const ToolRun query = Reg({"query", "HKCU\\Software\\Tavrel"});
    // The import sets type and data back, from REG_DWORD to REG_SZ, and leaves alone a value that
    // the file does not name.
    EXPECT_EQ(query.out,
              "\nHKEY_CURRENT_USER\\Software\\Tavrel\n"
              "    Mode    REG_SZ    exported\n"
              "    Added later    REG_SZ    x\n");
}

TEST_F(RegImport, TakesUtf8AsAnEditorSavesIt)
{
    const std::filesystem::path file = prefix_.Scratch() / "edited.reg";
    // A UTF-8 byte-order mark, bare LF line ends and hex bytes continued after a backslash. The
    // unnamed stream is destroyed at the end of the statement, which closes the file before the
    // tool opens it.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\Tavrel]\n"
                                             "\"Name\"=\"Caf\xC3\xA9\"\n"
                                             "\"Bytes\"=hex:01,02,\\\n"
                                             "  03\n";
    const ToolRun run = Reg({"import", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Tavrel"}).out,
              "\nHKEY_CURRENT_USER\\Software\\Tavrel\n"
              "    Name    REG_SZ    Caf\xC3\xA9\n"
              "    Bytes    REG_BINARY    010203\n");
}

TEST_F(RegImport, FileThatCannotBeReadWholeChangesNothing)
{
    Set(u"Software\\Tavrel", u"Mode", REG_SZ, Utf16Bytes(u"before\0"s));
    const struct {
        std::string text;
        std::string error;
    } files[] = {
        {"REGEDIT4\r\n", "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
        {"Windows Registry Editor Version 5.00\r\n\r\n\"Mode\"=\"x\"\r\n",
         "line 3: a value before the first [key]"},
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tavrel]\r\n"
         "\"Mode\"=\"after\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n",
         "line 6: \"HKEY_LOCAL_MACHINE\\Software\" is no key of HKCU or HKCR"},
        {"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Tavrel]\r\n"
         "\"Mode\"=\"after\"\r\n\"Bad\"=hex:0g\r\n",
         "line 4: hex bytes that are not two hex digits each"},
        {"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Tavrel]\r\n"
         "\"Mode\"=dword:12\r\n",
         "line 3: dword: without eight hex digits"},
        {"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Tavrel]\r\n"
         "\"Mode\"=\"open\r\n",
         "a quoted text that does not end"},
        {"\xFF\xFE\x57", "the UTF-16 text ends in half a character"},
        {"Windows Registry Editor Version 5.00\r\n\xFF\r\n",
         "neither UTF-16 with a byte-order mark nor UTF-8"},
    };
    for (const auto& file : files) {
        const std::filesystem::path path = prefix_.Scratch() / "bad.reg";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.text;
        const ToolRun run = Reg({"import", path.string()});
        EXPECT_EQ(run.exitCode, 1) << file.error;
        EXPECT_NE(run.err.find(file.error), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was changed."), std::string::npos) << run.err;
    }
    // One look after the loop covers each row, since none of the files would set Mode back to
    // "before".
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Tavrel", "/v", "Mode"}).out,
              "\nHKEY_CURRENT_USER\\Software\\Tavrel\n    Mode    REG_SZ    before\n\n");
    const ToolRun missing = Reg({"import", (prefix_.Scratch() / "missing.reg").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot be read: No such file or directory"), std::string::npos)
        << missing.err;
}

}  // namespace
