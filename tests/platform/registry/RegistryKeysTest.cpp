/*
 * Checks the registry functions that create, open, list and delete keys, and the handles they give
 * out. A typical test builds a small tree with CreateKey, acts on it through the Reg functions,
 * and reads it back with OpenKey or SubkeyNames to see the effect beside the returned code. The
 * fixture gives each test its own prefix, so keys from one test are not there in the next. Key
 * objects hold the handles and are often reused for the next open, so a variable may stand for
 * another key further down.
 */
#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veyra::test::Code;
using veyra::test::CreateKey;
using veyra::test::Key;
using veyra::test::kSuccess;
using veyra::test::OpenKey;
using veyra::test::SubkeyNames;

class RegistryKeys : public ::testing::Test {
protected:
    // The file comes into being with the first write; until then neither it nor the prefix folder
    // exists.
    std::filesystem::path Database() const { return prefix_.Path() / "registry.db"; }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RegistryKeys, FreshPrefixHasNoKeysAndReadingCreatesNothing)
{
    Key key;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"SOFTWARE\\Tavrel\\Veyra\\Settings", key, KEY_READ),
              Code(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key.Get(), nullptr);
    EXPECT_TRUE(SubkeyNames(HKEY_CLASSES_ROOT).empty());
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"SOFTWARE"), Code(ERROR_FILE_NOT_FOUND));
    // Emptying a root that has nothing in it succeeds, while deleting a named key that is missing,
    // as above, is an error.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, nullptr), kSuccess);
    // Not even the folder may appear: opening, listing and deleting in an unused prefix must leave
    // the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path()));
}

TEST_F(RegistryKeys, FirstWriteCreatesTheDatabaseAndItsFolder)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"SOFTWARE", key), kSuccess);
    EXPECT_TRUE(std::filesystem::is_regular_file(Database()));
}

TEST_F(RegistryKeys, CreateMakesEveryMissingKeyAndReportsTheDisposition)
{
    Key key;
    DWORD disposition = 0;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\Tavrel\\Veyra\\Settings", key, &disposition),
              kSuccess);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // One call made four keys. The three above the last one must be openable in their own right.
    for (const char16_t* path : {u"SOFTWARE", u"SOFTWARE\\Tavrel", u"SOFTWARE\\Tavrel\\Veyra"}) {
        Key opened;
        EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, path, opened), kSuccess);
    }
    // The same path once more: all of it exists now, so the call opens the key and the disposition
    // has to change.
    Key again;
    ASSERT_EQ(
        CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\Tavrel\\Veyra\\Settings", again, &disposition),
        kSuccess);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegistryKeys, HivesAreSeparate)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, u"CLSID", key), kSuccess);
    // The same name under another root must not be found, so the root is part of a key's identity.
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"CLSID", key), Code(ERROR_FILE_NOT_FOUND));
}

// Two spellings of one name that differ only in case: the first is stored, the second is used to
// look it up.
struct NamePair {
    std::u16string created;
    std::u16string opened;
};

// Adds the name pairs to the fixture above, so each pair runs on a prefix of its own.
class KeyNameCase : public RegistryKeys, public ::testing::WithParamInterface<NamePair> {};

TEST_P(KeyNameCase, OpensWhateverTheCaseAndKeepsTheStoredName)
{
    Key created;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Root\\" + GetParam().created, created), kSuccess);
    Key opened;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"ROOT\\" + GetParam().opened, opened), kSuccess);
    Key root;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"root", root), kSuccess);
    // Listing gives back the spelling used at creation; opening the key under another spelling
    // must not rewrite it.
    EXPECT_EQ(SubkeyNames(root.Get()), std::vector<std::u16string>{GetParam().created});
}

