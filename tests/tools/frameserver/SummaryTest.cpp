// The report that ends a run.

#include "tools/frameserver/Summary.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using veyra::frameserver::Options;
using veyra::frameserver::PumpReport;
using veyra::frameserver::StreamFormat;

// A run whose transform applied the stored settings, without the overlay.
veyra::frameserver::SettingsInUse Applied()
{
    return {true, false, "1.0.0"};
}

// Lets PrintSummary write to a memory stream and returns the text. open_memstream brings text and
// length up to date when the stream is flushed or closed, so fclose has to come before the string
// is built. The buffer is the caller's to free, which is done once its bytes have been copied.
std::string Printed(const Options& options, const StreamFormat& format, const PumpReport& report,
                    const veyra::frameserver::SettingsInUse& settings = Applied())
{
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    veyra::frameserver::PrintSummary(out, options, format, report, settings);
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
    // The largest time is not the last one added: 1, 3, 2 has to give a median of 2.000 and a
    // maximum of 3.000.
    for (const double ms : {1.0, 3.0, 2.0}) {
        report.processOutput.Add(ms);
    }
    report.seconds = 0.5;
    const std::string printed = Printed(Options{}, format, report);
    // Only the numerator was set above; the "/1" comes from a default StreamFormat.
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
    // Printed passes Applied() here: settings applied without the overlay get no line.
    EXPECT_EQ(printed.find("settings:"), std::string::npos);
}

TEST(Summary, SaysWhatTheStoredSettingsDo)
{
    PumpReport report;
    // The second flag alone differs from Applied(), and it brings in the overlay line.
    const std::string overlay = Printed(Options{}, StreamFormat{}, report, {true, true, "1.0.0"});
    EXPECT_NE(overlay.find("settings: the stored settings draw the overlay, which mirrors the "
                           "frame; --no-overlay switches it off\n"),
              std::string::npos)
        << overlay;
    // With the first flag false, the third field is quoted as the version the record was made for.
    const std::string inert = Printed(Options{}, StreamFormat{}, report, {false, false, "o"});
    EXPECT_NE(inert.find("settings: the transform did not apply the stored settings record (made "
                         "for version \"o\", not 1.0.0), so the effects and the overlay are off; "
                         "veyra-reg delete \"HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings\" /f "
                         "restores the defaults at the next start\n"),
              std::string::npos)
        << inert;
}

TEST(Summary, TellsARunStoppedByASignal)
{
    PumpReport report;
    report.camera.Add(1.0);
    // framesIn is not set in this report: the one time added to the camera stage is what "after 1
    // frames" counts.
    report.stoppedBy = SIGTERM;
    EXPECT_NE(Printed(Options{}, StreamFormat{}, report).find("stopped by SIGTERM after 1 frames"),
              std::string::npos);
}

}  // namespace
