// The frame server's command line: what it accepts, and the message for what
// it refuses.

#include "tools/frameserver/Options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using veyra::frameserver::CameraModel;
using veyra::frameserver::FrameFormat;
using veyra::frameserver::Options;
using veyra::frameserver::ParsedOptions;
using veyra::frameserver::ParseOptions;

// Adapts owned strings to the views that ParseOptions takes. The views point into the caller's
// strings, so those strings must live through the call; a braced list passed straight in lives
// until the end of the full statement.
ParsedOptions Parse(const std::vector<std::string>& arguments)
{
    // The iterator-pair constructor turns each std::string into a std::string_view, so no
    // characters are copied.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return ParseOptions(views);
}

// One row of the table of good command lines. The expected value is a whole Options, not just the
// fields the arguments name, so a row also fails if an option disturbs a field it should leave
// alone.
struct Accepted {
    std::vector<std::string> arguments;
    Options expected;
};

// Builds an expected value by starting from the defaults and applying one change. The parameter is
// a plain function pointer, which a lambda converts to only if it captures nothing.
Options With(void (*change)(Options&))
{
    Options options;
    change(options);
    return options;
}

void PrintArguments(const std::vector<std::string>& arguments, std::ostream* out)
{
    *out << "[";
    for (const std::string& argument : arguments) {
        *out << " " << argument;
    }
    *out << " ]";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Accepted. It lets a failing row be shown as its command line instead of a dump of the object's
// bytes.
void PrintTo(const Accepted& accepted, std::ostream* out)
{
    PrintArguments(accepted.arguments, out);
}

class AcceptedOptions : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedOptions, GiveTheseOptions)
{
    const ParsedOptions parsed = Parse(GetParam().arguments);
    // This must be an ASSERT: it leaves the test when there are no options, before the dereference
    // below would read an empty optional. The parser's error text is printed to say why the row
    // was refused.
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_FALSE(parsed.help);
    const Options& got = *parsed.options;
    const Options& want = GetParam().expected;
    // The comparison goes field by field, so a field added to Options goes unchecked in every row
    // until it gets a line here.
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    // Numerator and denominator are compared separately, not as a quotient, so an unreduced 60/4
    // would not match 15/1.
    EXPECT_EQ(got.rate.numerator, want.rate.numerator);
    EXPECT_EQ(got.rate.denominator, want.rate.denominator);
    EXPECT_EQ(got.camera, want.camera);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.clip, want.clip);
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.snapshot, want.snapshot);
    EXPECT_EQ(got.overlay, want.overlay);
    EXPECT_EQ(got.quiet, want.quiet);
    EXPECT_EQ(got.lingerSeconds, want.lingerSeconds);
}

// Rows that expect a plain Options{} pin the defaults: MJPG under any of its names and 30/1 fps
// must give the same result as no arguments at all.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedOptions,
    ::testing::Values(
        Accepted{{}, Options{}},
        Accepted{{"--format", "yuy2"}, With([](Options& o) { o.format = FrameFormat::Yuy2; })},
        // Format names in any case, and the names other video tools use.
        Accepted{{"--format", "YUY2"}, With([](Options& o) { o.format = FrameFormat::Yuy2; })},
        Accepted{{"--format", "yuyv"}, With([](Options& o) { o.format = FrameFormat::Yuy2; })},
        Accepted{{"--format", "MJPG"}, Options{}}, Accepted{{"--format", "MJpeg"}, Options{}},
        Accepted{{"--fps", "30/1"}, Options{}}, Accepted{{"--fps", "15.0"}, With([](Options& o) {
                                                             o.rate = {15, 1};
                                                         })},
        Accepted{{"--fps", "60/4"}, With([](Options& o) {
                     // The fraction is reduced by its common factor: 60/4 divided through by 4 is
                     // 15/1, a rate the webcam offers.
                     o.rate = {15, 1};
                 })},
        Accepted{{"--format=yuy2"}, With([](Options& o) { o.format = FrameFormat::Yuy2; })},
        Accepted{{"--size", "640x480"}, With([](Options& o) {
                     o.width = 640;
                     o.height = 480;
                 })},
        Accepted{{"--size", "640X480", "--fps", "15"}, With([](Options& o) {
                     // A capital X separates width from height as well as a small one does.
                     o.width = 640;
                     o.height = 480;
                     o.rate = {15, 1};
                 })},
        Accepted{{"--camera", "1080p", "--size", "1920x1080"}, With([](Options& o) {
                     o.camera = CameraModel::Webcam1080p;
                     o.width = 1920;
                     o.height = 1080;
                 })},
        // The 720p webcam tops out at 1280x720, over which the transform may
        // offer an upscaled 1920x1080 output.
        Accepted{{"--size", "1920x1080"}, With([](Options& o) {
                     o.width = 1920;
                     o.height = 1080;
                 })},
        Accepted{{"--frames", "3", "--quiet", "--overlay"}, With([](Options& o) {
                     o.frames = 3;
                     o.quiet = true;
                     o.overlay = true;
                 })},
        Accepted{{"--no-overlay"}, With([](Options& o) { o.overlay = false; })},
        Accepted{{"--no-overlay", "--overlay"}, With([](Options& o) { o.overlay = true; })},
        Accepted{{"--clip", "in.mjpg", "--output", "out.mjpg", "--snapshot", "last.PNG"},
                 With([](Options& o) {
                     o.clip = "in.mjpg";
                     o.output = "out.mjpg";
                     // The ending is accepted in capitals, and the name is kept exactly as typed.
                     o.snapshot = "last.PNG";
                 })},
        Accepted{{"--linger", "30"}, With([](Options& o) { o.lingerSeconds = 30; })},
        Accepted{{"--frames", "0", "--output", "-"}, With([](Options& o) {
                     // Zero is a valid frame count, and a lone dash is taken as the value of
                     // --output, not as an unknown option.
                     o.frames = 0;
                     o.output = "-";
                 })},
        // A later option wins over an earlier one.
        Accepted{{"--frames", "9", "--frames", "4"}, With([](Options& o) { o.frames = 4; })}));

