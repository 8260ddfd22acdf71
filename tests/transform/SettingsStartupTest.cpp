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

// A value of the wrong type or size, as veyra-reg add stores one: the start-up
// does what the stored rules say for it, no more. A whole record is taken
// whatever its type; a shorter value's bytes start the record it stores and
// applies, which the version check then refuses or takes; a longer one is
// logged and replaced by the defaults, never half taken.
struct DamagedValue {
    const char* name;
    DWORD type;
    std::string stored;
    std::string record;  // what the start-up applies, and stores when it is no whole record
    DWORD storedType;    // the type of the value afterwards
    bool applied;
    std::string logged;
};

void PrintTo(const DamagedValue& value, std::ostream* out)
{
    *out << value.name;
}

class DamagedSettingsValue : public SettingsStartupTest,
                             public ::testing::WithParamInterface<DamagedValue> {};

TEST_P(DamagedSettingsValue, FollowsTheStoredRules)
{
    const DamagedValue& value = GetParam();
    StoreValue(value.type, value.stored);
    InitSettings();
    std::string bytes;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadValue(bytes, &type), veyra::test::kSuccess);
    EXPECT_EQ(bytes, value.record);
    EXPECT_EQ(type, value.storedType);
    if (value.applied) {
        ExpectApplied(value.record);
    } else {
        ExpectNotApplied();
    }
    EXPECT_TRUE(log_->contains(value.logged)) << value.logged;
}

std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

const std::string kDefaults = RecordBytes(DmftSettings{});

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedSettingsValue,
    ::testing::Values(
        // veyra-reg add ... /v 1.2 /t REG_SZ /d hello: twelve bytes over the
        // version numbers and the version text, which is then "o".
        DamagedValue{"TextHello", REG_SZ, Utf16Bytes(std::u16string(u"hello") + u'\0'),
                     Utf16Bytes(std::u16string(u"hello") + u'\0') + kDefaults.substr(12),
                     REG_BINARY, false,
                     " DMFT version doesn't match, self version:1.0.0, client:o"},
        DamagedValue{"DwordOverTheMajorVersion", REG_DWORD, std::string("\x07\0\0\0", 4),
                     std::string("\x07\0\0\0", 4) + kDefaults.substr(4), REG_BINARY, true,
                     "settings size not match ,4, 112"},
        DamagedValue{"WholeRecordAsText", REG_SZ, RecordBytes(MarkedRecord()),
                     RecordBytes(MarkedRecord()), REG_SZ, true, "ulRotate_Status:1025"},
        DamagedValue{"LongerBinary", REG_BINARY, RecordBytes(MarkedRecord()) + "more", kDefaults,
                     REG_BINARY, true, "RegQueryValueEx Failed, errorcode:234 , lastError:0"},
        DamagedValue{"EmptyBinary", REG_BINARY, "", kDefaults, REG_BINARY, true,
                     "settings size not match ,0, 112"}),
    [](const ::testing::TestParamInfo<DamagedValue>& info) { return info.param.name; });

TEST_F(SettingsStartupTest, UnusableRegistryStillAppliesTheDefaults)
{
    prefix_.WriteFile("blocker", "a file where a folder would be");
    setenv("VEYRA_PREFIX", (prefix_.Path() / "blocker" / "prefix").c_str(), 1);
    InitSettings();
    ExpectApplied(RecordBytes(DmftSettings{}));
    EXPECT_EQ(RecordsOf("saveSettingsToRegistry").size(), 1u);
}

}  // namespace
