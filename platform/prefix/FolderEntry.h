#pragma once
// A folder's entry found by its name without regard to case, as the platform's
// file system finds names. Nothing here allocates: the folder is read with
// getdents64 into a buffer on the stack, so a fatal-signal handler may search.

#include <climits>
#include <cstddef>
#include <string_view>

namespace veyra::platform {

// Room for the longest entry name the host has, with its terminator.
constexpr std::size_t kEntryNameCapacity = NAME_MAX + 1;

// Writes to `found` (kEntryNameCapacity bytes) the name of the entry of
// `folder` that is `name` without regard to case: the first in name order
// when the host holds several that differ only in case. Returns its length;
// 0 when there is none or the folder cannot be read.
std::size_t EntryNamedIgnoringCase(const char* folder, std::string_view name, char* found);

}  // namespace veyra::platform
