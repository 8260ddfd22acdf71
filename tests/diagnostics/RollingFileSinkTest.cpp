/*
 * Checks the log file that RollingFileSink writes: when it is opened, how lines end, when it rolls
 * over and what happens if the file system refuses. The fixture installs the sink in the process
 * logger, logs through it and reads the files back from a temporary prefix. The sink opens its
 * file at the first record, so a test that needs earlier content or a missing folder must arrange
 * that before it logs.
 */
#include "diagnostics/Log.h"
#include "diagnostics/ProcessLogger.h"
#include "diagnostics/RollingFileSink.h"
#include "tests/diagnostics/LogFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>

namespace {

using veyra::RollingFileSink;
using veyra::Severity;
using veyra::test::FileContent;
using veyra::test::kByteOrderMark;
using veyra::test::RecordLine;
using veyra::test::TempFile;

// The path as the sink sees it; the tests reach the same file through TempFile and the prefix.
constexpr const char* kLogPath = "C:\\Windows\\Temp\\Veyra-Lnd.txt";
// 5 * 1024 * 1024 bytes, that is 5 MiB.
constexpr std::uint64_t kLimit = 5'242'880;

class RollingFileSinkTest : public ::testing::Test {
protected:
    void SetUp() override { veyra::test::CreateTempFolder(prefix_); }
    // The logger belongs to the process, so it is removed here or the next test would find this
    // test's sink still in place.
    void TearDown() override { veyra::UninstallLogger(); }

