#pragma once
// One line of overlay text: a label, a typed value and a kind that picks the colour.

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>

using OverlayValue = std::variant<std::string, std::int32_t, std::uint64_t, std::int64_t, float,
                                  double, char*, const char*>;

// name, value, kind
using OverlayItem = std::tuple<std::string, OverlayValue, std::int32_t>;

// Kinds the transform uses.
constexpr std::int32_t kOverlayNormal = 1;
constexpr std::int32_t kOverlayAlarm = 2;
constexpr std::int32_t kOverlayPluginTiming = 3;