// One row of the table of bad command lines.
struct Refused {
    std::vector<std::string> arguments;
    std::string message;  // a part of the error text
};

void PrintTo(const Refused& refused, std::ostream* out)
{
    PrintArguments(refused.arguments, out);
}

class RefusedOptions : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedOptions, AreExplained)
{
    const ParsedOptions parsed = Parse(GetParam().arguments);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_FALSE(parsed.help);
    // A substring search, so a row can quote just the telling part of the message. Keep that part
    // non-empty, since an empty string is found in any text and the check would pass whatever the
    // error said.
    EXPECT_NE(parsed.error.find(GetParam().message), std::string::npos) << parsed.error;
}

// The rows go from malformed arguments to well-formed values that do not fit together. For
// example, 1024x768 parses and has an even width, but is refused because the camera does not offer
// it, while 1920x1080 at 60 fails on the rate alone. 99999999999 is more than 32 bits can hold and
// gets the same message as a negative number.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    ::testing::Values(
        Refused{{"--bogus"}, "unknown option \"--bogus\""},
        Refused{{"frames"}, "unknown option \"frames\""},
        Refused{{"--format", "h264"}, "the format is mjpg (also MJPG, mjpeg) or yuy2"},
        Refused{{"--format"}, "--format needs a value"},
        Refused{{"--size", "1280"}, "WIDTHxHEIGHT"}, Refused{{"--size", "1280x"}, "WIDTHxHEIGHT"},
        Refused{{"--size", "-1280x720"}, "WIDTHxHEIGHT"},
        Refused{{"--size", "0x720"}, "at least 1"}, Refused{{"--size", "1280x0"}, "at least 1"},
        Refused{{"--format", "yuy2", "--size", "641x480"}, "width must be even"},
        Refused{{"--size", "1024x768"},
                "the 720p webcam does not stream MJPG 1024x768 at 30 fps; it offers 640x480, "
                "1280x720 (and 1920x1080 as the transform's upscaled output) at 30 or 15 fps"},
        Refused{{"--camera", "1080p", "--size", "800x600"},
                "it offers 640x480, 1280x720, 1920x1080 at 30 or 15 fps"},
        Refused{{"--size", "1920x1080", "--fps", "60"}, "does not stream MJPG 1920x1080 at 60"},
        Refused{{"--fps", "25"}, "does not stream MJPG 1280x720 at 25 fps"},
        // The webcams stream whole rates; the NTSC one is named as such.
        Refused{{"--fps", "29.97"},
                "does not stream MJPG 1280x720 at 29.97 (30000/1001) fps; it offers 640x480, "
                "1280x720 at 30 or 15 fps"},
        Refused{{"--fps", "0"}, "a number above 0"}, Refused{{"--fps", "0/1"}, "a number above 0"},
        Refused{{"--fps", "30/0"}, "a number above 0"},
        Refused{{"--fps", "thirty"}, "N, N/D or a decimal"},
        Refused{{"--frames", "99999999999"}, "a whole number is expected"},
        Refused{{"--camera", "4k"}, "the camera is 720p or 1080p"},
        Refused{{"--linger", "-1"}, "a whole number is expected"},
        Refused{{"--snapshot", "last.jpg"}, "PNG file"},
        Refused{{"--output="}, "--output needs a file name"},
        Refused{{"--quiet=yes"}, "--quiet takes no value"},
        Refused{{"--no-overlay=1"}, "--no-overlay takes no value"}));

TEST(Options, HelpWinsOverEverythingElse)
{
    // The first element spells out its type because the bare braces after it give the compiler
    // nothing to deduce the list's element type from. The last one puts --bogus after --help:
    // alone it is refused as unknown, but here help must still be reported.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"-h"},
                                                      {"/?"},
                                                      {"--frames", "2", "--help", "--bogus"}}) {
        const ParsedOptions parsed = Parse(arguments);
        EXPECT_TRUE(parsed.help);
        EXPECT_FALSE(parsed.options.has_value());
    }
    // A version request likewise yields no options, even after a valid --size.
    const ParsedOptions version = Parse({"--size", "640x480", "--version"});
    EXPECT_TRUE(version.version);
    EXPECT_FALSE(version.options.has_value());
}

}  // namespace
