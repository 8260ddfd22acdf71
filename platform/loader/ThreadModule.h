#pragma once
// A thread that keeps its library loaded while it runs.

#include "platform/com/WinTypes.h"

namespace veyra::platform {

// Drops one reference on `module` (FreeLibrary) when the calling thread has
// ended, after the last code of the thread's own has run: its function, its
// thread-local destructors and the thread library's clean-up. A detached
// thread whose library may be freed meanwhile takes a reference on the library
// (GetModuleHandleExW) and hands it here, as a platform thread ends with
// FreeLibraryAndExitThread, and so never runs in an unloaded library. A null
// module is ignored; each call hands over one more reference.
void FreeLibraryWhenThreadEnds(HMODULE module);

}  // namespace veyra::platform
