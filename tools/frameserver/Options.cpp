#include "tools/frameserver/Options.h"

#include "tools/frameserver/CameraModels.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <set>
#include <sstream>

namespace veyra::frameserver {

namespace {

// A decimal count without sign or blanks that fits 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text)
{
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

struct FrameSize {
    std::uint32_t width;
    std::uint32_t height;
};

std::optional<FrameSize> ParseSize(std::string_view text)
{
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = ParseCount(text.substr(0, cross));
    const auto height = ParseCount(text.substr(cross + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return FrameSize{*width, *height};
}

bool EndsWithPng(std::string_view path)
{
    if (path.size() < 4) {
        return false;
    }
    std::string extension(path.substr(path.size() - 4));
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".png";
}

// What the webcam offers in the chosen format, for the message that refuses a
// request: "640x480, 1280x720 at 30 or 15 fps".
std::string OfferedText(const Options& options)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> sizes;
    std::set<std::uint32_t, std::greater<>> rates;
    for (const auto& format : CameraFormats(options.camera)) {
        if (format.subtype == SubtypeOf(options.format)) {
            sizes.insert({format.width, format.height});
            rates.insert(WholeRate(format));
        }
    }
    std::ostringstream text;
    const char* separator = "";
    for (const auto& [width, height] : sizes) {
        text << separator << width << 'x' << height;
        separator = ", ";
    }
    if (UpscaledOutputPossible(options.camera, options.format, options.fps)) {
        text << " (and 1920x1080 as the transform's upscaled output)";
    }
    text << " at ";
    separator = "";
    for (const std::uint32_t rate : rates) {
        text << separator << rate;
        separator = " or ";
    }
    text << " fps";
    return text.str();
}

std::string CheckFrameSize(const Options& options)
{
    std::ostringstream problem;
    if (options.width == 0 || options.height == 0) {
        problem << "--size " << options.width << 'x' << options.height
                << ": the width and the height must be at least 1";
    } else if (options.format == FrameFormat::Yuy2 && options.width % 2 != 0) {
        problem << "--size " << options.width << 'x' << options.height
                << ": a YUY2 frame packs pixels in pairs, so its width must be even";
    } else if (options.fps == 0) {
        problem << "--fps 0: the frame rate must be at least 1";
    } else if (!CameraOffers(options.camera, options.format, options.width, options.height,
                             options.fps)) {
        problem << "the " << CameraName(options.camera) << " webcam does not stream "
                << FormatName(options.format) << ' ' << options.width << 'x' << options.height
                << " at " << options.fps << " fps; it offers " << OfferedText(options);
    }
    return problem.str();
}

class Parser {
public:
    explicit Parser(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

    ParsedOptions Run()
    {
        ParsedOptions result;
        Options options;
        for (next_ = 0; next_ < arguments_.size() && error_.empty();) {
            std::string_view argument = arguments_[next_++];
            if (argument == "--help" || argument == "-h") {
                result.help = true;
                return result;
            }
            std::optional<std::string_view> inlineValue;
            if (const std::size_t equals = argument.find('=');
                argument.starts_with("--") && equals != std::string_view::npos) {
                inlineValue = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
            }
            Apply(argument, inlineValue, options);
        }
        if (error_.empty()) {
            error_ = CheckFrameSize(options);
        }
        if (!error_.empty()) {
            result.error = error_;
            return result;
        }
        result.options = options;
        return result;
    }

private:
    void Apply(std::string_view name, std::optional<std::string_view> inlineValue, Options& options)
    {
        if (name == "--overlay" || name == "--quiet") {
            if (inlineValue) {
                Fail(std::string(name) + " takes no value");
                return;
            }
            (name == "--overlay" ? options.overlay : options.quiet) = true;
            return;
        }
        if (!IsValueOption(name)) {
            Fail("unknown option \"" + std::string(name) + "\"");
            return;
        }
        const std::optional<std::string_view> value = inlineValue ? inlineValue : TakeValue(name);
        if (value) {
            ApplyValue(name, *value, options);
        }
    }

    static bool IsValueOption(std::string_view name)
    {
        for (const char* known : {"--format", "--size", "--fps", "--camera", "--frames", "--clip",
                                  "--output", "--snapshot", "--linger"}) {
            if (name == known) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string_view> TakeValue(std::string_view name)
    {
        if (next_ >= arguments_.size()) {
            Fail(std::string(name) + " needs a value");
            return std::nullopt;
        }
        return arguments_[next_++];
    }

    void ApplyValue(std::string_view name, std::string_view value, Options& options)
    {
        const std::string shown = std::string(name) + " " + std::string(value);
        if (name == "--format") {
            if (value == "mjpg") {
                options.format = FrameFormat::Mjpg;
            } else if (value == "yuy2") {
                options.format = FrameFormat::Yuy2;
            } else {
                Fail(shown + ": the format is mjpg or yuy2");
            }
        } else if (name == "--size") {
            if (const auto size = ParseSize(value)) {
                options.width = size->width;
                options.height = size->height;
            } else {
                Fail(shown + ": the size is WIDTHxHEIGHT in pixels, for example 1280x720");
            }
        } else if (name == "--fps") {
            SetCount(shown, value, options.fps);
        } else if (name == "--frames") {
            SetCount(shown, value, options.frames);
            if (error_.empty() && options.frames == 0) {
                Fail(shown + ": at least one frame is needed");
            }
        } else if (name == "--linger") {
            SetCount(shown, value, options.lingerSeconds);
        } else if (name == "--camera") {
            if (value == "720p") {
                options.camera = CameraModel::Webcam720p;
            } else if (value == "1080p") {
                options.camera = CameraModel::Webcam1080p;
            } else {
                Fail(shown + ": the camera is 720p or 1080p");
            }
        } else {
            SetPath(name, value, options);
        }
    }

    void SetCount(const std::string& shown, std::string_view value, std::uint32_t& target)
    {
        if (const auto count = ParseCount(value)) {
            target = *count;
        } else {
            Fail(shown + ": a whole number is expected");
        }
    }

    void SetPath(std::string_view name, std::string_view value, Options& options)
    {
        if (value.empty()) {
            Fail(std::string(name) + " needs a file name");
        } else if (name == "--clip") {
            options.clip = value;
        } else if (name == "--output") {
            options.output = value;
        } else if (!EndsWithPng(value)) {
            Fail("--snapshot " + std::string(value) + ": the snapshot is a PNG file (*.png)");
        } else {
            options.snapshot = value;
        }
    }

    void Fail(std::string message) { error_ = std::move(message); }

    const std::vector<std::string_view>& arguments_;
    std::size_t next_ = 0;
    std::string error_;
};

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string_view>& arguments)
{
    return Parser(arguments).Run();
}

std::string Usage()
{
    return "usage: veyra-frameserver [options]\n"
           "Streams camera frames through the registered Veyra transform, as the camera\n"
           "frame server does, and reports how long each stage took.\n"
           "\n"
           "  --format mjpg|yuy2  the camera's frame format (default mjpg)\n"
           "  --size WxH          the frame size (default 1280x720)\n"
           "  --fps N             the frame rate (default 30)\n"
           "  --camera 720p|1080p the webcam whose types the camera offers (default 720p);\n"
           "                      over the 720p webcam, 1920x1080 is the transform's\n"
           "                      upscaled output of its 1280x720 frames\n"
           "  --frames N          how many frames to stream (default 300)\n"
           "  --clip FILE         play FILE (concatenated JPEGs for mjpg, raw frames for\n"
           "                      yuy2) instead of the built-in moving scene; it repeats\n"
           "                      when it is shorter than --frames\n"
           "  --output FILE       write the output frames to FILE (concatenated JPEGs or\n"
           "                      raw YUY2)\n"
           "  --snapshot FILE.png write the last output frame as a PNG image\n"
           "  --overlay           switch the overlay text on in the stored settings before\n"
           "                      the transform starts, as a companion application would;\n"
           "                      like any setting it stays on for later runs\n"
           "  --quiet             no progress line\n"
           "  --linger SECONDS    keep the transform SECONDS after the stream ends, so that\n"
           "                      its control server still answers (veyra-ctl status)\n"
           "\n"
           "Frames are pumped as fast as the transform takes them; their time stamps\n"
           "follow the chosen rate. Exit status: 0 when every frame came through, 1 when\n"
           "the transform could not be set up or a frame failed, 2 for bad options.\n";
}

const char* FormatName(FrameFormat format)
{
    return format == FrameFormat::Mjpg ? "MJPG" : "YUY2";
}

const char* CameraName(CameraModel camera)
{
    return camera == CameraModel::Webcam720p ? "720p" : "1080p";
}

}  // namespace veyra::frameserver
