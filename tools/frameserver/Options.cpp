/*
 * Parses the command line into Options and supplies the usage text and display names. Parser walks
 * the arguments once, splitting each into a name and an optional inline value, and stores what it
 * recognises; the first error ends the walk. The frame size is checked against the format, camera
 * and rate after the walk, because those options may come in any order. Options are handed out
 * just when everything passed; otherwise the result carries a help flag, a version flag or an
 * error.
 */
#include "tools/frameserver/Options.h"

#include "tools/common/Conventions.h"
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
    // The whole text must be consumed: "300" is taken, while "+5", "5 " and 4294967296, one above
    // the 32-bit limit, are refused.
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
    // Splits at the first x, so "1280x720x2" fails because "720x2" is no count. A size of 0 passes
    // here and is refused by CheckFrameSize with a clearer message.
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
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes of a path, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".png";
}

// What the webcam offers in the chosen format, for the message that refuses a
// request: "640x480, 1280x720 at 30 or 15 fps".
std::string OfferedText(const Options& options)
{
    // The set drops repeated sizes, since one size may be offered at several rates, and sorts them
    // by width and then height.
    std::set<std::pair<std::uint32_t, std::uint32_t>> sizes;
    // Fastest first, each rate once however its type writes it.
    const auto faster = [](FrameRate a, FrameRate b) {
        // Cross products in 64 bits order the rates without rounding. Two rates where neither is
        // faster count as one to the set, so 30/1 and 60/2 are listed once.
        return std::uint64_t{a.numerator} * b.denominator >
               std::uint64_t{b.numerator} * a.denominator;
    };
    std::set<FrameRate, decltype(faster)> rates(faster);
    for (const auto& format : CameraFormats(options.camera)) {
        if (format.subtype == SubtypeOf(options.format)) {
            sizes.insert({format.width, format.height});
            rates.insert(RateOf(format));
        }
    }
    std::ostringstream text;
    const char* separator = "";
    for (const auto& [width, height] : sizes) {
        text << separator << width << 'x' << height;
        separator = ", ";
    }
    // Whether upscaling is possible depends on the rate asked for too, so the hint is left out
    // when it would not help this request.
    if (UpscaledOutputPossible(options.camera, options.format, options.rate)) {
        text << " (and 1920x1080 as the transform's upscaled output)";
    }
    text << " at ";
    separator = "";
    for (const FrameRate rate : rates) {
        text << separator << RateText(rate);
        separator = " or ";
    }
    text << " fps";
    return text.str();
}

// Gives the first problem found, or an empty text when the request can be met. The order matters:
// the zero and odd-width cases have their own explanation, and would otherwise be reported as a
// size the webcam lacks.
std::string CheckFrameSize(const Options& options)
{
    std::ostringstream problem;
    if (options.width == 0 || options.height == 0) {
        problem << "--size " << options.width << 'x' << options.height
                << ": the width and the height must be at least 1";
    } else if (options.format == FrameFormat::Yuy2 && options.width % 2 != 0) {
        // YUY2 stores two pixels in four bytes with shared colour, so a width of 1281 would leave
        // half a pair.
        problem << "--size " << options.width << 'x' << options.height
                << ": a YUY2 frame packs pixels in pairs, so its width must be even";
    } else if (!CameraOffers(options.camera, options.format, options.width, options.height,
                             options.rate)) {
        problem << "the " << CameraName(options.camera) << " webcam does not stream "
                << FormatName(options.format) << ' ' << options.width << 'x' << options.height
                << " at " << RateText(options.rate) << " fps; it offers " << OfferedText(options);
    }
    return problem.str();
}

// The format's own name and the names other video tools give it, in any case.
std::optional<FrameFormat> FormatNamed(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* mjpg : {"mjpg", "mjpeg"}) {
        if (lower == mjpg) {
            return FrameFormat::Mjpg;
        }
    }
    for (const char* yuy2 : {"yuy2", "yuyv", "yuyv422"}) {
        if (lower == yuy2) {
            return FrameFormat::Yuy2;
        }
    }
    return std::nullopt;
}

