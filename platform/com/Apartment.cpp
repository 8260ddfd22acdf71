/*
 * Tracks apartments with two counters: a thread-local one of each thread's initialisations, and a
 * process-wide one of the threads in the multithreaded apartment. The second changes only when a
 * thread's own count leaves or returns to zero, so it counts threads, not calls.
 */
#include "platform/com/Apartment.h"

#include "platform/com/HResult.h"

#include <atomic>

namespace {

// COINIT_MULTITHREADED is zero and has no bit to list; it is the absence of
// COINIT_APARTMENTTHREADED.
constexpr DWORD kKnownFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

struct ThreadApartment {
    ULONG initialisations = 0;
    bool singleThreaded = false;
};

thread_local ThreadApartment t_apartment;

// Threads inside the multithreaded apartment.
std::atomic<int> g_multithreadedThreads{0};

}  // namespace

extern "C" HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved != nullptr || (dwCoInit & ~kKnownFlags) != 0) {
        return E_INVALIDARG;
    }
    const bool singleThreaded = (dwCoInit & COINIT_APARTMENTTHREADED) != 0;
    ThreadApartment& apartment = t_apartment;
    if (apartment.initialisations == 0) {
        apartment.singleThreaded = singleThreaded;
        apartment.initialisations = 1;
        if (!singleThreaded) {
            ++g_multithreadedThreads;
        }
        return S_OK;
    }
    if (apartment.singleThreaded != singleThreaded) {
        return RPC_E_CHANGED_MODE;
    }
    ++apartment.initialisations;
    return S_FALSE;
}

extern "C" void CoUninitialize()
{
    ThreadApartment& apartment = t_apartment;
    if (apartment.initialisations == 0) {
        return;
    }
    if (--apartment.initialisations == 0 && !apartment.singleThreaded) {
        --g_multithreadedThreads;
    }
}

namespace veyra::platform {

bool ThreadCanUseCom()
{
    // Another thread's single-threaded apartment does not count here.
    return t_apartment.initialisations > 0 || g_multithreadedThreads.load() > 0;
}

}  // namespace veyra::platform
