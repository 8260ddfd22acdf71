#pragma once
// COM's per-thread initialisation: each thread enters an apartment, single-
// threaded or multithreaded, and leaves it with as many CoUninitialize calls
// as it made successful CoInitializeEx calls.

#include "platform/com/WinTypes.h"

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

extern "C" {
// S_OK for the thread's first initialisation, S_FALSE for a further one in the
// same apartment model, RPC_E_CHANGED_MODE (counting nothing) for the other
// model; E_INVALIDARG for a non-null reserved pointer or an unknown flag.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Undoes one successful CoInitializeEx of the calling thread; the last one
// leaves the apartment. Without one it does nothing.
void CoUninitialize();
}

namespace veyra::platform {

// Whether the calling thread may use COM: it is in an apartment of its own, or
// some thread of the process keeps the multithreaded apartment alive, which
// every thread without an apartment of its own then belongs to.
bool ThreadCanUseCom();

}  // namespace veyra::platform