// Two rows go beyond a fixed distance between small and capital letters: U+00FF has its capital at
// U+0178, outside Latin-1, and the final sigma U+03C2 must be found under the ordinary capital
// U+03A3.
INSTANTIATE_TEST_SUITE_P(
    Letters, KeyNameCase,
    ::testing::Values(NamePair{u"SOFTWARE", u"software"}, NamePair{u"Tavrel", u"tAVREL"},
                      NamePair{u"Caf\u00e9 \u00ff", u"CAF\u00c9 \u0178"},      // Latin-1
                      NamePair{u"\u0101\u013a\u017e", u"\u0100\u0139\u017d"},  // Extended-A
                      NamePair{u"\u03b1\u03c9\u03c2", u"\u0391\u03a9\u03a3"},  // Greek
                      NamePair{u"\u0436\u0451", u"\u0416\u0401"},              // Cyrillic
                      NamePair{u"\uff41\uff5a", u"\uff21\uff3a"}));            // full width

TEST_F(RegistryKeys, CaseFoldingStopsAtLettersWithoutAPair)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"sz\u00df", key), kSuccess);
    // The sharp s stays as it is while the letters around it fold. It must not widen to SS, or the
    // next lookup would find this key.
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"SZ\u00df", key), kSuccess);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"SZSS", key), Code(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"dotless\u0131", key), kSuccess);
    // The dotless i (U+0131) is a letter of its own here, although general Unicode rules give it
    // the capital I.
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"DOTLESSI", key), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryKeys, EmptyNamesInAPathAreBadPaths)
{
    Key key;
    // An empty name at the start, in the middle, and at the end after a doubled separator.
    for (const char16_t* path : {u"\\SOFTWARE", u"SOFTWARE\\\\Tavrel", u"SOFTWARE\\\\"}) {
        EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, path, key), Code(ERROR_BAD_PATHNAME));
        EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, path, key), Code(ERROR_BAD_PATHNAME));
    }
    // A single separator at the end is allowed and names the same key as the path without it.
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\", key), kSuccess);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"SOFTWARE", key), kSuccess);
}

TEST_F(RegistryKeys, EmptySubkeyOpensTheKeyItself)
{
    Key parent;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A", parent), kSuccess);
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &same), kSuccess);
    // For a predefined root the answer is the root handle itself, not a new one.
    EXPECT_EQ(same, HKEY_CURRENT_USER);
    Key again;
    ASSERT_EQ(OpenKey(parent.Get(), u"", again), kSuccess);
    // For an ordinary key a second handle is made. Each Key can then close its own, and the new
    // one works for creating subkeys.
    EXPECT_NE(again.Get(), parent.Get());
    Key child;
    EXPECT_EQ(CreateKey(again.Get(), u"B", child), kSuccess);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"A\\B", child), kSuccess);
}

TEST_F(RegistryKeys, DeleteKeyRefusesKeysWithSubkeysAndTheRoots)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A\\B", key), kSuccess);
    // A still has the subkey B, and this function removes only keys without subkeys.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"A"), Code(ERROR_ACCESS_DENIED));
    // An empty name means the key of the handle, here a root, which can't be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), Code(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"a\\b"), kSuccess);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"A\\B"), Code(ERROR_FILE_NOT_FOUND));
    // Works now, since B went two steps earlier.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"A"), kSuccess);
    EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
    // A null name is a wrong argument, unlike the empty name above.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), Code(ERROR_INVALID_PARAMETER));
}

