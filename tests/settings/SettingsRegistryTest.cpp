// The settings value in the current user's registry: loading it whole or not
// at all, and storing it.

#include "settings/SettingsRegistry.h"
#include "tests/settings/SettingsFixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::MatchesRegex;
using veyra::test::MarkedRecord;
using veyra::test::RecordBytes;

// Each test sets up the value through the fixture's raw registry helpers or through the save
// function, then compares whole records and the log, because the load function's result alone does
// not tell its failure cases apart.
class SettingsRegistryTest : public veyra::test::SettingsTest {};

TEST_F(SettingsRegistryTest, NoKeyLoadsNothingAndLogsNothing)
{
    const DmftSettings marked = MarkedRecord();
    // Marks instead of defaults, so a load that reset the record to its defaults would be noticed.
    DmftSettings settings = marked;
    EXPECT_FALSE(loadSettingsFromRegistry(&settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(marked));
    EXPECT_TRUE(log_->records().empty());
}

class StoredType : public SettingsRegistryTest, public ::testing::WithParamInterface<DWORD> {};

// The load checks the size of the value and not its type, so 112 bytes stored as a string or a
// DWORD are still taken as a record.
TEST_P(StoredType, WholeRecordIsReadWhateverTheType)
{
    const DmftSettings stored = MarkedRecord();
    StoreValue(GetParam(), RecordBytes(stored));
    DmftSettings settings;
    EXPECT_TRUE(loadSettingsFromRegistry(&settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(stored));
    EXPECT_TRUE(log_->records().empty());
}

INSTANTIATE_TEST_SUITE_P(Types, StoredType,
                         ::testing::Values(REG_BINARY, REG_NONE, REG_SZ, REG_DWORD, REG_MULTI_SZ));

TEST_F(SettingsRegistryTest, ShorterValueIsRefusedButLeftAtTheRecordsStart)
{
    const std::string stored = RecordBytes(MarkedRecord()).substr(0, 100);
    StoreValue(REG_BINARY, stored);
    const DmftSettings defaults;
    DmftSettings settings;
    EXPECT_FALSE(loadSettingsFromRegistry(&settings));
    // The query writes straight into the caller's record before the size is checked, so a false
    // result does not promise an unchanged record: here the first 100 bytes are the stored ones
    // and the last 12 are still defaults.
    EXPECT_EQ(RecordBytes(settings), stored + RecordBytes(defaults).substr(100));

    const std::vector<veyra::LoggedRecord> records = RecordsOf("loadSettingsFromRegistry");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Error);
    EXPECT_EQ(records[0].message, "settings size not match ,100, 112");
}

TEST_F(SettingsRegistryTest, EmptyValueIsRefused)
{
    // The query itself succeeds with zero bytes, so this is reported as a size mismatch and not as
    // a failed query, and no byte of the record changes.
    StoreValue(REG_BINARY, "");
    const DmftSettings marked = MarkedRecord();
    DmftSettings settings = marked;
    EXPECT_FALSE(loadSettingsFromRegistry(&settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(marked));
    EXPECT_TRUE(log_->contains("settings size not match ,0, 112"));
}

// Both cases open the key and fail in the query: 234 is the Win32 code for more data than the
// buffer holds, 2 the one for a value that is not found.
struct QueryFailure {
    const char* name;
    bool storeValue;  // a 120-byte value, or the key without the value
    int code;
};

class FailedQuery : public SettingsRegistryTest,
                    public ::testing::WithParamInterface<QueryFailure> {};

TEST_P(FailedQuery, LogsTheCodeAndLeavesTheRecord)
{
    if (GetParam().storeValue) {
        // 112 bytes plus 8 make 120, more than the record can take, so the query refuses to copy;
        // unlike a shorter value, this leaves the record untouched.
        StoreValue(REG_BINARY, RecordBytes(MarkedRecord()) + std::string(8, '\x5A'));
    } else {
        // With the key present and the value absent the load logs an error, whereas a missing key
        // is silent.
        veyra::test::Key key;
        ASSERT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER, veyra::test::kSettingsKey, key),
                  veyra::test::kSuccess);
    }
    const DmftSettings defaults;
    DmftSettings settings;
    EXPECT_FALSE(loadSettingsFromRegistry(&settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(defaults));

    const std::vector<veyra::LoggedRecord> records = RecordsOf("loadSettingsFromRegistry");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Error);
    // The result code is fixed by the case, but the last-error number is not, so any digits match
    // there.
    EXPECT_THAT(records[0].message,
                MatchesRegex("RegQueryValueEx Failed, errorcode:" +
                             std::to_string(GetParam().code) + " , lastError:[0-9]+"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedQuery,
                         ::testing::Values(QueryFailure{"LongerValue", true, 234},
                                           QueryFailure{"MissingValue", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsRegistryTest, SaveCreatesTheWholeKeyPath)
{
    const DmftSettings settings = MarkedRecord();
    EXPECT_TRUE(saveSettingsToRegistry(&settings));

    std::string bytes;
    // Starts as a different type, so REG_BINARY below can only come from the stored value.
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadValue(bytes, &type), veyra::test::kSuccess);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(bytes, RecordBytes(settings));
    EXPECT_TRUE(log_->records().empty());

    DmftSettings loaded;
    EXPECT_TRUE(loadSettingsFromRegistry(&loaded));
    EXPECT_EQ(RecordBytes(loaded), RecordBytes(settings));
}

TEST_F(SettingsRegistryTest, SaveReplacesAValueOfAnotherTypeAndSize)
{
    // Both the type and the length differ from a record's, so a save that kept the old type or
    // left a tail of the 300 bytes would show.
    StoreValue(REG_SZ, std::string(300, 'x'));
    const DmftSettings settings;
    EXPECT_TRUE(saveSettingsToRegistry(&settings));
    std::string bytes;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadValue(bytes, &type), veyra::test::kSuccess);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(bytes, RecordBytes(settings));
}

// A prefix below a plain file: the registry database cannot be opened or made.
class UnusableRegistryTest : public SettingsRegistryTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the memory log that both tests read.
        SettingsRegistryTest::SetUp();
        prefix_.WriteFile("blocker", "a file where a folder would be");
        // The path runs through a plain file, so no folder can be created there and the registry
        // calls of the test fail.
        setenv("VEYRA_PREFIX", (prefix_.Path() / "blocker" / "prefix").c_str(), 1);
    }
};

TEST_F(UnusableRegistryTest, SaveReportsTheRegistrysCode)
{
    // Makes the create call directly to learn which code this set-up yields, so the test does not
    // depend on a particular number; the assertion below stops the test if the registry turns out
    // to be usable.
    HKEY probe = nullptr;
    const LONG expected =
        RegCreateKeyExW(HKEY_CURRENT_USER, veyra::test::kSettingsKey.c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &probe, nullptr);
    ASSERT_NE(expected, veyra::test::kSuccess);

    const DmftSettings settings;
    EXPECT_FALSE(saveSettingsToRegistry(&settings));
    const std::vector<veyra::LoggedRecord> records = RecordsOf("saveSettingsToRegistry");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Error);
    EXPECT_THAT(records[0].message, MatchesRegex("RegCreateKeyEx Failed, errorcode:" +
                                                 std::to_string(expected) + " , lastError:[0-9]+"));
}

// A key that cannot be opened is treated like a missing one, with a false result and no log
// record, while a save in the same state logs an error.
TEST_F(UnusableRegistryTest, LoadFailsSilently)
{
    DmftSettings settings;
    EXPECT_FALSE(loadSettingsFromRegistry(&settings));
    EXPECT_TRUE(log_->records().empty());
}

}  // namespace
