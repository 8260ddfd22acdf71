/*
 * Fixes the behaviour of the log statement: which severities get through, that a dropped statement
 * evaluates none of its pieces, and how each kind of piece turns into text. Most tests install a
 * logger with a chosen maximum severity, stream pieces through VEYRA_LOG and read the joined
 * messages back from sink_. The install has to come before the statement, and the fixture
 * uninstalls after each test because a second install is refused while one logger stands. The last
 * test logs from several threads at once and looks for each record whole.
 */
#include "diagnostics/Log.h"

#include "LogCapture.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using veyra::Hex;
using veyra::Severity;

namespace {

// A piece whose evaluation the test can see.
const char* countedPiece(int& evaluations)
{
    // The count rises only if the statement really evaluates its operands, so zero proves that
    // they were skipped and not just thrown away.
    ++evaluations;
    return "piece";
}

}  // namespace

using LogStatementTest = LogCapture;

TEST_F(LogStatementTest, WithoutLoggerNothingIsAdmittedNorEvaluated)
{
    int evaluations = 0;
    for (const Severity severity : {Severity::Fatal, Severity::Error, Severity::Warning,
                                    Severity::Info, Severity::Debug, Severity::Verbose}) {
        EXPECT_FALSE(veyra::LogAdmits(severity));
        VEYRA_LOG(severity) << countedPiece(evaluations);
    }
    EXPECT_EQ(evaluations, 0);
}

// The test shares ownership of sink_, so it can still be read after the logger is gone. TearDown
// then uninstalls once more, which has to be harmless.
TEST_F(LogStatementTest, AfterUninstallNothingIsAdmittedAgain)
{
    install();
    veyra::UninstallLogger();
    int evaluations = 0;
    VEYRA_LOG(Severity::Fatal) << countedPiece(evaluations);
    EXPECT_EQ(evaluations, 0);
    EXPECT_THAT(sink_->messages(), IsEmpty());
}

// Verbose lies just beyond the Debug maximum and Debug exactly on it, so the pair pins the
// boundary from both sides.
TEST_F(LogStatementTest, RecordAboveMaximumSeverityIsDroppedUnevaluated)
{
    install(Severity::Debug);
    int evaluations = 0;
    VEYRA_LOG(Severity::Verbose) << countedPiece(evaluations);
    VEYRA_LOG(Severity::Debug) << "debug";
    EXPECT_EQ(evaluations, 0);
    EXPECT_FALSE(veyra::LogAdmits(Severity::Verbose));
    EXPECT_THAT(sink_->messages(), ElementsAre("debug"));
}

TEST_F(LogStatementTest, MaximumSeverityAdmitsItselfAndEverythingMoreSevere)
{
    install(Severity::Warning);
    VEYRA_LOG(Severity::Fatal) << "fatal";
    VEYRA_LOG(Severity::Error) << "error";
    VEYRA_LOG(Severity::Warning) << "warning";
    VEYRA_LOG(Severity::Info) << "info";
    EXPECT_THAT(sink_->messages(), ElementsAre("fatal", "error", "warning"));
}

// The refused call must change neither part of the setup: the other sink receives nothing, and
// Debug stays dropped although Verbose was asked for.
TEST_F(LogStatementTest, SecondInstallChangesNothing)
{
    install(Severity::Info);
    auto other = std::make_shared<veyra::MemorySink>();
    EXPECT_FALSE(veyra::InstallLogger({other}, Severity::Verbose));
    VEYRA_LOG(Severity::Debug) << "debug";
    VEYRA_LOG(Severity::Info) << "info";
    EXPECT_THAT(sink_->messages(), ElementsAre("info"));
    EXPECT_THAT(other->messages(), IsEmpty());
}

// If the macro expanded to a bare if, the else here would bind to that inner if, and the false
// pass would log nothing.
TEST_F(LogStatementTest, StatementIsSafeAsTheBodyOfAnUnbracedIf)
{
    install();
    for (const bool condition : {true, false}) {
        if (condition)
            VEYRA_LOG(Severity::Info) << "then";
        else
            VEYRA_LOG(Severity::Info) << "else";
    }
    EXPECT_THAT(sink_->messages(), ElementsAre("then", "else"));
}

TEST_F(LogStatementTest, RecordCarriesSeverityAndLine)
{
    install(Severity::Verbose);
    // The statement must stay on the very next line, or the expected number no longer matches.
    const int line = __LINE__ + 1;
    VEYRA_LOG(Severity::Error) << "x";
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, Severity::Error);
    EXPECT_EQ(records[0].line, line);
}

// A null pointer prints as "(null)" instead of being read, and the UTF-8 bytes of the last literal
// pass through unchanged.
TEST_F(LogStatementTest, NarrowPiecesAreJoinedWithNothingBetween)
{
    install();
    const std::string text = "string";
    const std::string_view view = "view";
    const char* nullText = nullptr;
    VEYRA_LOG(Severity::Info) << "literal " << text << view << nullText << 'c' << "caf\xc3\xa9";
    EXPECT_THAT(sink_->messages(), ElementsAre("literal stringview(null)ccaf\xc3\xa9"));
}

