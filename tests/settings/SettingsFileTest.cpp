// The settings file of the install folder: the raw record, its JSON text, and
// the reader that applies it.

#include "settings/SettingsFile.h"
#include "settings/SettingsJson.h"
#include "tests/settings/SettingsFixture.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using veyra::test::MarkedRecord;
using veyra::test::RecordBytes;

// The path as the code under test spells it; InstallFolder() and HostFile() name the same place on
// the host, below the prefix's drive_c, so the two spellings must change together.
constexpr const char* kSettingsFile = "C:\\Program Files\\Tavrel\\Veyra\\settings.dat";

class SettingsFileTest : public veyra::test::SettingsTest {
protected:
    std::filesystem::path InstallFolder() const
    {
        return prefix_.Path() / "drive_c" / "Program Files" / "Tavrel" / "Veyra";
    }
    std::filesystem::path HostFile() const { return InstallFolder() / "settings.dat"; }

    void WriteHostFile(const std::string& content) const
    {
        std::filesystem::create_directories(InstallFolder());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a test calls the loader; binary mode keeps them exact.
        std::ofstream(HostFile(), std::ios::binary) << content;
    }

    std::string HostFileContent() const
    {
        std::ifstream in(HostFile(), std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a test for absence has to ask
        // the file system instead.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Checks the three process globals a load sets: the record itself, compared byte for byte, and
    // the two flags, which are both 1 even when the defaults were the fallback.
    void ExpectApplied(const DmftSettings& settings)
    {
        EXPECT_EQ(RecordBytes(CurrentSettings.load()), RecordBytes(settings));
        EXPECT_EQ(EnableEffects, 1);
        EXPECT_EQ(SettingsChanged, 1);
    }
};

TEST_F(SettingsFileTest, PathIsTheInstallFoldersSettingsFile)
{
    EXPECT_EQ(GetSettingsFilePath(), kSettingsFile);
    EXPECT_EQ(GetSettingsFilePath(), kSettingsFile);
}

TEST_F(SettingsFileTest, MissingFileIsCreatedWithTheDefaultsWhichApply)
{
    // The folder has to exist first, because the loader creates the file but not the folder, as
    // the next test shows.
    std::filesystem::create_directories(InstallFolder());
    CMft0::LoadSettingsFile();
    EXPECT_EQ(HostFileContent(), RecordBytes(DmftSettings{}));
    ExpectApplied(DmftSettings{});
    EXPECT_EQ(SettingsFilePath, kSettingsFile);

    const std::vector<veyra::LoggedRecord> records = RecordsOf("CMft0::LoadSettingsFile");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Info);
    EXPECT_EQ(records[0].message, std::string("Settings Path:") + kSettingsFile);
}

TEST_F(SettingsFileTest, MissingInstallFolderStillAppliesTheDefaults)
{
    CMft0::LoadSettingsFile();
    EXPECT_FALSE(std::filesystem::exists(HostFile()));
    ExpectApplied(DmftSettings{});
}

TEST_F(SettingsFileTest, WholeRecordIsAppliedAndTheFileKept)
{
    const std::string stored = RecordBytes(MarkedRecord());
    WriteHostFile(stored);
    CMft0::LoadSettingsFile();
    ExpectApplied(MarkedRecord());
    EXPECT_EQ(HostFileContent(), stored);
}

class WrongSize : public SettingsFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(WrongSize, AppliesTheDefaultsAndLeavesTheFile)
{
    // The marked record is 112 bytes and the suffix adds 10, so the cut can fall on either side of
    // the full size: 111 loses the last byte, 113 keeps one extra, 122 keeps all ten.
    const std::string stored = (RecordBytes(MarkedRecord()) + "0123456789").substr(0, GetParam());
    WriteHostFile(stored);
    CMft0::LoadSettingsFile();
    ExpectApplied(DmftSettings{});
    EXPECT_EQ(HostFileContent(), stored);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WrongSize, ::testing::Values(0u, 1u, 111u, 113u, 122u));

TEST_F(SettingsFileTest, FolderInThePlaceOfTheFileAppliesTheDefaults)
{
    std::filesystem::create_directories(HostFile());
    CMft0::LoadSettingsFile();
    ExpectApplied(DmftSettings{});
    EXPECT_TRUE(std::filesystem::is_directory(HostFile()));
}

TEST_F(SettingsFileTest, UnknowableExistenceRaisesBeforeAnythingIsApplied)
{
    std::filesystem::create_directories(InstallFolder());
    // A link to itself: the status query fails with neither "not found" code.
    std::filesystem::create_symlink("settings.dat", HostFile());
    EXPECT_THROW(CMft0::LoadSettingsFile(), std::filesystem::filesystem_error);
    // The defaults are also the starting value here, so this line alone could not tell an applied
    // default from no change; the two flags still at 0 can.
    EXPECT_EQ(RecordBytes(CurrentSettings.load()), RecordBytes(DmftSettings{}));
    EXPECT_EQ(EnableEffects, 0);
    EXPECT_EQ(SettingsChanged, 0);
}

TEST_F(SettingsFileTest, RawWriterReplacesTheFileWithTheRecord)
{
    // Longer than the 112-byte record, so an overwrite without truncation would leave a visible
    // tail.
    WriteHostFile(std::string(500, 'x'));
    const DmftSettings settings = MarkedRecord();
    WriteSettingsFile(kSettingsFile, &settings);
    EXPECT_EQ(HostFileContent(), RecordBytes(settings));
}

TEST_F(SettingsFileTest, JsonWriterWritesThePackedTextWithCrLf)
{
    WriteHostFile(std::string(5000, 'x'));
    const DmftSettings settings = MarkedRecord();
    WriteSettingsJsonFile(kSettingsFile, settings);

    std::string packed;
    packSettings(settings, packed);
    std::string expected;
    for (const char c : packed) {
        // The packed text has bare line feeds, and the file form differs only by a carriage return
        // before each.
        if (c == '\n') {
            expected += '\r';
        }
        expected += c;
    }
    const std::string written = HostFileContent();
    EXPECT_EQ(written, expected);
    // The 59 lines are joined by 58 line breaks, with none after the closing brace.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 58);
    EXPECT_EQ(written.back(), '}');
}

TEST_F(SettingsFileTest, WritersIntoAMissingFolderChangeNothing)
{
    const DmftSettings settings;
    WriteSettingsFile(kSettingsFile, &settings);
    WriteSettingsJsonFile(kSettingsFile, settings);
    EXPECT_FALSE(std::filesystem::exists(InstallFolder()));
}

}  // namespace
