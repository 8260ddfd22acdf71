#pragma once
// The frame server's command line. Every option has a default, so a bare
// "veyra-frameserver" streams 300 frames of the built-in scene as 1280x720 MJPG
// at 30 frames per second from a 720p webcam.

#include "tools/frameserver/FrameRate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::frameserver {

enum class FrameFormat { Mjpg, Yuy2 };
enum class CameraModel { Webcam720p, Webcam1080p };

struct Options {
    FrameFormat format = FrameFormat::Mjpg;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    FrameRate rate;  // 30 frames per second
    CameraModel camera = CameraModel::Webcam720p;
    std::uint32_t frames = 300;  // 0: until interrupted
    std::string clip;            // empty: the built-in scene
    std::string output;          // empty: the frames are not kept; "-": standard output
    std::string snapshot;        // empty: no snapshot
    // Sets or clears the overlay in the stored settings; none leaves them.
    std::optional<bool> overlay;
    bool quiet = false;
    // Seconds the transform is kept after the stream ends, so that its
    // control server can still be asked.
    std::uint32_t lingerSeconds = 0;
};

struct ParsedOptions {
    std::optional<Options> options;  // none when help or the version was asked for, or on error
    bool help = false;
    bool version = false;
    std::string error;
};

// The options of `arguments` (the command line without the program name), or
// the reason they cannot be used. Besides the syntax this checks that the
// camera can deliver what is asked for: a size and rate the chosen webcam
// offers in that format, or 1920x1080 over its 1280x720 type, which the
// transform may offer as an upscaled output.
ParsedOptions ParseOptions(const std::vector<std::string_view>& arguments);

std::string Usage();

const char* FormatName(FrameFormat format);
const char* CameraName(CameraModel camera);

}  // namespace veyra::frameserver
