/*
 * Turns the text of a frame rate into a reduced fraction of two 32-bit numbers and turns such a
 * fraction back into text. ParseFrameRate splits N/D at the slash and hands both parts to Reduced;
 * a whole number or decimal becomes an integer over a power of ten and goes through FromDecimal,
 * which decides between the exact value and the nearby NTSC rate. Text it cannot use comes back as
 * an empty optional.
 */
#include "tools/frameserver/FrameRate.h"

#include <charconv>
#include <cstdio>
#include <numeric>

namespace veyra::frameserver {
namespace {

// Enough for any decimal a person writes for a frame rate.
constexpr std::size_t kMostDecimals = 6;
// With at most 6 decimals this keeps value near 1e12, so value * 1001 in FromDecimal, about 1e15,
// fits 64 bits.
constexpr std::uint64_t kLargestWhole = 1'000'000;

std::optional<std::uint64_t> Digits(std::string_view text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no plus sign and no leading blanks, and stopping before the end means other
    // characters follow, so "30fps" is refused.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<FrameRate> Reduced(std::uint64_t numerator, std::uint64_t denominator)
{
    if (numerator == 0 || denominator == 0) {
        return std::nullopt;
    }
    const std::uint64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    // The limit applies after reduction, so large terms pass when their common factor brings them
    // into 32 bits.
    if (numerator > UINT32_MAX || denominator > UINT32_MAX) {
        return std::nullopt;
    }
    return FrameRate{static_cast<std::uint32_t>(numerator),
                     static_cast<std::uint32_t>(denominator)};
}

// value / scale as written; the NTSC rate N*1000/1001 when it is within half a
// unit of the last written decimal.
std::optional<FrameRate> FromDecimal(std::uint64_t value, std::uint64_t scale)
{
    // The nearest whole count of thousands over 1001. For 29.97, value is 2997 and scale 100:
    // (2999997 + 50000) / 100000 gives 30.
    const std::uint64_t thousands = (value * 1001 + scale * 500) / (scale * 1000);
    const std::uint64_t ntsc = thousands * 1000 * scale;  // the NTSC rate times 1001 * scale
    const std::uint64_t written = value * 1001;
    const std::uint64_t distance = ntsc > written ? ntsc - written : written - ntsc;
    // For 29.97 the distance is 3000000 - 2999997 = 3, so it becomes 30000/1001; for 12.5 it is
    // 4875, so it stays 25/2. Whole values such as 30.00 skip the NTSC test.
    if (value % scale != 0 && thousands != 0 && 2 * distance < 1001) {
        return Reduced(thousands * 1000, 1001);
    }
    return Reduced(value, scale);
}

}  // namespace

bool SameRate(FrameRate a, FrameRate b)
{
    // Cross products avoid rounding; widening first keeps two 32-bit terms from overflowing.
    return std::uint64_t{a.numerator} * b.denominator == std::uint64_t{b.numerator} * a.denominator;
}

std::optional<FrameRate> ParseFrameRate(std::string_view text)
{
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const auto numerator = Digits(text.substr(0, slash));
        const auto denominator = Digits(text.substr(slash + 1));
        if (!numerator || !denominator) {
            return std::nullopt;
        }
        return Reduced(*numerator, *denominator);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto wholeValue = Digits(whole);
    // Digits refuses empty text, so both "30." and ".5" are no rate.
    if (!wholeValue || *wholeValue > kLargestWhole || decimals.size() > kMostDecimals ||
        (point != std::string_view::npos && !Digits(decimals))) {
        return std::nullopt;
    }
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < decimals.size(); ++i) {
        scale *= 10;
    }
    const std::uint64_t fraction = decimals.empty() ? 0 : *Digits(decimals);
    return FromDecimal(*wholeValue * scale + fraction, scale);
}

std::string RateText(FrameRate rate)
{
    if (rate.denominator == 0) {
        return "0";
    }
    // Exact in three decimals or fewer: written as it is.
    const std::uint64_t thousandths = std::uint64_t{rate.numerator} * 1000;
    char text[48];
    if (thousandths % rate.denominator == 0) {
        const std::uint64_t value = thousandths / rate.denominator;
        std::snprintf(text, sizeof text, "%llu.%03llu",
                      static_cast<unsigned long long>(value / 1000),
                      static_cast<unsigned long long>(value % 1000));
        std::string exact = text;
        // 25/2 gives "12.500" and then "12.5". The point ends the loop, so the zero of "30.000"
        // before it survives.
        while (exact.back() == '0') {
            exact.pop_back();
        }
        if (exact.back() == '.') {
            exact.pop_back();
        }
        return exact;
    }
    std::snprintf(text, sizeof text, "%.2f (%u/%u)",
                  static_cast<double>(rate.numerator) / rate.denominator, rate.numerator,
                  rate.denominator);
    return text;
}

}  // namespace veyra::frameserver
