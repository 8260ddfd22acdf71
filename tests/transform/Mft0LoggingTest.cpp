/*
 * Checks how InitLogging opens the log file of the process and passes its appender to the
 * plug-ins. A test creates a transform, gives it LoggingPlugin objects through Mft0TestPeer, calls
 * InitLogging and reads Veyra-Lnd.txt back from the temporary prefix. The first call opens the
 * file and calls the plug-ins; later ones, on the same object or another, only add a record. This
 * state belongs to the process and the fixture does not reset it, so each test needs a process in
 * which logging has not been set up.
 */
#include "diagnostics/Log.h"
#include "diagnostics/LogSetup.h"
#include "platform/atl/ComObject.h"
#include "tests/diagnostics/LogFile.h"
#include "tests/support/ControlServerReady.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <spdlog/logger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <regex>
#include <thread>
#include <vector>

namespace {

using veyra::Severity;
using veyra::test::RecordLine;

// A plug-in that keeps what initLogging hands it and can log through it.
class LoggingPlugin final : public Transform {
public:
    int processFrame(cv::Mat&, cv::Mat&, DmftSettings*, FrameRecord*, bool*) override { return 0; }
    int initLogging(Severity severity, const std::shared_ptr<spdlog::sinks::sink>& sink) override
    {
        ++calls;
        givenSeverity = severity;
        appender = sink;
        // A logger of the plug-in's own, but on the sink it was given, so its records and the
        // system's meet in one appender. The severity is only kept for the checks; the logger
        // stays at spdlog's default level, which lets errors through.
        logger = std::make_shared<spdlog::logger>("plugin", sink);
        return 0;
    }
    // Atomic because InitLogging runs on several threads in the concurrent test.
    std::atomic<int> calls{0};
    Severity givenSeverity{};
    std::shared_ptr<spdlog::sinks::sink> appender;
    std::shared_ptr<spdlog::logger> logger;
};

class Mft0LoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inventory's thread would write its records into the file too.
        InventoryStarted = 1;
        // The log file cannot be opened without this folder; the last test removes it for that
        // very purpose.
        veyra::test::CreateTempFolder(prefix_);
    }

    // Once the control server that the first construction starts listens,
    // its thread writes no more records to compete with the test's.
    static ComPtr<IMFTransform> Create(CMft0** object)
    {
        ATL::CComObject<CMft0>* created = nullptr;
        EXPECT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        EXPECT_TRUE(veyra::test::WaitForControlServer());
        *object = created;
        return ComPtr<IMFTransform>(created);
    }
    std::string LogFile() const
    {
        return veyra::test::FileContent(veyra::test::TempFile(prefix_, "Veyra-Lnd.txt"));
    }
    std::vector<std::string> LogLines() const
    {
        const std::string content = LogFile();
        EXPECT_TRUE(content.starts_with(veyra::test::kByteOrderMark));
        // Cuts off the three bytes of the byte order mark, which would otherwise keep the first
        // line from matching a record pattern. Callers need a log file that has been opened.
        return veyra::test::Lines(content.substr(3));
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(Mft0LoggingTest, NothingIsLoggedOrWrittenBeforeTheSetUp)
{
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    // Even the highest severity is refused, which shows that construction alone installs no
    // logger.
    EXPECT_FALSE(veyra::LogAdmits(Severity::Fatal));
    EXPECT_FALSE(std::filesystem::exists(veyra::test::TempFile(prefix_, "Veyra-Lnd.txt")));
}

TEST_F(Mft0LoggingTest, FirstSetUpOpensTheFileWithItsRecordAndHandsTheAppenderOn)
{
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    LoggingPlugin first;
    LoggingPlugin second;
    Mft0TestPeer::SetPlugins(*mft, {&first, &second});
    EXPECT_EQ(mft->InitLogging(), 0);
    EXPECT_EQ(LoggingInitialized.load(), 1);
    const std::vector<std::string> lines = LogLines();
    // The transform was constructed before the logger existed, so none of its construction records
    // are here, only the one from InitLogging.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], RecordLine("INFO", "CMft0::InitLogging", "InitLogging")))
        << lines[0];
    for (const LoggingPlugin* plugin : {&first, &second}) {
        EXPECT_EQ(plugin->calls.load(), 1);
        EXPECT_EQ(plugin->givenSeverity, Severity::Debug);
        // Compares the pointers: each plug-in must hold the very appender of the log file, not one
        // of its own on the same file.
        EXPECT_EQ(plugin->appender, veyra::LogFileAppender());
    }
}

TEST_F(Mft0LoggingTest, SecondSetUpOnlySaysSo)
{
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    LoggingPlugin plugin;
    Mft0TestPeer::SetPlugins(*mft, {&plugin});
    mft->InitLogging();
    CMft0* other = nullptr;
    // This construction happens with the logger in place and may add lines of its own, so the test
    // counts matching lines and not the length of the file.
    const ComPtr<IMFTransform> otherTransform = Create(&other);
    Mft0TestPeer::SetPlugins(*other, {&plugin});
    EXPECT_EQ(mft->InitLogging(), 0);
    EXPECT_EQ(other->InitLogging(), 0);
    // The plug-in sits in both objects, yet only the very first set-up called it.
    EXPECT_EQ(plugin.calls.load(), 1);
    std::size_t again = 0;
    for (const std::string& line : LogLines()) {
        again += std::regex_match(
            line, RecordLine("INFO", "CMft0::InitLogging", "Don't InitLogging again"));
    }
    EXPECT_EQ(again, 2u);
}

TEST_F(Mft0LoggingTest, DebugRecordsAreWrittenVerboseOnesNot)
{
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    mft->InitLogging();  // no plug-ins: the logger and the file all the same
    VEYRA_LOG(Severity::Debug) << "debug record";
    VEYRA_LOG(Severity::Verbose) << "verbose record";
    const std::string content = LogFile();
    // The level column is five characters wide, so DEBUG is followed by one space where INFO has
    // two.
    EXPECT_NE(content.find(" DEBUG ["), std::string::npos);
    EXPECT_NE(content.find("] debug record\r\n"), std::string::npos);
    EXPECT_EQ(content.find("verbose record"), std::string::npos);
}

// A plug-in's records and the system's go through the one appender: every
// line of the file stays whole.
TEST_F(Mft0LoggingTest, PluginWritesIntoTheSameFileRecordsWhole)
{
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    LoggingPlugin plugin;
    Mft0TestPeer::SetPlugins(*mft, {&plugin});
    // Has to come before the threads start: plugin.logger is null until initLogging has run.
    mft->InitLogging();
    // Counted per kind of writer: four plug-in threads and four system threads with 200 records
    // each make 800 lines of each kind, 1600 in all.
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&plugin] {
            for (int record = 0; record < kRecords; ++record) {
                // spdlog takes a location as empty by its line number, so the 7 keeps the function
                // name in the record although the file name is null.
                plugin.logger->log(spdlog::source_loc{nullptr, 7, "AutoScene::processFrame"},
                                   spdlog::level::err, "plugin record");
            }
        });
        writers.emplace_back([] {
            for (int record = 0; record < kRecords; ++record) {
                VEYRA_LOG(Severity::Info) << "system record";
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const std::regex pluginLine = RecordLine("ERROR", "AutoScene::processFrame", "plugin record");
    // The statement in the lambda shows the test body's name: any function will do here.
    const std::regex systemLine(
        R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} INFO  \[\d+\] \[[^\r\n]+@\d+\] system record\r\n)");
    int pluginLines = 0;
    int systemLines = 0;
    const std::vector<std::string> lines = LogLines();
    for (std::size_t index = 1; index < lines.size(); ++index) {
        if (std::regex_match(lines[index], pluginLine)) {
            ++pluginLines;
        } else if (std::regex_match(lines[index], systemLine)) {
            ++systemLines;
        } else {
            // A line that matches neither pattern has been mixed or cut. Records lost as a whole
            // are caught by the two counts below.
            ADD_FAILURE() << "torn line: " << lines[index];
        }
    }
    EXPECT_EQ(pluginLines, kThreads * kRecords);
    EXPECT_EQ(systemLines, kThreads * kRecords);
}

TEST_F(Mft0LoggingTest, ConcurrentFirstSetUpsMakeOneLoggerAndOneAppender)
{
    constexpr int kObjects = 6;
    std::vector<ComPtr<IMFTransform>> transforms;
    std::vector<CMft0*> objects(kObjects);
    // Created at full size and never grown: the atomic member makes LoggingPlugin neither copyable
    // nor movable, and the transforms are given pointers to the elements.
    std::vector<LoggingPlugin> plugins(kObjects);
    for (int index = 0; index < kObjects; ++index) {
        transforms.push_back(Create(&objects[index]));
        Mft0TestPeer::SetPlugins(*objects[index], {&plugins[index]});
    }
    // Holds the threads until all six have arrived, so that their calls overlap; otherwise the
    // first could be done before the last one starts.
    std::barrier start(kObjects);
    std::vector<std::thread> threads;
    for (int index = 0; index < kObjects; ++index) {
        // index is copied because the loop changes it while the threads run; the captured
        // references stay valid until the joins below.
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            objects[index]->InitLogging();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const LoggingPlugin& plugin : plugins) {
        // Which object comes first is left open, so a plug-in may have seen no call at all, but
        // never two.
        EXPECT_LE(plugin.calls.load(), 1);
        if (plugin.calls.load() == 1) {
            EXPECT_EQ(plugin.appender, veyra::LogFileAppender());
        }
    }
    // One appender on the logger: a record lands in the file once.
    VEYRA_LOG(Severity::Info) << "once";
    std::size_t found = 0;
    for (const std::string& line : LogLines()) {
        // Each match adds one; a second appender on the logger would write the record twice and
        // make this 2.
        found += line.ends_with("] once\r\n");
    }
    EXPECT_EQ(found, 1u);
}

TEST_F(Mft0LoggingTest, UnopenableLogFileNeverStopsTheSystem)
{
    // An empty name gives the folder itself. SetUp has created it, and without it the log file
    // cannot be opened.
    std::filesystem::remove_all(veyra::test::TempFile(prefix_, ""));
    CMft0* mft = nullptr;
    const ComPtr<IMFTransform> transform = Create(&mft);
    // The set-up reports success even without a file, and the record after it is dropped without
    // disturbing the caller.
    EXPECT_EQ(mft->InitLogging(), 0);
    VEYRA_LOG(Severity::Info) << "dropped";
    CMft0* other = nullptr;
    // Creating a transform must also work after a set-up that could not open its file.
    const ComPtr<IMFTransform> otherTransform = Create(&other);
    EXPECT_NE(other, nullptr);
    EXPECT_FALSE(std::filesystem::exists(veyra::test::TempFile(prefix_, "Veyra-Lnd.txt")));
}

}  // namespace
