#include "transform/Overlay.h"

#include <opencv2/imgproc.hpp>

#include <type_traits>

namespace {

constexpr int kFont = cv::FONT_HERSHEY_COMPLEX;
constexpr double kFontScale = 0.8;
constexpr int kThickness = 1;
constexpr int kMargin = 10;

cv::Scalar ColourOfKind(std::int32_t kind)
{
    switch (kind) {
        case kOverlayNormal:
            return cv::Scalar(0, 255, 0, 0);
        case kOverlayAlarm:
            return cv::Scalar(60, 20, 220, 0);
        default:
            return cv::Scalar(0, 255, 255, 0);
    }
}

// Character pointers may be null; printf's "%s" must not be handed one.
const char* TextOrNull(const char* text)
{
    return text != nullptr ? text : "(null)";
}

}  // namespace

// Unsigned 64-bit values go through "%lld" like the signed ones, so values of
// 2^63 and more print negative, as the overlay has always shown them. Every
// item has a text form: OverlayValue holds exactly one of its eight types at
// all times, as none of them can throw while it is moved in.
std::string formatOverlayLine(const OverlayItem& item)
{
    const std::string& name = std::get<0>(item);
    const OverlayValue& value = std::get<1>(item);
    return std::visit(
        [&name](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return cv::format("%s: %s", name.c_str(), v.c_str());
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return cv::format("%s: %d", name.c_str(), v);
            } else if constexpr (std::is_same_v<T, std::uint64_t> ||
                                 std::is_same_v<T, std::int64_t>) {
                return cv::format("%s: %lld", name.c_str(), static_cast<long long>(v));
            } else if constexpr (std::is_same_v<T, float>) {
                return cv::format("%s: %.2f", name.c_str(), static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return cv::format("%s: %.2lf", name.c_str(), v);
            } else {
                static_assert(std::is_same_v<T, char*> || std::is_same_v<T, const char*>);
                return cv::format("%s: %s", name.c_str(), TextOrNull(v));
            }
        },
        value);
}

// The line height comes from one measurement per call; the baseline of the
// k-th line (from 1) lies at kMargin + k × (h + kMargin).
void drawOverlay(cv::Mat& frame, const std::vector<OverlayItem>& items)
{
    int baseline = 0;
    const int lineHeight =
        cv::getTextSize("Hello World!", kFont, kFontScale, kThickness, &baseline).height;
    int y = kMargin;
    for (const OverlayItem& item : items) {
        const std::string line = formatOverlayLine(item);
        const cv::Scalar colour = ColourOfKind(std::get<2>(item));
        y += lineHeight + kMargin;
        cv::putText(frame, line, cv::Point(kMargin, y), kFont, kFontScale, colour, kThickness,
                    cv::LINE_8);
    }
}
