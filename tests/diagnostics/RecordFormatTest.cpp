/*
 * Checks the text of a log record, from its time stamp to its message, as the memory sink keeps it
 * and as the spdlog formatter writes it. A record starts with a 23-character local time and a
 * space, followed by the severity padded to five characters, the thread id, the function with its
 * line, and the message. The tests cut the text at these fixed offsets, so a change to the time
 * format also moves the numbers 23 and 24 used below.
 */
#include "diagnostics/RecordFormat.h"

#include "LogCapture.h"
#include "platform/com/Thread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using veyra::Severity;

// Kept outside the unnamed namespace so that the logged function name is plainly
// CFormatProbe::LogAt, without a namespace in front.
class CFormatProbe {
public:
    static int LogAt(Severity severity)
    {
        VEYRA_LOG(severity) << "message text";
        // Gives the line of the log statement directly above, so the two lines must stay next to
        // each other.
        return __LINE__ - 1;
    }
};

namespace {

const std::regex kDateTime(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");

// The record's date and time form, with milliseconds, of a reading of the clock that stamps
// records. time() would not do: it reads the kernel's coarse clock, which can still show the
// last second when the record's clock has passed into the next.
std::string LocalTimeText(std::chrono::system_clock::time_point when)
{
    // Floored first because to_time_t may round: 12.7 seconds must become 12 with 700
    // milliseconds, not 13 with 700.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    const auto milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r need not read TZ again by itself, which is why the test that changes the zone
    // calls tzset first.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char withMilliseconds[40];
    // Padding 7 milliseconds to 007 keeps the width fixed, which comparing the texts as strings
    // depends on.
    std::snprintf(withMilliseconds, sizeof withMilliseconds, "%s.%03lld", text,
                  static_cast<long long>(milliseconds));
    return withMilliseconds;
}

}  // namespace

// Pairs a severity with its text as it stands in a record, filled up to five characters. PrintTo
// makes a failing test show that text instead of the raw bytes of the struct.
struct SeverityLine {
    Severity severity;
    const char* paddedText;
    friend void PrintTo(const SeverityLine& value, std::ostream* out) { *out << value.paddedText; }
};

// WithParamInterface adds only the parameter, since LogCapture already brings the ::testing::Test
// base that TestWithParam would add a second time.
class RecordLineTest : public LogCapture, public ::testing::WithParamInterface<SeverityLine> {};

TEST_P(RecordLineTest, HoldsTimeSeverityThreadFunctionLineAndMessage)
{
    // The most permissive threshold, so that a record of each severity reaches the sink.
    install(Severity::Verbose);
    const int line = CFormatProbe::LogAt(GetParam().severity);
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 1u);
    const std::string& text = records[0].text;
    ASSERT_TRUE(std::regex_search(text, kDateTime)) << text;
    const std::string expectedTail =
        std::string(GetParam().paddedText) + " [" + std::to_string(GetCurrentThreadId()) +
        "] [CFormatProbe::LogAt@" + std::to_string(line) + "] message text";
    // The time takes 10 + 1 + 8 + 4 = 23 characters and the space after it one more, so the
    // severity starts at offset 24.
    EXPECT_EQ(text.substr(24), expectedTail);
}

// Severity 0 stands for any value outside the six.
INSTANTIATE_TEST_SUITE_P(EverySeverity, RecordLineTest,
                         ::testing::Values(SeverityLine{Severity::Fatal, "FATAL"},
                                           SeverityLine{Severity::Error, "ERROR"},
                                           SeverityLine{Severity::Warning, "WARN "},
                                           SeverityLine{Severity::Info, "INFO "},
                                           SeverityLine{Severity::Debug, "DEBUG"},
                                           SeverityLine{Severity::Verbose, "VERB "},
                                           SeverityLine{Severity{0}, "NONE "}),
                         [](const ::testing::TestParamInfo<SeverityLine>& info) {
                             // Test names may not contain spaces, so the unpadded text is used
                             // here rather than paddedText.
                             return std::string(veyra::SeverityText(info.param.severity));
                         });

// The names come without padding, "WARN" and not "WARN "; the fifth character is added only in the
// record's line.
TEST(SeverityTextTest, NamesTheSixSeveritiesAndNoneForOthers)
{
    EXPECT_STREQ(veyra::SeverityText(Severity::Fatal), "FATAL");
    EXPECT_STREQ(veyra::SeverityText(Severity::Error), "ERROR");
    EXPECT_STREQ(veyra::SeverityText(Severity::Warning), "WARN");
    EXPECT_STREQ(veyra::SeverityText(Severity::Info), "INFO");
    EXPECT_STREQ(veyra::SeverityText(Severity::Debug), "DEBUG");
    EXPECT_STREQ(veyra::SeverityText(Severity::Verbose), "VERB");
    EXPECT_STREQ(veyra::SeverityText(Severity{0}), "NONE");
    EXPECT_STREQ(veyra::SeverityText(Severity{7}), "NONE");
}

using RecordFormatTest = LogCapture;

TEST_F(RecordFormatTest, TimeIsLocalTime)
{
    // An offset of its own, so that local time and UTC cannot agree by chance.
    ::setenv("TZ", "VEY-05:30", 1);
    ::tzset();
    install();
    const std::string before = LocalTimeText(std::chrono::system_clock::now());
    VEYRA_LOG(Severity::Info) << "now";
    const std::string after = LocalTimeText(std::chrono::system_clock::now());
    // The texts have one fixed width, so their order is the order of the times.
    const std::string stamp = sink_->records().at(0).text.substr(0, 23);
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

TEST_F(RecordFormatTest, ThreadIdIsThatOfTheLoggingThread)
{
    install();
    DWORD workerId = 0;
    std::thread worker([&workerId] {
        workerId = GetCurrentThreadId();
        VEYRA_LOG(Severity::Info) << "worker";
    });
    // Joining first makes both the worker's id and its record complete before they are read.
    worker.join();
    const std::string text = sink_->records().at(0).text;
    EXPECT_NE(workerId, GetCurrentThreadId());
    // Of the two spaces after INFO, one fills the severity to five characters and the other
    // separates the fields.
    EXPECT_NE(text.find("INFO  [" + std::to_string(workerId) + "] ["), std::string::npos) << text;
}

TEST_F(RecordFormatTest, LineFeedsInsideTheMessageStayAsTheyAre)
{
    install();
    // The memory sink keeps the bare line feed; turning it into CR LF is left to the file sink.
    VEYRA_LOG(Severity::Info) << "first\nsecond";
    const std::string text = sink_->records().at(0).text;
    EXPECT_TRUE(text.ends_with("] first\nsecond")) << text;
}

TEST(RecordFormatterTest, EndsEveryLineWithLineFeed)
{
    const auto formatter = veyra::MakeRecordFormatter();
    // The message is built by hand, with no logger involved. The logger name "n" does not show up
    // in the line, and the function name "f" is printed as given.
    const spdlog::details::log_msg msg(spdlog::source_loc{nullptr, 12, "f"}, "n",
                                       spdlog::level::info, "m");
    spdlog::memory_buf_t line;
    formatter->format(msg, line);
    const std::string text(line.data(), line.size());
    EXPECT_TRUE(text.ends_with(" INFO  [" + std::to_string(GetCurrentThreadId()) + "] [f@12] m\n"))
        << text;
}
