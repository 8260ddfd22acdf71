#pragma once
// SHA-256 (FIPS 180-4), for the identifiers the platform derives from names:
// app-container SIDs and package publisher ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace veyra::platform::security {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> data);

}  // namespace veyra::platform::security