TEST_F(RegistryKeys, DeleteKeyWithEmptyNameDeletesTheOpenKey)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A\\B", key), kSuccess);
    // The handle's own key is the target, so B goes without its path being given.
    EXPECT_EQ(RegDeleteKeyW(key.Get(), u""), kSuccess);
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"A\\B", key), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryKeys, DeleteTreeRemovesTheKeyAndEverythingBelow)
{
    Key key;
    // {X} gets two subkeys and a value, {Y} is a neighbour that has to survive.
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", key), kSuccess);
    ASSERT_EQ(veyra::test::SetBytes(key.Get(), u"ThreadingModel", REG_SZ,
                                    veyra::test::StringBytes(u"Both")),
              kSuccess);
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\TypeLib", key), kSuccess);
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, u"CLSID\\{Y}", key), kSuccess);
    // Given in lower case: the name of the tree to delete is matched without regard to case as
    // well.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"clsid\\{x}"), kSuccess);
    Key clsid;
    ASSERT_EQ(OpenKey(HKEY_CLASSES_ROOT, u"CLSID", clsid), kSuccess);
    EXPECT_EQ(SubkeyNames(clsid.Get()), std::vector<std::u16string>{u"{Y}"});
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{X}"), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryKeys, DeleteTreeWithoutSubkeyEmptiesButKeepsTheKey)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A\\B\\C", key), kSuccess);
    Key a;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"A", a), kSuccess);
    // A value on A itself, so the test can tell whether values go along with the subkeys.
    ASSERT_EQ(veyra::test::SetBytes(a.Get(), u"v", REG_DWORD, std::string(4, '\1')), kSuccess);
    // Without a subkey name only the contents go. The handle stays usable for the two listings
    // that follow, and A can still be opened.
    EXPECT_EQ(RegDeleteTreeW(a.Get(), nullptr), kSuccess);
    EXPECT_TRUE(SubkeyNames(a.Get()).empty());
    EXPECT_TRUE(veyra::test::ValueNames(a.Get()).empty());
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"A", key), kSuccess);
}

TEST_F(RegistryKeys, DeleteTreeOfTheOpenKeyNeedsTheRightsToEmptyIt)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A\\B", key), kSuccess);
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"A", key, KEY_READ), kSuccess);
    // Here the handle's own key would be emptied, and a handle opened with KEY_READ doesn't have
    // the rights for that.
    EXPECT_EQ(RegDeleteTreeW(key.Get(), nullptr), Code(ERROR_ACCESS_DENIED));
    // With a subkey named, the same read-only handle is enough.
    EXPECT_EQ(RegDeleteTreeW(key.Get(), u"B"), kSuccess);
}

TEST_F(RegistryKeys, HandleOfADeletedKeyReportsKeyDeleted)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Gone", key), kSuccess);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Gone"), kSuccess);
    // A new key under the old name. If a handle were tied to its path, the old one would now
    // quietly reach this key; the calls below show that it stays tied to the deleted one.
    Key recreated;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Gone", recreated), kSuccess);

    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"v", nullptr, nullptr, nullptr, &size),
              Code(ERROR_KEY_DELETED));
    EXPECT_EQ(veyra::test::SetBytes(key.Get(), u"v", REG_BINARY, "x"), Code(ERROR_KEY_DELETED));
    EXPECT_EQ(RegDeleteValueW(key.Get(), u"v"), Code(ERROR_KEY_DELETED));
    Key child;
    EXPECT_EQ(CreateKey(key.Get(), u"Child", child), Code(ERROR_KEY_DELETED));
    // Even the empty name, which otherwise gives another handle to the same key, is refused.
    EXPECT_EQ(OpenKey(key.Get(), u"", child), Code(ERROR_KEY_DELETED));
    WCHAR name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              Code(ERROR_KEY_DELETED));
    // The handle outlives its key and can still be closed. Release hands it over, so the Key
    // object doesn't close it a second time.
    EXPECT_EQ(RegCloseKey(key.Release()), kSuccess);
}

TEST_F(RegistryKeys, UnknownAndClosedHandlesAreInvalid)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A", key), kSuccess);
    // Taken out of the Key, which must not close it again after the explicit close below.
    const HKEY closed = key.Release();
    ASSERT_EQ(RegCloseKey(closed), kSuccess);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(closed, u"v", nullptr, nullptr, nullptr, &size),
              Code(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(closed), Code(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(nullptr), Code(ERROR_INVALID_HANDLE));
    // The cast through LONG makes the value negative, so widening to 64 bits fills the upper half
    // with ones, as in the predefined handles. No hive is kept for this root, so it counts as an
    // unknown handle.
    const auto localMachine = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000002)));
    EXPECT_EQ(OpenKey(localMachine, u"SOFTWARE", key), Code(ERROR_INVALID_HANDLE));
    // A predefined root may be closed and answers success, unlike the null and closed handles
    // above.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), kSuccess);
}

