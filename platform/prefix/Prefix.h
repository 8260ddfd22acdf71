#pragma once
// The platform prefix: the host folder that holds this machine's Windows drives
// (drive_c, ...) and its registry database.

#include "platform/com/WinTypes.h"
#include "platform/prefix/PathText.h"

#include <filesystem>

namespace veyra::platform {

// VEYRA_PREFIX when set and not empty, else $XDG_DATA_HOME/veyra/prefix, else
// ~/.local/share/veyra/prefix; always absolute.
std::filesystem::path PrefixFolder();

// The same into fixed storage, without allocating or taking a lock (but for
// the one look-up of the account's home in a process without HOME): what the
// file functions map paths with. ERROR_SUCCESS, ERROR_FILENAME_EXCED_RANGE
// when it does not fit, or ERROR_PATH_NOT_FOUND for a relative setting while
// the working folder is unknown.
DWORD PrefixFolderText(PathText& folder);

// A fatal-signal handler must not read the environment (a setenv it
// interrupted may be moving it) nor look up the account database. So the
// folder is worked out once ahead, when a handler is installed: the first call
// keeps it, later ones change nothing.
void KeepPrefixFolderForCrashes();

// While one lives, the thread that made it (the one handling a fatal signal)
// gets the kept folder from PrefixFolderText; other threads, and PrefixFolder,
// still follow the environment.
class ScopedKeptPrefixFolder {
public:
    ScopedKeptPrefixFolder();
    ~ScopedKeptPrefixFolder();
    ScopedKeptPrefixFolder(const ScopedKeptPrefixFolder&) = delete;
    ScopedKeptPrefixFolder& operator=(const ScopedKeptPrefixFolder&) = delete;
};

}  // namespace veyra::platform
