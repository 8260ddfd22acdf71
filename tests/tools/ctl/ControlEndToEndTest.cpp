// Watching and changing a streaming transform from outside, as a user does
// from a second terminal: veyra-frameserver streams a clip through the
// installed transform while the packaged veyra-ctl reads its state and turns
// the image upside down; the change shows in the output frames and in the
// registry, and the state follows the stream to its end.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlClientRun.h"
#include "tests/support/InstalledModules.h"
#include "tests/support/StoredSettings.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitUntil.h"
#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/FrameCodec.h"
#include "veyra/DmftSettings.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using veyra::test::ToolRun;

// One frame, bright above and dark below, so that a frame turned upside down
// is told at a glance.
std::string BrightAboveClip()
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(20, 20, 20));
    frame(cv::Rect(0, 0, 640, 240)).setTo(cv::Scalar(235, 235, 235));
    veyra::frameserver::JpegEncoder encoder;
    std::vector<std::uint8_t> jpeg;
    EXPECT_TRUE(encoder.Encode(frame, jpeg));
    return std::string(jpeg.begin(), jpeg.end());
}

// For each output frame, whether it came out upside down.
std::vector<bool> UpsideDown(const std::string& file)
{
    const std::string bytes = veyra::test::FileContent(file);
    const auto split = veyra::frameserver::SplitJpegFrames(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(split.error, "");
    std::vector<bool> flipped;
    for (const auto frame : split.frames) {
        cv::Mat bgr;
        EXPECT_TRUE(veyra::frameserver::DecodeJpeg(frame, bgr));
        cv::Mat gray;
        cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
        const double top = cv::mean(gray(cv::Rect(0, 0, gray.cols, gray.rows / 2)))[0];
        const double bottom =
            cv::mean(gray(cv::Rect(0, gray.rows / 2, gray.cols, gray.rows / 2)))[0];
        flipped.push_back(bottom > top);
    }
    return flipped;
}

class ControlEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        veyra::test::InstallModules(prefix_.Path());
        const ToolRun registration = veyra::test::RunTool(
            VEYRA_REGSVR, {"/s", "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"}, prefix_.Scratch());
        ASSERT_EQ(registration.exitCode, 0) << registration.out << registration.err;
        veyra::test::StageControlClient(prefix_.Path());
    }

    ToolRun Ctl(const std::vector<std::string>& arguments)
    {
        return veyra::test::RunControlClient(arguments, prefix_.Scratch());
    }

    // True once `veyra-ctl status` prints this state.
    bool WaitForStatus(int status, std::chrono::seconds limit)
    {
        const std::string expected = "{\n\t\"dmft_status\" : " + std::to_string(status) + "\n}\n";
        ToolRun last;
        const bool seen = veyra::test::WaitUntil(
            [&] {
                last = Ctl({"status"});
                return last.out == expected;
            },
            limit);
        EXPECT_TRUE(seen) << "the last answer: " << last.exitCode << " " << last.out << last.err;
        return seen;
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(ControlEndToEnd, ASecondTerminalWatchesAndTurnsAStreamingTransform)
{
    const std::string clip = (prefix_.Scratch() / "clip.mjpg").string();
    std::ofstream(clip, std::ios::binary) << BrightAboveClip();
    const std::string output = (prefix_.Scratch() / "out.mjpg").string();
    veyra::test::ChildProcess server(
        VEYRA_FRAMESERVER, {"--size", "640x480", "--clip", clip, "--frames", "600", "--output",
                            output, "--quiet", "--linger", "120"});

    ASSERT_TRUE(WaitForStatus(2, std::chrono::seconds(60)));
    const ToolRun changed = Ctl({"set-settings", "{\"Rotate\":{\"value\":2}}"});
    EXPECT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, "{\n\t\"code\" : 0,\n\t\"msg\" : \"OK\"\n}\n");
    const ToolRun settings = Ctl({"settings"});
    EXPECT_NE(settings.out.find("\"Rotate\" : \n\t{\n\t\t\"default\" : 0,\n\t\t\"value\" : 2"),
              std::string::npos)
        << settings.out;
    const auto stored = veyra::test::StoredSettings();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ulRotate_Status, 2u);

    // The stream ends; the transform, kept a while, reports it, and the frame
    // server finishes its output file.
    ASSERT_TRUE(WaitForStatus(3, std::chrono::seconds(180)));
    EXPECT_TRUE(veyra::test::WaitUntil(
        [&] {
            const std::string bytes = veyra::test::FileContent(output);
            return veyra::frameserver::SplitJpegFrames(
                       {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
                       .frames.size() == 600;
        },
        std::chrono::seconds(60)));
    server.Kill();

    const std::vector<bool> flipped = UpsideDown(output);
    ASSERT_EQ(flipped.size(), 600u);
    EXPECT_FALSE(flipped.front()) << "the stream starts the right way up";
    EXPECT_TRUE(flipped.back()) << "the change shows in the frames that follow it";
    // Once turned, every later frame is turned.
    const auto firstTurned = std::find(flipped.begin(), flipped.end(), true);
    EXPECT_EQ(std::find(firstTurned, flipped.end(), false), flipped.end());
}

TEST_F(ControlEndToEnd, TheCameraSizeAndTheStateAreReportedWhileStreaming)
{
    veyra::test::ChildProcess server(
        VEYRA_FRAMESERVER, {"--size", "640x480", "--frames", "600", "--quiet", "--linger", "120"});
    ASSERT_TRUE(WaitForStatus(2, std::chrono::seconds(60)));
    const ToolRun size = Ctl({"max-resolution"});
    EXPECT_EQ(size.exitCode, 0) << size.err;
    // The 720p webcam's largest type.
    EXPECT_EQ(size.out, "{\n\t\"h\" : 720,\n\t\"w\" : 1280\n}\n");
    const ToolRun invalid = Ctl({"exec", "1005", "ignored"});
    EXPECT_EQ(invalid.out, "{\n\t\"code\" : 2,\n\t\"msg\" : \"Invalid command\"\n}\n");
    const ToolRun refused = Ctl({"set-settings", "{\"Rotate\":{\"value\":\"up\"}}"});
    EXPECT_EQ(refused.out, "{\n\t\"code\" : 3,\n\t\"msg\" : \"Parse json failed\"\n}\n");
    server.Kill();
    // The server went with the process.
    const ToolRun gone = Ctl({"status"});
    EXPECT_EQ(gone.exitCode, 3);
    EXPECT_NE(gone.err.find("no transform is serving"), std::string::npos) << gone.err;
}

}  // namespace
