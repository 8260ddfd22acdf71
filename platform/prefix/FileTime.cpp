/*
 * Converts a host clock time by changing its unit to 100-nanosecond ticks and then moving the
 * epoch.
 */
#include "platform/prefix/FileTime.h"

namespace veyra::platform {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// From 1601-01-01 to the host's epoch, 1970-01-01.
constexpr Ticks kEpochDifference{116'444'736'000'000'000};

}  // namespace

ULONGLONG FileTimeFromSystemTime(std::chrono::system_clock::time_point time)
{
    // Anything finer than a tick is dropped. One second after the host's epoch gives
    // 116444736010000000.
    const Ticks sinceEpoch = std::chrono::duration_cast<Ticks>(time.time_since_epoch());
    return static_cast<ULONGLONG>((sinceEpoch + kEpochDifference).count());
}

}  // namespace veyra::platform
