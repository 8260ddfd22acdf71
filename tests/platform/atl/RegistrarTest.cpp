/*
 * Runs registry scripts through ATL::CRegObject against a registry in a temporary prefix and
 * checks what is left behind. The fixture sets one replacement, Module, before each test. The
 * tests then register or unregister script text and read single values back with Text, look for
 * keys with Exists, or compare whole dumps taken before and after. Create stands in for another
 * program that writes keys beside those of the script.
 */
#include "platform/atl/Registrar.h"
#include "platform/com/HResult.h"
#include "tests/platform/atl/RegistryDump.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using veyra::test::Key;

// A missing key and a missing value both give nullopt, while a value that is present but empty
// gives an empty string. An empty name reads the key's default value. The stored type is not
// checked here.
std::optional<std::u16string> Text(HKEY root, const std::u16string& path,
                                   const char16_t* name = u"")
{
    Key key;
    std::string data;
    if (veyra::test::OpenKey(root, path, key, KEY_READ) != veyra::test::kSuccess ||
        veyra::test::QueryBytes(key.Get(), name, data) != veyra::test::kSuccess) {
        return std::nullopt;
    }
    // Two bytes make one UTF-16 unit: "Both" stored with its terminator is 10 bytes, so 5 units,
    // and the step below cuts it to 4.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    // One terminator at most is dropped, so text compares equal whether or not it was stored with
    // one.
    if (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

bool Exists(HKEY root, const std::u16string& path)
{
    Key key;
    return veyra::test::OpenKey(root, path, key, KEY_READ) == veyra::test::kSuccess;
}

// Returns void because the ASSERT macros need it; a failed assertion leaves this helper, not the
// calling test.
void Create(HKEY root, const std::u16string& path)
{
    Key key;
    ASSERT_EQ(veyra::test::CreateKey(root, path, key), veyra::test::kSuccess);
}

// Holds one key of each kind: NoRemove Software, ForceRemove Probe, plain Shared and the Delete
// entry Obsolete. The tests below differ in what they expect of each.
constexpr const char16_t* kScript =
    uR"(HKCU
{
	NoRemove Software
	{
		ForceRemove Probe = s 'Probe Class'
		{
			Server = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
				val Count = d 7
			}
		}
		Shared
		{
			Mine = s 'mine'
		}
		Delete Obsolete
	}
}
)";

class Registrar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quote is doubled because the text lands inside a quoted token of the script, where
        // two quotes stand for one. The value is therefore stored with a single quote.
        ASSERT_EQ(registrar_.AddReplacement(u"Module", u"C:\\It''s\\Probe.dll"), S_OK);
    }

    // Declared before the registrar, so it is built first and destroyed last.
    veyra::test::TemporaryPrefix prefix_;
    ATL::CRegObject registrar_;
};

TEST_F(Registrar, RegistersKeysAndValues)
{
    // The key gets a child so that Delete has to take a whole subtree, not just an empty key.
    Create(HKEY_CURRENT_USER, u"Software\\Obsolete\\Deep");
    ASSERT_EQ(registrar_.StringRegister(kScript), S_OK);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"Software\\Probe"), u"Probe Class");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"Software\\Probe\\Server"), u"C:\\It's\\Probe.dll");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"Software\\Probe\\Server", u"ThreadingModel"), u"Both");
    Key server;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, u"Software\\Probe\\Server", server),
              veyra::test::kSuccess);
    std::string count;
    DWORD type = REG_NONE;
    ASSERT_EQ(veyra::test::QueryBytes(server.Get(), u"Count", count, &type), veyra::test::kSuccess);
    EXPECT_EQ(type, REG_DWORD);
    // The length is passed because the literal holds null bytes. The number 7 is stored as four
    // bytes, lowest first.
    EXPECT_EQ(count, std::string("\x07\0\0\0", 4));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Obsolete"));
}

TEST_F(Registrar, ForceRemoveWritesTheKeyAfresh)
{
    ASSERT_EQ(registrar_.StringRegister(kScript), S_OK);
    const std::string once = veyra::test::DumpRegistry();
    Create(HKEY_CURRENT_USER, u"Software\\Probe\\Stray");
    Create(HKEY_CURRENT_USER, u"Software\\Shared\\Theirs");
    ASSERT_EQ(registrar_.StringRegister(kScript), S_OK);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Probe\\Stray"));
    // A plain key is opened, not renewed: what others wrote in it stays.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Shared\\Theirs"));
    // Theirs is the one difference that may remain after the second run; once it is gone the dump
    // must equal that of the first.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Shared\\Theirs"), veyra::test::kSuccess);
    EXPECT_EQ(veyra::test::DumpRegistry(), once);
}