// Works for one Run. error_ doubles as the stop signal: the handlers report through Fail instead
// of returning a status, and the loop in Run looks at it before the next argument.
class Parser {
public:
    explicit Parser(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

    ParsedOptions Run()
    {
        ParsedOptions result;
        Options options;
        // The loop has no step of its own, because an option takes one argument or two: next_
        // advances here and again in TakeValue when the value stands apart.
        for (next_ = 0; next_ < arguments_.size() && error_.empty();) {
            std::string_view argument = arguments_[next_++];
            // Help and version return at once, without looking at later arguments or checking the
            // size. An earlier mistake still wins: "--bogus --help" reports the unknown option,
            // "--help --bogus" shows the help.
            if (tools::AsksForHelp(argument)) {
                result.help = true;
                return result;
            }
            if (tools::AsksForVersion(argument)) {
                result.version = true;
                return result;
            }
            std::optional<std::string_view> inlineValue;
            // Splits at the first equals sign, so "--output=a=b.mjpg" names the file a=b.mjpg. The
            // value is cut out before the name is shortened, since both come from the same view.
            if (const std::size_t equals = argument.find('=');
                argument.starts_with("--") && equals != std::string_view::npos) {
                inlineValue = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
            }
            Apply(argument, inlineValue, options);
        }
        // Skipped after a parse error, which would otherwise be replaced by a complaint about a
        // size the user may not have finished giving.
        if (error_.empty()) {
            error_ = CheckFrameSize(options);
        }
        if (!error_.empty()) {
            result.error = error_;
            return result;
        }
        // Set on this path alone, so a caller that finds options has a request that passed the
        // checks.
        result.options = options;
        return result;
    }

private:
    void Apply(std::string_view name, std::optional<std::string_view> inlineValue, Options& options)
    {
        if (name == "--overlay" || name == "--no-overlay" || name == "--quiet") {
            if (inlineValue) {
                Fail(std::string(name) + " takes no value");
            } else if (name == "--quiet") {
                options.quiet = true;
            } else {
                // Left unset when neither switch is given, and the stored setting is then not
                // touched. When both are given, the later one counts.
                options.overlay = name == "--overlay";
            }
            return;
        }
        // Tested before a value is taken, so that a misspelt last option is called unknown and not
        // blamed for a missing value.
        if (!IsValueOption(name)) {
            Fail("unknown option \"" + std::string(name) + "\"");
            return;
        }
        // An inline value counts even when empty: "--output=" does not swallow the next argument
        // but reaches SetPath, which asks for a file name.
        const std::optional<std::string_view> value = inlineValue ? inlineValue : TakeValue(name);
        if (value) {
            ApplyValue(name, *value, options);
        }
    }

    static bool IsValueOption(std::string_view name)
    {
        // Must agree with ApplyValue and SetPath. A name listed here without a branch there would
        // fall through to the last case and be treated as a snapshot path.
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
        // The next argument is taken as it stands, even with a leading dash; "--output -" for
        // standard output relies on that.
        return arguments_[next_++];
    }

    void ApplyValue(std::string_view name, std::string_view value, Options& options)
    {
        // Repeats the option as the user gave it, so that each message below shows the offending
        // value.
        const std::string shown = std::string(name) + " " + std::string(value);
        if (name == "--format") {
            if (const auto format = FormatNamed(value)) {
                options.format = *format;
            } else {
                Fail(shown + ": the format is mjpg (also MJPG, mjpeg) or yuy2 (also YUY2, yuyv)");
            }
        } else if (name == "--size") {
            // Width and height are stored together or not at all. Whether the webcam has the size
            // is left to CheckFrameSize.
            if (const auto size = ParseSize(value)) {
                options.width = size->width;
                options.height = size->height;
            } else {
                Fail(shown + ": the size is WIDTHxHEIGHT in pixels, for example 1280x720");
            }
        } else if (name == "--fps") {
            if (const auto rate = ParseFrameRate(value)) {
                options.rate = *rate;
            } else {
                Fail(shown +
                     ": the frame rate is a number above 0: N, N/D or a decimal such as 29.97");
            }
        } else if (name == "--frames") {
            // 0 is a valid count in both cases: it streams without a planned end for --frames and
            // waits no time for --linger.
            SetCount(shown, value, options.frames);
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
            // What remains are the options that take a file name: --clip, --output and --snapshot.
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
            // Nothing about the file is checked here, neither existence nor access; that happens
            // when the run opens or prepares it.
            options.output = value;
        } else if (!EndsWithPng(value)) {
            // Reached for --snapshot alone. The ending is required, so "-" is refused here
            // although --output takes it.
            Fail("--snapshot " + std::string(value) + ": the snapshot is a PNG file (*.png)");
        } else {
            options.snapshot = value;
        }
    }

    void Fail(std::string message) { error_ = std::move(message); }

    // A reference to the caller's list, whose views must stay valid until Run has returned.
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
    // The defaults and accepted names are plain text, not taken from Options or the parser, so a
    // change there has to be repeated here.
    return "usage: veyra-frameserver [options]\n"
           "Streams camera frames through the registered Veyra transform, as the camera\n"
           "frame server does, and reports how long each stage took.\n"
           "\n"
           "  --format mjpg|yuy2  the camera's frame format, in any case; mjpeg and yuyv\n"
           "                      are taken too (default mjpg)\n"
           "  --size WxH          the frame size (default 1280x720)\n"
           "  --fps RATE          the frame rate: N, N/D or a decimal, 29.97 being\n"
           "                      30000/1001 (default 30)\n"
           "  --camera 720p|1080p the webcam whose types the camera offers (default 720p);\n"
           "                      over the 720p webcam, 1920x1080 is the transform's\n"
           "                      upscaled output of its 1280x720 frames\n"
           "  --frames N          how many frames to stream (default 300); 0 streams until\n"
           "                      interrupted\n"
           "  --clip FILE         play FILE (concatenated JPEGs for mjpg, raw frames for\n"
           "                      yuy2) instead of the built-in moving scene; it repeats\n"
           "                      when it is shorter than --frames\n"
           "  --output FILE       write the output frames to FILE (concatenated JPEGs or\n"
           "                      raw YUY2); - writes them to standard output\n"
           "  --snapshot FILE.png write the last output frame as a PNG image\n"
           "  --overlay           switch the overlay text on in the stored settings before\n"
           "                      the transform starts, as a companion application would;\n"
           "                      like any setting it stays on for later runs\n"
           "  --no-overlay        switch it off again in the stored settings\n"
           "  --quiet             no progress line\n"
           "  --linger SECONDS    keep the transform SECONDS after the stream ends, so that\n"
           "                      its control server still answers (veyra-ctl status)\n"
           "  --help, -h, /?      this text\n"
           "  --version           the version\n"
           "\n"
           "Frames are pumped as fast as the transform takes them; their time stamps\n"
           "follow the chosen rate. The progress line and the summary go to standard\n"
           "error. Ctrl-C or SIGTERM ends the stream after the current frame, with the\n"
           "summary, the output and the snapshot as at a planned end.\n"
           "Exit status: 0 when every frame came through, 1 when the transform could not\n"
           "be set up or a frame failed, 2 for bad options.\n";
}

const char* FormatName(FrameFormat format)
{
    // Whatever is not Mjpg is called YUY2, so a further format would need its own case here. The
    // names also appear in the negotiation messages.
    return format == FrameFormat::Mjpg ? "MJPG" : "YUY2";
}

const char* CameraName(CameraModel camera)
{
    // The same words --camera accepts, so a message can be turned straight into an option. A third
    // model would be shown as 1080p until it gets a case.
    return camera == CameraModel::Webcam720p ? "720p" : "1080p";
}

}  // namespace veyra::frameserver