TEST_F(RegistryKeys, HandleRightsAreEnforced)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"A", key), kSuccess);
    Key reader;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"A", reader, KEY_READ), kSuccess);
    EXPECT_EQ(veyra::test::SetBytes(reader.Get(), u"v", REG_BINARY, "x"),
              Code(ERROR_ACCESS_DENIED));
    Key child;
    // Creating a key that is missing needs a right on the parent, which KEY_READ doesn't include.
    EXPECT_EQ(CreateKey(reader.Get(), u"New", child), Code(ERROR_ACCESS_DENIED));

    Key writer;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"A", writer, KEY_WRITE), kSuccess);
    EXPECT_EQ(veyra::test::SetBytes(writer.Get(), u"v", REG_BINARY, "x"), kSuccess);
    DWORD size = 0;
    // Rights don't imply one another: a handle opened with KEY_WRITE stored this value but may not
    // query it.
    EXPECT_EQ(RegQueryValueExW(writer.Get(), u"v", nullptr, nullptr, nullptr, &size),
              Code(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateKey(writer.Get(), u"New", child), kSuccess);
    // Opening an existing key below needs no right on the parent.
    EXPECT_EQ(CreateKey(reader.Get(), u"New", child), kSuccess);
}

TEST_F(RegistryKeys, CreateRefusesWhatIsNotKept)
{
    HKEY key = nullptr;
    // Each of the four calls has one argument wrong: an option for a volatile key, a reserved
    // value other than 0, no name, and no place for the handle.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A", 0, nullptr, 1 /* volatile */, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              Code(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A", 1, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              Code(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              Code(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              nullptr, nullptr),
              Code(ERROR_INVALID_PARAMETER));
}

TEST_F(RegistryKeys, SubkeysEnumerateInNameOrderWithoutRegardToCase)
{
    Key key;
    // Made out of order and in mixed case. Sorting by character code would put B2 and C before a
    // and b.
    for (const char16_t* name : {u"b", u"C", u"a", u"B2"}) {
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, std::u16string(u"E\\") + name, key), kSuccess);
    }
    Key e;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"E", e), kSuccess);
    EXPECT_EQ(SubkeyNames(e.Get()), (std::vector<std::u16string>{u"a", u"b", u"B2", u"C"}));
}

TEST_F(RegistryKeys, SubkeyNameThatDoesNotFitIsMoreData)
{
    Key key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"E\\Name", key), kSuccess);
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"E", key), kSuccess);
    // Filled with x, so that a name copied only in part would show.
    WCHAR name[5] = {u'x', u'x', u'x', u'x', u'x'};
    DWORD length = 4;  // "Name" needs 5 with its terminator
    EXPECT_EQ(RegEnumKeyExW(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              Code(ERROR_MORE_DATA));
    // When the name doesn't fit, the buffer is left alone rather than filled with as much as there
    // is room for.
    EXPECT_EQ(name[0], u'x');
    // The length goes in with room for the terminator and comes out without it: 5 in, 4 back for
    // "Name".
    length = 5;
    FILETIME written{};
    // Starts as "zz" with a length of 4, so the empty class name that comes back can be told from
    // a buffer nobody wrote.
    WCHAR className[4] = u"zz";
    DWORD classLength = 4;
    ASSERT_EQ(
        RegEnumKeyExW(key.Get(), 0, name, &length, nullptr, className, &classLength, &written),
        kSuccess);
    EXPECT_EQ(std::u16string(name), u"Name");
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(classLength, 0u);
    EXPECT_EQ(className[0], u'\0');
    // Written within this century: 2001-01-01 is 0x01C07385C89DC000 in FILETIME ticks.
    EXPECT_GT((ULONGLONG(written.dwHighDateTime) << 32) | written.dwLowDateTime,
              0x01C07385C89DC000ull);
    // The length is still 4 from the call before, too short for "Name", but index 1 is past the
    // only subkey and that is what gets reported.
    EXPECT_EQ(RegEnumKeyExW(key.Get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              Code(ERROR_NO_MORE_ITEMS));
}

}  // namespace