TEST_F(Registrar, UnregistersWhatItRegistered)
{
    // This also creates Software ahead of the first dump. Unregistering leaves that NoRemove key
    // in place, so without this line the dumps would differ by it.
    Create(HKEY_CURRENT_USER, u"Software\\Other");
    const std::string before = veyra::test::DumpRegistry();
    ASSERT_EQ(registrar_.StringRegister(kScript), S_OK);
    ASSERT_EQ(registrar_.StringUnregister(kScript), S_OK);
    EXPECT_EQ(veyra::test::DumpRegistry(), before);
    // Unregistering what is not there is no failure.
    EXPECT_EQ(registrar_.StringUnregister(kScript), S_OK);
    EXPECT_EQ(veyra::test::DumpRegistry(), before);
}

TEST_F(Registrar, UnregisteringKeepsWhatOthersWrote)
{
    ASSERT_EQ(registrar_.StringRegister(kScript), S_OK);
    Create(HKEY_CURRENT_USER, u"Software\\Shared\\Theirs");
    ASSERT_EQ(registrar_.StringUnregister(kScript), S_OK);
    // The NoRemove key stays, the ForceRemove key goes with all it holds, a
    // plain key goes only once nothing of others is left in it.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Probe"));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Shared\\Theirs"));

    const char16_t* values = u"HKCU { Kept { val A = s 'a' NoRemove val B = s 'b' } }";
    ASSERT_EQ(registrar_.StringRegister(values), S_OK);
    // Kept is a plain key, so a child the script does not name keeps it in place while its values
    // are removed.
    Create(HKEY_CURRENT_USER, u"Kept\\Child");
    ASSERT_EQ(registrar_.StringUnregister(values), S_OK);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"Kept", u"A"), std::nullopt);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"Kept", u"B"), u"b");
}

TEST_F(Registrar, ABrokenScriptWritesNothing)
{
    // Gives the second broken script a real key to delete, so a Delete carried out too early would
    // show in the dump.
    ASSERT_EQ(registrar_.StringRegister(u"HKCU { Before }"), S_OK);
    const std::string before = veyra::test::DumpRegistry();
    // The first root is sound; the second is not, so the first is not written.
    for (const char16_t* broken : {u"HKCU { Written = s 'x' } HKCU { Broken = s }",
                                   u"HKCU { Written } HKCU { Delete Before } HKLM { X }",
                                   u"HKCU { Written = s '%NoSuchReplacement%' }"}) {
        EXPECT_EQ(registrar_.StringRegister(broken), DISP_E_EXCEPTION);
        // Unregistering parses the same text and must refuse it as well, before it removes
        // anything.
        EXPECT_EQ(registrar_.StringUnregister(broken), DISP_E_EXCEPTION);
        EXPECT_EQ(veyra::test::DumpRegistry(), before);
    }
}

TEST_F(Registrar, ReplacementsAreReplacedByName)
{
    // MODULE and the Module of SetUp are one name, so the later text wins.
    ASSERT_EQ(registrar_.AddReplacement(u"MODULE", u"C:\\Other.dll"), S_OK);
    ASSERT_EQ(registrar_.StringRegister(u"HKCU { A = s '%module%' }"), S_OK);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, u"A"), u"C:\\Other.dll");
    ASSERT_EQ(registrar_.ClearReplacements(), S_OK);
    EXPECT_EQ(registrar_.StringRegister(u"HKCU { B = s '%module%' }"), DISP_E_EXCEPTION);
    EXPECT_EQ(registrar_.AddReplacement(nullptr, u"x"), E_INVALIDARG);
    EXPECT_EQ(registrar_.AddReplacement(u"x", nullptr), E_INVALIDARG);
    EXPECT_EQ(registrar_.StringRegister(nullptr), E_INVALIDARG);
}

TEST_F(Registrar, AResourceMustExist)
{
    EXPECT_EQ(registrar_.ResourceRegister(nullptr, 101, u"REGISTRY"),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND));
    // Id 0 is answered as a bad argument, not as a resource that cannot be found.
    EXPECT_EQ(registrar_.ResourceRegister(nullptr, 0, u"REGISTRY"), E_INVALIDARG);
}

}  // namespace
