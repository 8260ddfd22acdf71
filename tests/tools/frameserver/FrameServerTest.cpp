// veyra-frameserver end to end: the built program drives the transform
// installed and registered in a prefix of the test's own, as on a machine
// where Veyra has been installed.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"
#include "tests/support/StoredSettings.h"
#include "tests/support/ToolRun.h"
#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"
#include "veyra/DmftSettings.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using veyra::test::ToolRun;

struct Size {
    int width;
    int height;
};

class FrameServer : public ::testing::Test {
protected:
    // Installs and registers the transform, as its installer would.
    void SetUp() override
    {
        veyra::test::InstallModules(prefix_.Path());
        const ToolRun registration = veyra::test::RunTool(
            VEYRA_REGSVR, {"/s", "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"}, prefix_.Scratch());
        ASSERT_EQ(registration.exitCode, 0) << registration.out << registration.err;
    }

    ToolRun Run(const std::vector<std::string>& arguments)
    {
        return veyra::test::RunTool(VEYRA_FRAMESERVER, arguments, prefix_.Scratch());
    }

    std::string Scratch(const std::string& name) const
    {
        return (prefix_.Scratch() / name).string();
    }

    // A file beside the prefix, outside the machine the prefix holds.
    std::string WriteScratch(const std::string& name, const std::string& content) const
    {
        const std::string file = Scratch(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::vector<std::uint8_t> Bytes(const std::string& file) const
    {
        const std::string content = veyra::test::FileContent(file);
        return {content.begin(), content.end()};
    }

    veyra::test::TemporaryPrefix prefix_;
};

// Every frame of an MJPG output file, decoded by TurboJPEG without a warning.
std::vector<Size> DecodedFrameSizes(const std::vector<std::uint8_t>& file)
{
    const veyra::frameserver::JpegFrames split = veyra::frameserver::SplitJpegFrames(file);
    EXPECT_EQ(split.error, "");
    std::vector<Size> sizes;
    tjhandle decoder = tjInitDecompress();
    for (const auto frame : split.frames) {
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        EXPECT_EQ(tjDecompressHeader3(decoder, frame.data(), frame.size(), &width, &height,
                                      &subsampling, &colorspace),
                  0);
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
        EXPECT_EQ(tjDecompress2(decoder, frame.data(), frame.size(), pixels.data(), width, 0,
                                height, TJPF_BGR, 0),
                  0)
            << tjGetErrorStr2(decoder);
        sizes.push_back({width, height});
    }
    tjDestroy(decoder);
    return sizes;
}

struct Streamed {
    std::string format;
    std::string camera;
    Size size;
    int frames;
};

void PrintTo(const Streamed& streamed, std::ostream* out)
{
    *out << streamed.format << " " << streamed.size.width << "x" << streamed.size.height
         << " from the " << streamed.camera << " webcam";
}

class StreamedFormat : public FrameServer, public ::testing::WithParamInterface<Streamed> {};

TEST_P(StreamedFormat, WritesEveryFrameAtTheNegotiatedSize)
{
    const Streamed& streamed = GetParam();
    const std::string output = Scratch("out." + streamed.format);
    const std::string snapshot = Scratch("last.png");
    const ToolRun run = Run(
        {"--format", streamed.format, "--camera", streamed.camera, "--size",
         std::to_string(streamed.size.width) + "x" + std::to_string(streamed.size.height),
         "--frames", std::to_string(streamed.frames), "--output", output, "--snapshot", snapshot});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string count = std::to_string(streamed.frames);
    EXPECT_NE(run.out.find("frames: " + count + " in, " + count + " out, 0 failed"),
              std::string::npos)
        << run.out;
    // Without a terminal there is no progress line.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);

    const std::vector<std::uint8_t> written = Bytes(output);
    if (streamed.format == "mjpg") {
        const std::vector<Size> sizes = DecodedFrameSizes(written);
        ASSERT_EQ(sizes.size(), std::size_t(streamed.frames));
        for (const Size& size : sizes) {
            EXPECT_EQ(size.width, streamed.size.width);
            EXPECT_EQ(size.height, streamed.size.height);
        }
    } else {
        EXPECT_EQ(written.size(),
                  std::size_t(streamed.frames) * streamed.size.width * streamed.size.height * 2);
    }
    const cv::Mat last = cv::imread(snapshot);
    EXPECT_EQ(last.cols, streamed.size.width);
    EXPECT_EQ(last.rows, streamed.size.height);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamedFormat,
                         ::testing::Values(Streamed{"mjpg", "720p", {1280, 720}, 4},
                                           Streamed{"yuy2", "720p", {1280, 720}, 3},
                                           Streamed{"mjpg", "1080p", {640, 480}, 3},
                                           Streamed{"yuy2", "1080p", {1920, 1080}, 2},
                                           // The transform's upscaled output over the
                                           // 720p webcam's 1280x720 frames.
                                           Streamed{"mjpg", "720p", {1920, 1080}, 2},
                                           Streamed{"yuy2", "720p", {1920, 1080}, 2}),
                         [](const auto& info) {
                             return info.param.format + "_" +
                                    std::to_string(info.param.size.width) + "x" +
                                    std::to_string(info.param.size.height) + "_from_" +
                                    info.param.camera;
                         });

TEST_F(FrameServer, PlaysAClipInALoop)
{
    veyra::frameserver::JpegEncoder encoder;
    std::string clip;
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        cv::Mat scene;
        veyra::frameserver::DrawScene(frame * 40, 640, 480, scene);
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(encoder.Encode(scene, jpeg));
        clip.append(jpeg.begin(), jpeg.end());
    }
    prefix_.WriteFile("../clip.mjpg", clip);
    const std::string output = Scratch("out.mjpg");
    const ToolRun run = Run(
        {"--size", "640x480", "--clip", Scratch("clip.mjpg"), "--frames", "5", "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<Size> sizes = DecodedFrameSizes(Bytes(output));
    EXPECT_EQ(sizes.size(), 5u);
}

using veyra::test::kSettingsKey;
using veyra::test::StoredSettings;

void Store(const DmftSettings& settings)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"1.2", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&settings),
                             sizeof settings),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(FrameServer, OverlayIsStoredInTheSettings)
{
    const ToolRun run = Run({"--overlay", "--frames", "2", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto stored = StoredSettings();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ulDebug_Status, kDebugShowOverlay);
    EXPECT_EQ(std::u16string(stored->ustrDMFTVersion), u"1.0.0");
}

TEST_F(FrameServer, OverlayKeepsTheOtherStoredSettings)
{
    DmftSettings settings;
    settings.ulRotate_Status = 2;
    settings.ulDebug_Status = kDebugMirror;
    Store(settings);
    const ToolRun run = Run({"--overlay", "--frames", "1", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto stored = StoredSettings();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ulRotate_Status, 2u);
    EXPECT_EQ(stored->ulDebug_Status, kDebugMirror | kDebugShowOverlay);
}

// The scene's window is at the upper right; a frame drawn with the overlay
// leaves mirrored, so the window moves to the left only when the transform
// found the setting stored as it started.
TEST_F(FrameServer, OverlayTakesEffectInTheRunThatStoresIt)
{
    const auto windowShowsOnTheLeft = [&](const std::vector<std::string>& extra) {
        const std::string snapshot = Scratch("last.png");
        std::vector<std::string> arguments = {"--frames", "1", "--snapshot", snapshot};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        cv::Mat gray = cv::imread(snapshot, cv::IMREAD_GRAYSCALE);
        EXPECT_EQ(gray.size(), cv::Size(1280, 720));
        if (gray.size() != cv::Size(1280, 720)) {
            return false;
        }
        const cv::Rect leftPane(100, 90, 120, 90);
        const cv::Rect rightPane(1280 - 220, 90, 120, 90);
        return cv::mean(gray(leftPane))[0] > cv::mean(gray(rightPane))[0];
    };
    EXPECT_FALSE(windowShowsOnTheLeft({}));
    EXPECT_TRUE(windowShowsOnTheLeft({"--overlay"}));
}

// Without SuperResolution the transform offers no 1920x1080 output over the
// 720p webcam, so the frame server has nothing to pick.
TEST_F(FrameServer, RefusesAnOutputTheTransformDoesNotOffer)
{
    DmftSettings settings;
    settings.ulSuperResolution_Switch_Status = 0;
    Store(settings);
    const ToolRun run = Run({"--size", "1920x1080", "--frames", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the transform offers no MJPG 1920x1080 at 30 fps output; it offers "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("MJPG 1280x720 30/1"), std::string::npos) << run.err;
}

struct BadOptions {
    std::vector<std::string> arguments;
    std::string message;
};

void PrintTo(const BadOptions& bad, std::ostream* out)
{
    const char* separator = "";
    for (const std::string& argument : bad.arguments) {
        *out << separator << argument;
        separator = " ";
    }
}

class RefusedRun : public FrameServer, public ::testing::WithParamInterface<BadOptions> {};

TEST_P(RefusedRun, ExitsWithTwoAndSaysWhy)
{
    const ToolRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRun,
    ::testing::Values(BadOptions{{"--size", "1024x768"}, "does not stream MJPG 1024x768"},
                      BadOptions{{"--size", "0x720"}, "at least 1"},
                      BadOptions{{"--format", "yuy2", "--size", "1279x720"}, "width must be even"},
                      BadOptions{{"--frames", "many"}, "a whole number is expected"},
                      BadOptions{{"--colour"}, "unknown option"},
                      BadOptions{{"--clip", "/nonexistent/clip.mjpg", "--frames", "1"},
                                 "cannot read the clip /nonexistent/clip.mjpg"},
                      BadOptions{{"--output", "/nonexistent/out.mjpg"},
                                 "cannot create /nonexistent/out.mjpg"}));

TEST_F(FrameServer, RefusesAClipOfAnotherSize)
{
    const std::string clip = WriteScratch("small.yuy2", std::string(64 * 48 * 2, '\x80'));
    const ToolRun run = Run({"--format", "yuy2", "--clip", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not a whole number of 1280x720 YUY2 frames"), std::string::npos)
        << run.err;
}

TEST_F(FrameServer, HelpExplainsTheOptions)
{
    const ToolRun run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--format", "--size", "--fps", "--camera", "--frames", "--clip",
                               "--output", "--snapshot", "--overlay", "--quiet"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
