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

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using veyra::test::ToolRun;

// Runs veyra-frameserver as a separate program in a temporary prefix and judges it by exit code,
// summary text, written files and stored settings. The FrameServer fixture installs and registers
// the transform first, and the parameterized fixtures build on it. Store and StoreText prepare the
// registry before a run, StoredSettings reads it afterwards, and DecodedFrameSizes checks MJPG
// output by decoding it. Settings stay in the prefix between runs of one test, so the order of
// runs matters there. Exit 2 marks a request that was refused, and exit 1 a run that failed later.
struct Size {
    int width;
    int height;
};

class FrameServer : public ::testing::Test {
protected:
    // Installs and registers the transform, as its installer would.
    void SetUp() override
    {
        // The module has to be in the prefix before the next step, because registration names it
        // by its path there.
        veyra::test::InstallModules(prefix_.Path());
        const ToolRun registration = veyra::test::RunTool(
            VEYRA_REGSVR, {"/s", "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"}, prefix_.Scratch());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // unregistered transform.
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
        // The temporary stream closes at the end of this statement, so a program started next
        // finds the whole content.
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
    // A byte between frames that belongs to no frame shows up as an error here, so this also
    // proves that the file holds nothing but frames.
    const veyra::frameserver::JpegFrames split = veyra::frameserver::SplitJpegFrames(file);
    EXPECT_EQ(split.error, "");
    std::vector<Size> sizes;
    tjhandle decoder = tjInitDecompress();
    for (const auto frame : split.frames) {
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        EXPECT_EQ(tjDecompressHeader3(decoder, frame.data(), frame.size(), &width, &height,
                                      &subsampling, &colorspace),
                  0);
        // TJPF_BGR takes three bytes a pixel. The pitch of 0 passed below means rows without
        // padding, so width x height x 3 is the exact size needed.
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
        // TurboJPEG returns a value other than 0 for warnings as well, so a frame with damaged
        // data fails even when a picture came out.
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

// GoogleTest finds this function by the type of its argument and uses it to describe the parameter
// in its output.
void PrintTo(const Streamed& streamed, std::ostream* out)
{
    *out << streamed.format << " " << streamed.size.width << "x" << streamed.size.height
         << " from the " << streamed.camera << " webcam";
}

// FrameServer already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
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
    // Both counts must equal the number asked for, so a frame dropped on the way fails the test
    // even when the exit code is 0.
    EXPECT_NE(run.err.find("frames: " + count + " in, " + count + " out, 0 failed"),
              std::string::npos)
        << run.err;
    // Without a terminal there is no progress line.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);

    const std::vector<std::uint8_t> written = Bytes(output);
    // MJPG frames vary in length and have to be decoded to be counted. YUY2 has a fixed two bytes
    // a pixel, so the file size is enough: three frames of 1280x720 are 5529600 bytes.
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
    // A snapshot that cannot be read gives an empty picture with 0 columns and rows, which fails
    // the two checks below.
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
                             // The size and the camera are part of the name because the format
                             // alone would repeat, and GoogleTest needs distinct names. An example
                             // is mjpg_1280x720_from_720p.
                             return info.param.format + "_" +
                                    std::to_string(info.param.size.width) + "x" +
                                    std::to_string(info.param.size.height) + "_from_" +
                                    info.param.camera;
                         });

TEST_F(FrameServer, OutputDashSendsTheFramesAloneToStandardOutput)
{
    const ToolRun run = Run({"--frames", "3", "--size", "640x480", "--output", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Any message mixed into standard output would break the split into frames. The summary is
    // therefore looked for on standard error.
    const std::vector<Size> sizes =
        DecodedFrameSizes(std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_EQ(sizes.size(), 3u);
    EXPECT_NE(run.err.find("frames: 3 in, 3 out, 0 failed"), std::string::npos) << run.err;
}

// --frames 0 streams until a signal asks it to stop; the run then ends as a
// planned one does, with its summary, its output and its snapshot.
class StoppedRun : public FrameServer, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedRun, EndsAfterTheCurrentFrameWithTheSummaryAndTheSnapshot)
{
    const std::string snapshot = Scratch("last.png");
    veyra::test::RunningTool tool(
        VEYRA_FRAMESERVER,
        {"--frames", "0", "--size", "640x480", "--output", "-", "--snapshot", snapshot},
        prefix_.Scratch());
    // Streaming has begun once frames arrive.
    const auto streamed = [&] {
        // The file that receives standard output is measured while the program still writes it.
        return veyra::test::FileContent(tool.OutputFile()).size() > 100'000;
    };
    // The signal must wait for this. Sent during start-up, it would test something other than
    // stopping a stream, and there might be no frame to save as the snapshot.
    ASSERT_TRUE(tool.WaitUntil(streamed, std::chrono::seconds(60))) << tool.ErrSoFar();
    tool.Signal(GetParam());
    const ToolRun run = tool.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.err.find(std::string("stopped by ") + (GetParam() == SIGINT ? "SIGINT" : "SIGTERM")),
        std::string::npos)
        << run.err;
    const std::vector<Size> sizes =
        DecodedFrameSizes(std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_GE(sizes.size(), 2u);
    // How many frames fit in before the signal is not known beforehand, so the summary is compared
    // with the frames found in the output. Equal numbers show that the last frame was finished and
    // counted.
    EXPECT_NE(run.err.find("frames: " + std::to_string(sizes.size()) + " in, " +
                           std::to_string(sizes.size()) + " out, 0 failed"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(cv::imread(snapshot).size(), cv::Size(640, 480));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRun, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

TEST_F(FrameServer, PlaysAClipInALoop)
{
    veyra::frameserver::JpegEncoder encoder;
    std::string clip;
    // The three frames show scenes 0, 40 and 80, so the clip holds different pictures.
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        cv::Mat scene;
        veyra::frameserver::DrawScene(frame * 40, 640, 480, scene);
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(encoder.Encode(scene, jpeg));
        clip.append(jpeg.begin(), jpeg.end());
    }
    // The path climbs out of the prefix folder, which makes it the same file that Scratch names
    // below.
    prefix_.WriteFile("../clip.mjpg", clip);
    const std::string output = Scratch("out.mjpg");
    // Five frames from a clip of three need the clip to start again after its third frame. The
    // test checks how many come out, not which ones.
    const ToolRun run = Run(
        {"--size", "640x480", "--clip", Scratch("clip.mjpg"), "--frames", "5", "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<Size> sizes = DecodedFrameSizes(Bytes(output));
    EXPECT_EQ(sizes.size(), 5u);
}

using veyra::test::kSettingsKey;
using veyra::test::StoredSettings;

// Writes the record byte for byte as a binary value, creating the key if it does not exist yet. It
// has to be called before the run that should find the settings.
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
    // Nothing was stored in this fresh prefix, so the whole field must equal the overlay flag,
    // with no other bit set.
    EXPECT_EQ(stored->ulDebug_Status, kDebugShowOverlay);
    EXPECT_EQ(std::u16string(stored->ustrDMFTVersion), u"1.0.0");
}

TEST_F(FrameServer, OverlayKeepsTheOtherStoredSettings)
{
    DmftSettings settings;
    // Both values differ from what --overlay itself writes, so a run that stored a fresh record
    // would lose them and fail the checks below.
    settings.ulRotate_Status = 2;
    settings.ulDebug_Status = kDebugMirror;
    Store(settings);
    const ToolRun run = Run({"--overlay", "--frames", "1", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto stored = StoredSettings();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ulRotate_Status, 2u);
    // The overlay flag is added to the mirror flag in the same field instead of replacing it.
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
        // EXPECT_EQ does not leave the lambda, and cutting the panes out of a smaller or empty
        // picture would throw.
        if (gray.size() != cv::Size(1280, 720)) {
            return false;
        }
        const cv::Rect leftPane(100, 90, 120, 90);
        // The right pane is the mirror image of the left one: columns 100 to 219 of a 1280 wide
        // picture become 1060 to 1179. Mirroring therefore swaps the two areas exactly.
        const cv::Rect rightPane(1280 - 220, 90, 120, 90);
        return cv::mean(gray(leftPane))[0] > cv::mean(gray(rightPane))[0];
    };
    // The plain run has to come first. --overlay stays stored in the prefix, so in the other order
    // this run would be mirrored too.
    EXPECT_FALSE(windowShowsOnTheLeft({}));
    EXPECT_TRUE(windowShowsOnTheLeft({"--overlay"}));
}

// Without SuperResolution the transform offers no 1920x1080 output over the
// 720p webcam, so the frame server has nothing to pick.
TEST_F(FrameServer, RefusesAnOutputTheTransformDoesNotOffer)
{
    DmftSettings settings;
    // The size must be refused because of this one switch: the same size over the same webcam
    // streams in the table of formats above, where no settings are stored.
    settings.ulSuperResolution_Switch_Status = 0;
    Store(settings);
    const ToolRun run = Run({"--size", "1920x1080", "--frames", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the transform offers no MJPG 1920x1080 at 30 fps output; it offers "),
              std::string::npos)
        << run.err;
    // The error also lists what can be had instead, so the webcam's own size must appear in it.
    EXPECT_NE(run.err.find("MJPG 1280x720 30/1"), std::string::npos) << run.err;
}

struct BadOptions {
    std::vector<std::string> arguments;
    std::string message;
};

// The separator is empty before the first argument and a space afterwards, which prints the
// arguments as they would be typed.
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
    // Standard output may carry frames, so the reason for a refusal goes to standard error and
    // standard output stays empty.
    const ToolRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// No naming function is given, so GoogleTest numbers these cases by position, and a row put in the
// middle renames those after it. The odd width is refused for YUY2 because two neighbouring pixels
// share their chroma.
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
                                 "cannot write /nonexistent/out.mjpg: no file can be created in "
                                 "/nonexistent: No such file or directory"},
                      // Checked before anything streams, not once the frames are done.
                      BadOptions{{"--snapshot", "/nonexistent/last.png"},
                                 "cannot write /nonexistent/last.png: no file can be created in "
                                 "/nonexistent: No such file or directory"},
                      BadOptions{{"--output", "/proc"}, "cannot write /proc: Is a directory"}));

// The files the run writes, as they are in the folder beside the prefix: no
// half-written file and no file of the run's own is left there.
std::vector<std::string> ScratchFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The prefix folder and names that begin with tool- are expected here and left out.
        // Anything else counts, so a temporary file left behind by a run makes the comparison
        // fail.
        if (name != "prefix" && !name.starts_with("tool-")) {
            names.push_back(name);
        }
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FrameServer, RefusesAnOutputThatIsTheClip)
{
    const std::string clip = Scratch("clip.mjpg");
    ASSERT_EQ(Run({"--frames", "2", "--size", "640x480", "--output", clip}).exitCode, 0);
    // The content is kept to show at the end that none of the refused runs wrote to the clip.
    const std::string played = veyra::test::FileContent(clip);
    std::filesystem::create_symlink(clip, Scratch("link.mjpg"));
    // The three names differ as text but lead to one file: the path itself, a symbolic link, and a
    // path with a dot in it. Comparing the strings would catch just the first.
    for (const std::string& output :
         {clip, Scratch("link.mjpg"), (prefix_.Scratch() / "." / "clip.mjpg").string()}) {
        const ToolRun run =
            Run({"--size", "640x480", "--clip", clip, "--frames", "3", "--output", output});
        EXPECT_EQ(run.exitCode, 2) << output;
        EXPECT_NE(run.err.find("--output " + output + " is the clip " + clip), std::string::npos)
            << run.err;
    }
    // Neither option's file exists yet, so this clash has to be found from the names. The final
    // listing shows that x.png was not created either.
    const ToolRun both = Run({"--output", Scratch("x.png"), "--snapshot", Scratch("x.png")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--output and --snapshot both name"), std::string::npos) << both.err;
    EXPECT_EQ(veyra::test::FileContent(clip), played);
    EXPECT_EQ(ScratchFiles(prefix_.Scratch()),
              (std::vector<std::string>{"clip.mjpg", "link.mjpg"}));
}

TEST_F(FrameServer, FailedRunLeavesTheFilesItWouldWriteAsTheyWere)
{
    const std::string output = WriteScratch("out.mjpg", "earlier output");
    const std::string snapshot = WriteScratch("last.png", "earlier snapshot");
    // Taking the registration away lets the options pass and makes the run fail later, when the
    // transform is created. That is why the exit code is 1 here and not 2.
    ASSERT_EQ(veyra::test::RunTool(VEYRA_REGSVR,
                                   {"/s", "/u", "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"},
                                   prefix_.Scratch())
                  .exitCode,
              0);
    const ToolRun run = Run({"--frames", "2", "--output", output, "--snapshot", snapshot});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("REGDB_E_CLASSNOTREG"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(output + " was left as it was"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(snapshot + " was left as it was"), std::string::npos) << run.err;
    EXPECT_EQ(veyra::test::FileContent(output), "earlier output");
    EXPECT_EQ(veyra::test::FileContent(snapshot), "earlier snapshot");
    // The earlier files are there and nothing else is, so the failed run also left no temporary
    // file.
    EXPECT_EQ(ScratchFiles(prefix_.Scratch()), (std::vector<std::string>{"last.png", "out.mjpg"}));
}

TEST_F(FrameServer, WriteFailureNamesTheFileAndTheReason)
{
    // Linux answers each write to /dev/full with a no-space error, which gives a write failure
    // without filling a disk. The message must name the first frame, so the failure is not held
    // back until the end.
    const ToolRun run = Run({"--frames", "3", "--output", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write /dev/full: No space left on device (at frame 1)"),
              std::string::npos)
        << run.err;
}

TEST_F(FrameServer, SuccessfulRunReplacesTheFileALinkNamesAndKeepsTheLink)
{
    const std::string target = WriteScratch("target.mjpg", "earlier output");
    // The mode is one that a new file would not get under the common umask of 022, which gives
    // 0644. A replacement that forgot to carry the permissions over is noticed this way.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    const std::string link = Scratch("link.mjpg");
    std::filesystem::create_symlink(target, link);
    const ToolRun run = Run({"--frames", "2", "--size", "640x480", "--output", link});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The new frames are read through the target's own name, which shows that the content went to
    // the file behind the link.
    EXPECT_EQ(DecodedFrameSizes(Bytes(target)).size(), 2u);
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(ScratchFiles(prefix_.Scratch()),
              (std::vector<std::string>{"link.mjpg", "target.mjpg"}));
}

// A device is written, never replaced: /dev/null stays the device it is.
TEST_F(FrameServer, WritesADeviceAsItIs)
{
    const ToolRun run = Run({"--frames", "2", "--size", "640x480", "--output", "/dev/null"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Putting a finished file in the device's place would leave a regular file under this name.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(FrameServer, RefusesAClipOfAnotherSize)
{
    // This is one whole frame of 64x48, 6144 bytes, while a frame of the default 1280x720 needs
    // 1843200. Raw YUY2 carries no size of its own, so the mismatch shows in the length alone.
    const std::string clip = WriteScratch("small.yuy2", std::string(64 * 48 * 2, '\x80'));
    const ToolRun run = Run({"--format", "yuy2", "--clip", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not a whole number of 1280x720 YUY2 frames"), std::string::npos)
        << run.err;
}

TEST_F(FrameServer, HelpExplainsTheOptions)
{
    for (const char* help : {"--help", "-h", "/?"}) {
        const ToolRun run = Run({help});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.err, "") << help;
        // Each option has to be in the help text, so one that is renamed or dropped there is
        // noticed here.
        for (const char* option :
             {"--format", "--size", "--fps", "--camera", "--frames", "--clip", "--output",
              "--snapshot", "--overlay", "--no-overlay", "--quiet", "--version"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << help << " " << option;
        }
    }
    const ToolRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "veyra-frameserver 1.0.0\n");
}

TEST_F(FrameServer, TakesARateAsARatioOrADecimal)
{
    // The three spellings are one rate: 30/2 is reduced and 15.0 loses its decimals, so the
    // summary reads 15/1 each time.
    for (const char* rate : {"15/1", "15.0", "30/2"}) {
        const ToolRun run = Run({"--fps", rate, "--frames", "1", "--size", "640x480"});
        EXPECT_EQ(run.exitCode, 0) << rate << run.err;
        EXPECT_NE(run.err.find("MJPG 640x480 at 15/1 fps"), std::string::npos) << run.err;
    }
}

TEST_F(FrameServer, NoOverlayClearsWhatOverlayStoredAndTheSummarySaysWhichIsOn)
{
    DmftSettings settings;
    // The mirror flag is there from the start so that both switches can be seen to change the
    // overlay bit and leave the other one alone.
    settings.ulDebug_Status = kDebugMirror;
    Store(settings);
    const ToolRun on = Run({"--overlay", "--frames", "1"});
    ASSERT_EQ(on.exitCode, 0) << on.err;
    EXPECT_NE(on.err.find("settings: the stored settings draw the overlay"), std::string::npos)
        << on.err;
    EXPECT_EQ(StoredSettings()->ulDebug_Status, kDebugMirror | kDebugShowOverlay);

    // The choice stays in the settings: a later run without the option draws it too.
    const ToolRun later = Run({"--frames", "1"});
    EXPECT_NE(later.err.find("settings: the stored settings draw the overlay"), std::string::npos)
        << later.err;

    const ToolRun off = Run({"--no-overlay", "--frames", "1"});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    // The summary has no settings line once the overlay is off, although the mirror flag is still
    // stored.
    EXPECT_EQ(off.err.find("settings:"), std::string::npos) << off.err;
    EXPECT_EQ(StoredSettings()->ulDebug_Status, kDebugMirror);
}

// Stores a string under the value name where the settings record belongs. The size counts the
// closing zero, so hello takes (5 + 1) x 2 = 12 bytes.
void StoreText(const std::u16string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"1.2", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A text where the record belongs: the start-up takes its twelve bytes as the
// start of a record, stores that and finds it made for another version, so
// the effects stay off. The run says so instead of streaming silently without
// them.
TEST_F(FrameServer, SaysWhenTheStoredSettingsAreNotApplied)
{
    // The four letters before the o fill the first eight bytes of the record. The o and the
    // closing zero land in the version field, which is why the message below names version "o".
    StoreText(u"hello");
    const ToolRun run = Run({"--frames", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("settings: the transform did not apply the stored settings record "
                           "(made for version \"o\", not 1.0.0), so the effects and the overlay "
                           "are off; veyra-reg delete"),
              std::string::npos)
        << run.err;
    // The value must now read back as a record, which shows that the run itself replaced the text.
    const auto stored = StoredSettings();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::u16string(stored->ustrDMFTVersion), u"o");

    // --overlay keeps a whole record as it is, so it stays inert.
    const ToolRun overlay = Run({"--overlay", "--frames", "1"});
    EXPECT_NE(overlay.err.find("did not apply the stored settings record"), std::string::npos)
        << overlay.err;
}

TEST_F(FrameServer, OverlayReplacesAValueThatIsNoRecordAndSaysSo)
{
    StoreText(u"hello");
    // Here --overlay meets the text itself, before any start-up has turned it into a record. That
    // is why it is replaced, while in the test above the same option finds a whole record and
    // keeps it.
    const ToolRun run = Run({"--overlay", "--frames", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("the stored settings value held 12 bytes, not a whole record of 112; "
                           "it was replaced by the defaults with the overlay on"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("settings: the stored settings draw the overlay"), std::string::npos)
        << run.err;
}

TEST_F(FrameServer, DamagedModuleIsNamedAndCrashesNothing)
{
    const std::filesystem::path module = veyra::test::InstallFolderIn(prefix_.Path()) / "Veyra.dll";
    // The content is read before the file is opened for writing, since that opening empties it.
    const std::string bytes = veyra::test::FileContent(module);
    std::ofstream(module, std::ios::binary | std::ios::trunc) << bytes.substr(0, 1000);
    const ToolRun run = Run({"--frames", "1"});
    EXPECT_EQ(run.exitCode, 1);
    // The code wraps the Win32 error 193, which is C1 in hexadecimal and means a bad executable
    // format. The registration is intact, so the message points at the module and not at the
    // class.
    EXPECT_NE(run.err.find("cannot create the Veyra transform: 0x800700C1 (ERROR_BAD_EXE_FORMAT); "
                           "the registered module, or a library it needs beside it, is damaged"),
              std::string::npos)
        << run.err;
}

TEST_F(FrameServer, DamagedRegistryIsNamedWithTheWayToStartAfresh)
{
    const std::filesystem::path database = prefix_.Path() / "registry.db";
    // SQLite keeps recent changes in the -wal file beside the database. Both side files are
    // removed so that the damaged file is judged on its own and no pages are taken from the log.
    std::filesystem::remove(database.string() + "-wal");
    std::filesystem::remove(database.string() + "-shm");
    // The file is filled with the letter Z from its first byte, so even the header that marks an
    // SQLite database is gone.
    std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(8192, 'Z');
    const ToolRun run = Run({"--frames", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot create the Veyra transform: 0x80040150 (REGDB_E_READREGDB). "
                           "The registry of the prefix, " +
                           database.string() + ", is damaged"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("To start afresh, move it away"), std::string::npos) << run.err;
}

}  // namespace
