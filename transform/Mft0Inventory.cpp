// The hardware inventory's start: once per process, on a thread of its own.

#include "transform/Mft0.h"

#include "diagnostics/HardwareInventory.h"
#include "platform/loader/Loader.h"
#include "platform/loader/ThreadModule.h"
#include "platform/resources/ModuleFile.h"
#include "transform/ProcessState.h"

#include <thread>

void CMft0::RetrieveHardwareInfo()
{
    if (InventoryStarted.exchange(1) != 0) {
        return;
    }
    // The thread may outlive every object and the module's last reference
    // from outside: it holds one of its own, dropped once nothing of the
    // thread runs in the module any more.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&InventoryStarted), &module);
    try {
        std::thread([module] {
            // Only WMIC_ERROR is the inventory's to report; anything else
            // (exhausted memory) ends the thread without a word, never the host.
            try {
                veyra::platform::FreeLibraryWhenThreadEnds(module);
                veyra::LogHardwareInventory(__PRETTY_FUNCTION__);
            } catch (...) {
            }
        }).detach();
    } catch (...) {
        if (module != nullptr) {
            FreeLibrary(module);
        }
        throw;
    }
}