// U+00E9 becomes the two bytes C3 A9. U+1F600 is a surrogate pair in UTF-16 and must be joined
// into one four-byte sequence, F0 9F 98 80, not converted half by half.
TEST_F(LogStatementTest, WidePiecesAreConvertedToUtf8)
{
    install();
    const std::u16string text = u"caf\u00e9";
    const std::u16string_view outsideBmp = u"\U0001F600";
    const char16_t* nullText = nullptr;
    VEYRA_LOG(Severity::Info) << u"wide:" << text << "|" << outsideBmp << "|" << nullText;
    EXPECT_THAT(sink_->messages(), ElementsAre("wide:caf\xc3\xa9|\xf0\x9f\x98\x80|(null)"));
}

// Empty text differs from a null pointer, which would print "(null)".
TEST_F(LogStatementTest, EmptyWideTextAddsNothing)
{
    install();
    VEYRA_LOG(Severity::Info) << "[" << std::u16string() << u"" << "]";
    EXPECT_THAT(sink_->messages(), ElementsAre("[]"));
}

// The 8-bit integers are character types to a standard stream, but here they must print as 200 and
// -5, while a plain char such as ' ' stays a character. LLONG_MIN is the value whose negation does
// not fit its own type.
TEST_F(LogStatementTest, NumbersPrintInDecimal)
{
    install();
    const std::uint8_t byte = 200;
    const std::int8_t signedByte = -5;
    VEYRA_LOG(Severity::Info) << 0 << ' ' << -42 << ' ' << 4294967295u << ' ' << LLONG_MIN << ' '
                              << ULLONG_MAX << ' ' << byte << ' ' << signedByte << ' '
                              << static_cast<short>(-7);
    EXPECT_THAT(sink_->messages(), ElementsAre("0 -42 4294967295 -9223372036854775808 "
                                               "18446744073709551615 200 -5 -7"));
}

// The stream's default is six significant digits: 1234567.0 turns into 1.23457e+06 and 1.0 / 3
// into 0.333333.
TEST_F(LogStatementTest, FloatingPointPrintsAsTheStandardStreamDoes)
{
    install();
    VEYRA_LOG(Severity::Info) << 0.5 << ' ' << 29.97 << ' ' << 1234567.0 << ' ' << 1.0 / 3 << ' '
                              << 2.5f << ' ' << -0.0001;
    EXPECT_THAT(sink_->messages(), ElementsAre("0.5 29.97 1.23457e+06 0.333333 2.5 -0.0001"));
}

TEST_F(LogStatementTest, BoolPrintsAsOneOrZero)
{
    install();
    VEYRA_LOG(Severity::Info) << true << false;
    EXPECT_THAT(sink_->messages(), ElementsAre("10"));
}

struct HexCase {
    // Wide enough for constants such as 0x80004005, which braces would refuse to narrow into a
    // 32-bit signed field.
    std::int64_t value;
    const char* text;
    // GoogleTest finds this by argument-dependent lookup and shows the text in place of the raw
    // bytes.
    friend void PrintTo(const HexCase& value, std::ostream* out) { *out << value.text; }
};

class HexPieceTest : public LogCapture, public ::testing::WithParamInterface<HexCase> {};

// The cast makes failure codes negative: 0x80004005 becomes -2147467259. The output must still be
// the eight digits "80004005", with no minus sign and no sign extension to 64 bits.
TEST_P(HexPieceTest, PrintsLowerCaseWithoutPrefixOrLeadingZeros)
{
    install();
    // Every value goes in as an HRESULT, the way the result records use it.
    VEYRA_LOG(Severity::Info) << Hex(static_cast<std::int32_t>(GetParam().value));
    EXPECT_THAT(sink_->messages(), ElementsAre(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Results, HexPieceTest,
                         ::testing::Values(HexCase{0, "0"}, HexCase{1, "1"},
                                           HexCase{0x0000ABCD, "abcd"},
                                           HexCase{0x80004005, "80004005"},
                                           HexCase{0xC00D36B9, "c00d36b9"},
                                           HexCase{0xFFFFFFFF, "ffffffff"}));

// Negative values print as the unsigned value of the same width: -1 in 64 bits gives sixteen f's,
// and -2 in 16 bits gives "fffe".
TEST_F(LogStatementTest, HexOfWiderValuesKeepsTheirOwnWidth)
{
    install();
    VEYRA_LOG(Severity::Info) << Hex(std::int64_t{-1}) << ' ' << Hex(std::uint16_t{0xBEEF}) << ' '
                              << Hex(std::int16_t{-2});
    EXPECT_THAT(sink_->messages(), ElementsAre("ffffffffffffffff beef fffe"));
}

TEST_F(LogStatementTest, RecordsFromManyThreadsArriveWhole)
{
    install();
    constexpr int kThreads = 4;
    constexpr int kRecordsEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while earlier threads are still
        // running.
        threads.emplace_back([t] {
            for (int i = 0; i < kRecordsEach; ++i) {
                VEYRA_LOG(Severity::Info) << "thread " << t << " record " << i;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The total of 4 * 200 = 800 together with exactly one match for each expected message leaves
    // no room for lost, doubled or interleaved records.
    ASSERT_EQ(sink_->records().size(), static_cast<std::size_t>(kThreads * kRecordsEach));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRecordsEach; ++i) {
            const std::string message =
                "thread " + std::to_string(t) + " record " + std::to_string(i);
            EXPECT_EQ(sink_->count(message), 1u) << message;
        }
    }
}
