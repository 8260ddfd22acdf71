#pragma once
// The platform prefix: the host folder that holds this machine's Windows drives
// (drive_c, ...) and its registry database.

#include <filesystem>

namespace veyra::platform {

// VEYRA_PREFIX when set and not empty, else $XDG_DATA_HOME/veyra/prefix, else
// ~/.local/share/veyra/prefix; always absolute.
std::filesystem::path PrefixFolder();

}  // namespace veyra::platform
