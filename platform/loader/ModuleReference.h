#pragma once
// References on modules that are already loaded.

#include "platform/com/WinTypes.h"

#include <link.h>

namespace veyra::platform {

// One more reference on a loaded module (null: the program), counted as
// LoadLibrary counts one, so that FreeLibrary drops it; null when the host
// cannot give one.
HMODULE AddModuleReference(const link_map* module);

}  // namespace veyra::platform
