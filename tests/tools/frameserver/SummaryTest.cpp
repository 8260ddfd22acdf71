// The report that ends a run.

#include "tools/frameserver/Summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using veyra::frameserver::Options;
using veyra::frameserver::PumpReport;
using veyra::frameserver::StreamFormat;

std::string Printed(const Options& options, const StreamFormat& format, const PumpReport& report)
{
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    veyra::frameserver::PrintSummary(out, options, format, report);
    std::fclose(out);
    std::string printed(text, length);
    std::free(text);
    return printed;
}

TEST(Summary, CountsTheFramesAndNamesTheFirstFailure)
{
    StreamFormat format;
    format.camera = {1280, 720};
    format.output = {1920, 1080};
    format.rateNumerator = 30;
    PumpReport report;
    report.framesIn = 5;
    report.framesOut = 3;
    report.failed = 2;
    report.firstFailure = veyra::frameserver::FrameFailure{4, "ProcessOutput", E_NOTIMPL};
    for (const double ms : {1.0, 3.0, 2.0}) {
        report.processOutput.Add(ms);
    }
    report.seconds = 0.5;
    const std::string printed = Printed(Options{}, format, report);
    EXPECT_NE(printed.find("MJPG 1920x1080 at 30/1 fps from the 720p webcam streaming 1280x720; "
                           "source: the built-in scene\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("frames: 5 in, 3 out, 2 failed\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("first failure: frame 4, ProcessOutput returned 0x80004001 (E_NOTIMPL)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  ProcessOutput       2.000      3.000\n"), std::string::npos)
        << printed;
    // A stage that never ran has no figures.
    EXPECT_NE(printed.find("  writing                 -          -\n"), std::string::npos)
        << printed;
}

TEST(Summary, SaysNothingOfFailuresWhenThereWereNone)
{
    PumpReport report;
    report.framesIn = report.framesOut = 1;
    const std::string printed = Printed(Options{}, StreamFormat{}, report);
    EXPECT_NE(printed.find("frames: 1 in, 1 out, 0 failed\n"), std::string::npos);
    EXPECT_EQ(printed.find("first failure"), std::string::npos);
}

}  // namespace