    void Install(std::uint64_t limit = kLimit)
    {
        // Three files in total: the current one and two older generations.
        sink_ = std::make_shared<RollingFileSink>(kLogPath, limit, 3);
        ASSERT_TRUE(veyra::InstallLogger({sink_}, Severity::Debug));
    }
    // The tests' records are logged from this one statement, which is why a single kLogFunction
    // fits them.
    static void Log(const char* message) { VEYRA_LOG(Severity::Info) << message; }
    std::string File(const std::string& name = "Veyra-Lnd.txt") const
    {
        return FileContent(TempFile(prefix_, name));
    }
    void Prefill(const std::string& content) const
    {
        // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of
        // the statement, before the sink opens the file.
        std::ofstream(TempFile(prefix_, "Veyra-Lnd.txt"), std::ios::binary) << content;
    }
    std::set<std::string> TempFolder() const
    {
        // A directory is listed in no fixed order; the set makes the result comparable.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(TempFile(prefix_, ""))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Declared before sink_ and so destroyed after it, which keeps the prefix in place until the
    // fixture has let go of the sink.
    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<RollingFileSink> sink_;
};

const std::string kLogFunction = "{anonymous}::RollingFileSinkTest::Log";

TEST_F(RollingFileSinkTest, FileIsOpenedAtTheFirstRecordWithTheMark)
{
    Install();
    EXPECT_FALSE(std::filesystem::exists(TempFile(prefix_, "Veyra-Lnd.txt")));
    Log("first");
    const std::string content = File();
    ASSERT_TRUE(content.starts_with(kByteOrderMark));
    // The first three bytes are the UTF-8 byte order mark, so the record begins at offset 3.
    EXPECT_TRUE(std::regex_match(content.substr(3), RecordLine("INFO", kLogFunction, "first")))
        << content;
}

TEST_F(RollingFileSinkTest, LineFeedsInsideTheMessageBecomeCrLf)
{
    Install();
    Log("one\ntwo");
    EXPECT_TRUE(std::regex_match(File().substr(3), RecordLine("INFO", kLogFunction, "one\r\ntwo")))
        << File();
}

TEST_F(RollingFileSinkTest, ExistingFileIsAppendedToWithoutANewMark)
{
    Prefill("earlier\r\n");
    Install();
    Log("later");
    const std::string content = File();
    ASSERT_TRUE(content.starts_with("earlier\r\n"));
    // "earlier" and its CR LF take nine bytes, and the record follows them directly.
    EXPECT_TRUE(std::regex_match(content.substr(9), RecordLine("INFO", kLogFunction, "later")));
}

// The file starts one byte over the limit. The first record is still appended to it, and only the
// second moves it to Veyra-Lnd.1.txt and starts a new file with its own mark.
TEST_F(RollingFileSinkTest, FileOverTheLimitRollsAtTheSecondRecord)
{
    const std::string big(kLimit + 1, 'x');
    Prefill(big);
    Install();
    Log("appended");
    EXPECT_FALSE(std::filesystem::exists(TempFile(prefix_, "Veyra-Lnd.1.txt")));
    Log("rolled");
    const std::string older = File("Veyra-Lnd.1.txt");
    ASSERT_TRUE(older.starts_with(big));
    EXPECT_TRUE(
        std::regex_match(older.substr(big.size()), RecordLine("INFO", kLogFunction, "appended")));
    const std::string current = File();
    ASSERT_TRUE(current.starts_with(kByteOrderMark));
    EXPECT_TRUE(std::regex_match(current.substr(3), RecordLine("INFO", kLogFunction, "rolled")));
}

// With r2 the file holding r1 becomes generation 1, and with r3 it becomes generation 2. With r4
// there is no place left for it, so r1 is gone while r2 and r3 each move up by one.
TEST_F(RollingFileSinkTest, ThreeFilesAtMostAndTheOldestGoesFirst)
{
    Install(10);  // every record but the first finds the file over the limit
    Log("r1");
    Log("r2");
    Log("r3");
    EXPECT_EQ(TempFolder(),
              (std::set<std::string>{"Veyra-Lnd.txt", "Veyra-Lnd.1.txt", "Veyra-Lnd.2.txt"}));
    Log("r4");
    EXPECT_EQ(TempFolder(),
              (std::set<std::string>{"Veyra-Lnd.txt", "Veyra-Lnd.1.txt", "Veyra-Lnd.2.txt"}));
    const struct {
        const char* file;
        const char* record;
    } expected[] = {{"Veyra-Lnd.txt", "r4"}, {"Veyra-Lnd.1.txt", "r3"}, {"Veyra-Lnd.2.txt", "r2"}};
    for (const auto& generation : expected) {
        const std::string content = File(generation.file);
        ASSERT_TRUE(content.starts_with(kByteOrderMark)) << generation.file;
        EXPECT_TRUE(std::regex_match(content.substr(3),
                                     RecordLine("INFO", kLogFunction, generation.record)))
            << generation.file << ": " << content;
    }
}

TEST_F(RollingFileSinkTest, FailedRenameIsIgnoredAndTheRecordStillWritten)
{
    Install(10);
    Log("r1");
    // Non-empty folders where the generations belong: nothing can be deleted,
    // renamed or replaced, so the current file stays and takes the record.
    std::filesystem::create_directories(TempFile(prefix_, "Veyra-Lnd.1.txt") / "blocker");
    std::filesystem::create_directories(TempFile(prefix_, "Veyra-Lnd.2.txt") / "blocker");
    Log("r2");
    // Both records follow a single mark, so the file was carried on rather than started again.
    const std::vector<std::string> lines = veyra::test::Lines(File().substr(3));
    ASSERT_EQ(lines.size(), 2u) << File();
    EXPECT_TRUE(std::regex_match(lines[0], RecordLine("INFO", kLogFunction, "r1")));
    EXPECT_TRUE(std::regex_match(lines[1], RecordLine("INFO", kLogFunction, "r2")));
}

// The first failed open is final: the folder exists again before the second record, yet no file
// appears.
TEST_F(RollingFileSinkTest, UnopenableFileDropsEveryRecordForGood)
{
    std::filesystem::remove(TempFile(prefix_, ""));
    Install();
    Log("lost");
    veyra::test::CreateTempFolder(prefix_);
    Log("lost too");
    EXPECT_FALSE(std::filesystem::exists(TempFile(prefix_, "Veyra-Lnd.txt")));
}

TEST_F(RollingFileSinkTest, RecordFromASignalHandlerIsWrittenAsAnyOther)
{
    Install();
    Log("before");
    // The text goes out as given, without time or severity, but its line feed still becomes CR LF.
    // A line one character over kMaxSignalLine is refused with false.
    EXPECT_TRUE(sink_->WriteFromSignalHandler("handler line\n"));
    EXPECT_TRUE(File().ends_with("] before\r\nhandler line\r\n"));
    EXPECT_FALSE(
        sink_->WriteFromSignalHandler(std::string(RollingFileSink::kMaxSignalLine + 1, 'y')));
}

// Generation 0 is the path itself. For others the number goes in before the last dot of the whole
// path, even if that dot is in a folder name, so C:\log.d\file gives C:\log.1.d\file. Without a
// dot it is added at the end.
TEST(RollingFileSinkNamesTest, GenerationsSplitThePathAtItsLastDot)
{
    const struct {
        const char* path;
        int generation;
        const char* name;
    } cases[] = {
        {kLogPath, 0, kLogPath},
        {kLogPath, 1, "C:\\Windows\\Temp\\Veyra-Lnd.1.txt"},
        {kLogPath, 2, "C:\\Windows\\Temp\\Veyra-Lnd.2.txt"},
        {"C:\\log.d\\file", 1, "C:\\log.1.d\\file"},
        {"C:\\log", 2, "C:\\log.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RollingFileSink::GenerationName(c.path, c.generation), c.name) << c.path;
    }
}

}  // namespace
