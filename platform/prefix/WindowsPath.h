#pragma once
// Where a Windows path lives on the host: "C:\Program Files\x.dll" is
// <prefix>/drive_c/Program Files/x.dll.

#include "platform/com/HResult.h"
#include "platform/com/WinTypes.h"
#include "platform/prefix/PathText.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace veyra::platform {

struct HostPath {
    // ERROR_SUCCESS, or the Windows code for a path that has no place in the prefix.
    DWORD error = ERROR_SUCCESS;
    std::filesystem::path path;   // <prefix>/drive_x/...
    std::filesystem::path drive;  // <prefix>/drive_x
};

// Maps a UTF-8 Windows path. The drive letter may be either case and becomes
// drive_<lower letter>; "\" and "/" both separate; "." and ".." are resolved
// lexically. Names are found without regard to case, as the platform's file
// system finds them: a component that does not exist as written is the entry
// of its folder with that name in another case (the first in name order when
// the host holds several), and the rest of the path from one that exists in
// no case stays as written. A path that starts with a separator is on drive C:, the current
// drive of every process here. The errors:
// - ERROR_INVALID_NAME: a character Windows forbids in names (<>:"|?* and
//   control characters);
// - ERROR_BAD_NETPATH: a network path (\\server\share); there is no network;
// - ERROR_PATH_NOT_FOUND: an empty path, a relative one ("dir\x", "C:x": no
//   process has a current folder inside the prefix) or one whose ".." would
//   climb above its drive's root;
// - ERROR_FILENAME_EXCED_RANGE: a host path longer than the host's calls take
//   (PATH_MAX), which no file could have.
HostPath MapWindowsPath(std::string_view windowsPath);
// The same for a UTF-16 path; unpaired surrogates give ERROR_INVALID_NAME.
HostPath MapWindowsPath(std::u16string_view windowsPath);

// A mapped path in fixed storage.
struct MappedPath {
    DWORD error = ERROR_SUCCESS;
    HostPathText path;          // <prefix>/drive_x/..., empty when refused
    std::size_t driveSize = 0;  // the length of <prefix>/drive_x at its head
};

// The same mapping without allocating or taking a lock, for the file functions
// a fatal-signal handler calls; returns mapped.error. It takes about 16 KiB of
// stack besides `mapped`, well within a handler's alternate stack.
DWORD MapWindowsPathInto(std::string_view windowsPath, MappedPath& mapped);
DWORD MapWindowsPathInto(std::u16string_view windowsPath, MappedPath& mapped);

}  // namespace veyra::platform
