#pragma once
// Whether a host file holds a library this process could load.

#include "platform/com/WinTypes.h"

#include <filesystem>

namespace veyra::platform {

// ERROR_SUCCESS for an ELF shared object of this process's class, byte order and
// machine whose headers hold together: every segment inside the file and in
// order, and the dynamic section, its tables and the places its relocations
// write inside the segments, so that the host's loader never touches memory
// the file does not give it. The libraries it needs that lie beside it are
// checked the same way. ERROR_BAD_EXE_FORMAT for any other file (one cut
// short or with damaged headers, say); ERROR_MOD_NOT_FOUND for a missing one,
// ERROR_ACCESS_DENIED for a folder or an unreadable file.
DWORD CheckLibraryImage(const std::filesystem::path& file);

}  // namespace veyra::platform
