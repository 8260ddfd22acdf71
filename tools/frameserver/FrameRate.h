#pragma once
// Frame rates as media types carry them, a ratio of two whole numbers, and as
// people write them: 30, 30000/1001 or 29.97.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veyra::frameserver {

struct FrameRate {
    std::uint32_t numerator = 30;
    std::uint32_t denominator = 1;
};

// Whether the two are one rate, however written (30/1 and 60/2 are).
bool SameRate(FrameRate a, FrameRate b);

// N, N/D or a decimal. A decimal that rounds a rate of the NTSC family (N
// thousand over 1001) is taken as that rate, as video tools do: 29.97 is
// 30000/1001, 23.976 is 24000/1001; any other is taken exactly (12.5 is 25/2).
// None for text that is no rate, or a rate of 0.
std::optional<FrameRate> ParseFrameRate(std::string_view text);

// "30", "12.5", or "29.97 (30000/1001)" for a rate no short decimal gives.
std::string RateText(FrameRate rate);

}  // namespace veyra::frameserver
