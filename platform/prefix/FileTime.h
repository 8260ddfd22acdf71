#pragma once
// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC, in two halves.

#include "platform/com/WinTypes.h"

#include <chrono>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

namespace veyra::platform {

// The FILETIME count of a host time.
ULONGLONG FileTimeFromSystemTime(std::chrono::system_clock::time_point time);

constexpr FILETIME SplitFileTime(ULONGLONG ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace veyra::platform
