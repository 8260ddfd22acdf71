// The module object, its object map and the library's entry point.

#include "module/VeyraModule.h"

#include "transform/Mft0.h"

namespace {

ATL::ObjectMapEntry g_objectMap[] = {
    ATL::ObjectEntry<CMft0>(IDR_MFT0),
};

}  // namespace

CVeyraModule::CVeyraModule() : CAtlDllModuleT(g_objectMap) {}

// Constructed before the entry point below runs: both live in this file, in this order.
CVeyraModule _AtlModule;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID lpReserved)
{
    return _AtlModule.DllMain(dwReason, lpReserved);
}

namespace {

// The host's loader knows no entry point, so the library calls its own: with
// the attach once its static objects are constructed, with the detach before
// they are destroyed. An attach that fails is followed by the detach, as the
// platform's loader does before it gives up the library.
class EntryPoint {
public:
    EntryPoint()
    {
        const HINSTANCE instance = _AtlModule.GetModuleInstance();
        attached_ = DllMain(instance, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        if (!attached_) {
            DllMain(instance, DLL_PROCESS_DETACH, nullptr);
        }
    }
    ~EntryPoint()
    {
        if (attached_) {
            DllMain(_AtlModule.GetModuleInstance(), DLL_PROCESS_DETACH, nullptr);
        }
    }
    EntryPoint(const EntryPoint&) = delete;
    EntryPoint& operator=(const EntryPoint&) = delete;

    bool Attached() const { return attached_; }

private:
    bool attached_ = false;
};

const EntryPoint g_entryPoint;

}  // namespace

bool ModuleAttached()
{
    return g_entryPoint.Attached();
}
