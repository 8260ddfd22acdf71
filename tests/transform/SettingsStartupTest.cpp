// The settings start-up: load the stored record, store the record held when no
// whole one could be read, apply it.

#include "tests/settings/SettingsFixture.h"
#include "transform/ProcessState.h"
#include "transform/SettingsStartup.h"

namespace {

using veyra::test::MarkedRecord;
using veyra::test::RecordBytes;

class SettingsStartupTest : public veyra::test::SettingsTest {
protected:
    // The stored value after the start-up, which must be a REG_BINARY record.
    std::string StoredRecord()
    {
        std::string bytes;
        DWORD type = REG_NONE;
        EXPECT_EQ(ReadValue(bytes, &type), veyra::test::kSuccess);
        EXPECT_EQ(type, REG_BINARY);
        return bytes;
    }

    void ExpectApplied(const std::string& record)
    {
        EXPECT_EQ(RecordBytes(CurrentSettings.load()), record);
        EXPECT_EQ(EnableEffects, 1);
        EXPECT_EQ(SettingsChanged, 1);
    }

    void ExpectNotApplied()
    {
        EXPECT_EQ(RecordBytes(CurrentSettings.load()), RecordBytes(DmftSettings{}));
        EXPECT_EQ(EnableEffects, 0);
        EXPECT_EQ(SettingsChanged, 0);
    }
};

DmftSettings WithForeignVersion(DmftSettings settings)
{
    settings.ustrDMFTVersion[4] = u'9';
    return settings;
}

TEST_F(SettingsStartupTest, FreshPrefixStoresAndAppliesTheDefaults)
{
    InitSettings();
    const std::string defaults = RecordBytes(DmftSettings{});
    EXPECT_EQ(StoredRecord(), defaults);
    ExpectApplied(defaults);
    EXPECT_TRUE(RecordsOf("loadSettingsFromRegistry").empty());
    EXPECT_TRUE(RecordsOf("saveSettingsToRegistry").empty());
}

TEST_F(SettingsStartupTest, StoredRecordIsAppliedAndLeftAsStored)
{
    const std::string marked = RecordBytes(MarkedRecord());
    StoreValue(REG_DWORD, marked);
    InitSettings();
    ExpectApplied(marked);

    std::string bytes;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadValue(bytes, &type), veyra::test::kSuccess);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(bytes, marked);
}

TEST_F(SettingsStartupTest, ShorterValueIsCompletedFromTheDefaultsStoredAndApplied)
{
    const std::string stored = RecordBytes(MarkedRecord()).substr(0, 100);
    StoreValue(REG_BINARY, stored);
    InitSettings();
    const std::string completed = stored + RecordBytes(DmftSettings{}).substr(100);
    EXPECT_EQ(StoredRecord(), completed);
    ExpectApplied(completed);
    EXPECT_TRUE(log_->contains("settings size not match ,100, 112"));
}

TEST_F(SettingsStartupTest, LongerValueIsReplacedByTheDefaults)
{
    StoreValue(REG_BINARY, RecordBytes(MarkedRecord()) + "tail");
    InitSettings();
    const std::string defaults = RecordBytes(DmftSettings{});
    EXPECT_EQ(StoredRecord(), defaults);
    ExpectApplied(defaults);
}

TEST_F(SettingsStartupTest, StoredForeignVersionIsKeptButInert)
{
    const std::string foreign = RecordBytes(WithForeignVersion(MarkedRecord()));
    StoreValue(REG_BINARY, foreign);
    InitSettings();
    EXPECT_EQ(StoredRecord(), foreign);
    ExpectNotApplied();
    EXPECT_TRUE(log_->contains(" DMFT version doesn't match, self version:1.0.0, client:1.0.9"));
}

TEST_F(SettingsStartupTest, ShortValueWithForeignVersionIsStoredButInert)
{
    const std::string stored = RecordBytes(WithForeignVersion(DmftSettings{})).substr(0, 24);
    StoreValue(REG_BINARY, stored);
    InitSettings();
    EXPECT_EQ(StoredRecord(), stored + RecordBytes(DmftSettings{}).substr(24));
    ExpectNotApplied();
}

TEST_F(SettingsStartupTest, UnusableRegistryStillAppliesTheDefaults)
{
    prefix_.WriteFile("blocker", "a file where a folder would be");
    setenv("VEYRA_PREFIX", (prefix_.Path() / "blocker" / "prefix").c_str(), 1);
    InitSettings();
    ExpectApplied(RecordBytes(DmftSettings{}));
    EXPECT_EQ(RecordsOf("saveSettingsToRegistry").size(), 1u);
}

}  // namespace
