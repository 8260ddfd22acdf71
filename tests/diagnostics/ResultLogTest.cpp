/*
 * Checks how an HRESULT is reported: a failure is printed to stdout and logged as a warning, while
 * leaving a method logs the result at debug level only. CResultProbe wraps the macros and hands
 * back the line each one stands on, which the tests compare with the printed and the logged line.
 * The print does not depend on a logger or its threshold, so stdout is captured around the failure
 * calls and the sink is read afterwards.
 */
#include "diagnostics/ResultLog.h"

#include "LogCapture.h"
#include "platform/mf/Errors.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using veyra::Severity;

struct CResultProbe {
    static HRESULT FailAt(HRESULT hr, int& line)
    {
        // Names the line of the macro below, so nothing may be put between the two.
        line = __LINE__ + 1;
        return VEYRA_REPORT_FAILURE(hr);
    }
    static void LeaveWith(HRESULT hr, int& line)
    {
        line = __LINE__ + 1;
        VEYRA_LOG_EXIT(hr);
    }
    static HRESULT CheckThroughHelper(HRESULT hr, int& line)
    {
        // __PRETTY_FUNCTION__ is evaluated here, so it names this method although the macro runs
        // in Check. It holds the whole signature, of which the record shows only the qualified
        // name.
        return Check(__PRETTY_FUNCTION__, hr, line);
    }

private:
    static HRESULT Check(const char* caller, HRESULT hr, int& line)
    {
        line = __LINE__ + 1;
        return VEYRA_REPORT_FAILURE_AS(hr, caller);
    }
};

using ResultLogTest = LogCapture;

TEST_F(ResultLogTest, FailurePrintsTheLineAndLogsAWarningFromTheCaller)
{
    install();
    int line = 0;
    // Capturing has to begin before the call and end with GetCapturedStdout before the next
    // capture, as GoogleTest allows only one at a time.
    CaptureStdout();
    const HRESULT hr = CResultProbe::FailAt(E_POINTER, line);
    const std::string printed = GetCapturedStdout();
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(printed, "HR=80004003 File: Mft0 Ln:  " + std::to_string(line) + "\n");
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, Severity::Warning);
    EXPECT_EQ(records[0].message, "HR=80004003");
    EXPECT_EQ(records[0].function, "CResultProbe::FailAt");
    EXPECT_EQ(records[0].line, line);
}

// The record carries the caller's name, the print and the record the helper's line.
TEST_F(ResultLogTest, HelperReportsUnderTheNameItIsGiven)
{
    install();
    int line = 0;
    CaptureStdout();
    EXPECT_EQ(CResultProbe::CheckThroughHelper(E_POINTER, line), E_POINTER);
    EXPECT_EQ(GetCapturedStdout(), "HR=80004003 File: Mft0 Ln:  " + std::to_string(line) + "\n");
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "CResultProbe::CheckThroughHelper");
    EXPECT_EQ(records[0].line, line);
}

// The same result in its two forms: the print fills it up to eight hex digits and the log does
// not, so S_FALSE is 00000001 in one and HR=1 in the other.
struct PrintCase {
    HRESULT hr;
    const char* printed;
    const char* logged;
    friend void PrintTo(const PrintCase& value, std::ostream* out) { *out << value.logged; }
};

class FailurePrintTest : public LogCapture, public ::testing::WithParamInterface<PrintCase> {};

// The macro reports whatever it is given, S_OK included; deciding whether a result is a failure is
// up to its caller.
TEST_P(FailurePrintTest, PrintsEightDigitsAndLogsWithoutLeadingZeros)
{
    install();
    int line = 0;
    CaptureStdout();
    CResultProbe::FailAt(GetParam().hr, line);
    const std::string printed = GetCapturedStdout();
    EXPECT_EQ(printed, std::string("HR=") + GetParam().printed +
                           " File: Mft0 Ln:  " + std::to_string(line) + "\n");
    EXPECT_THAT(sink_->messages(), ElementsAre(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Values, FailurePrintTest,
    ::testing::Values(PrintCase{S_OK, "00000000", "HR=0"}, PrintCase{S_FALSE, "00000001", "HR=1"},
                      PrintCase{E_FAIL, "80004005", "HR=80004005"},
                      PrintCase{MF_E_NO_MORE_TYPES, "c00d36b9", "HR=c00d36b9"}));

// There is no install() here, so only the print can show the failure.
TEST_F(ResultLogTest, FailureIsPrintedAlsoWithoutLogger)
{
    int line = 0;
    CaptureStdout();
    const HRESULT hr = CResultProbe::FailAt(MF_E_INVALIDSTREAMNUMBER, line);
    EXPECT_EQ(GetCapturedStdout(), "HR=c00d36b3 File: Mft0 Ln:  " + std::to_string(line) + "\n");
    EXPECT_EQ(hr, MF_E_INVALIDSTREAMNUMBER);
}

TEST_F(ResultLogTest, FailureWarningIsDroppedBelowWarning)
{
    // A threshold of Error holds back the warning but has no effect on the print.
    install(Severity::Error);
    int line = 0;
    CaptureStdout();
    CResultProbe::FailAt(E_FAIL, line);
    EXPECT_FALSE(GetCapturedStdout().empty());
    EXPECT_THAT(sink_->records(), ::testing::IsEmpty());
}

TEST_F(ResultLogTest, ExitRecordLogsTheResultAtDebugFromTheCaller)
{
    install();
    int line = 0;
    CResultProbe::LeaveWith(MF_E_NO_MORE_TYPES, line);
    CResultProbe::LeaveWith(S_OK, line);
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 2u);
    // Both calls pass through the same statement in LeaveWith, so line, overwritten by the second
    // call, fits either record.
    EXPECT_EQ(records[0].message, "hr:c00d36b9");
    EXPECT_EQ(records[1].message, "hr:0");
    EXPECT_EQ(records[1].severity, Severity::Debug);
    EXPECT_EQ(records[1].function, "CResultProbe::LeaveWith");
    EXPECT_EQ(records[1].line, line);
}

TEST_F(ResultLogTest, ExitRecordIsDroppedBelowDebug)
{
    // Info is one step too strict for the exit record, which is logged at Debug.
    install(Severity::Info);
    int line = 0;
    CResultProbe::LeaveWith(S_OK, line);
    EXPECT_THAT(sink_->records(), ::testing::IsEmpty());
}
