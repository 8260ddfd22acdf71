// The exports of Veyra.dll, in their ordinal order (Veyra.map lists them).

#include "module/VeyraModule.h"

#define VEYRA_EXPORT extern "C" __attribute__((visibility("default")))

VEYRA_EXPORT HRESULT DllCanUnloadNow()
{
    return _AtlModule.DllCanUnloadNow();
}

VEYRA_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ModuleAttached()) {
        if (ppv != nullptr) {
            *ppv = nullptr;
        }
        return ppv == nullptr ? E_POINTER : E_UNEXPECTED;
    }
    return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}

VEYRA_EXPORT HRESULT DllRegisterServer();
VEYRA_EXPORT HRESULT DllUnregisterServer();

// The command line is not read.
VEYRA_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR)
{
    if (!bInstall) {
        return DllUnregisterServer();
    }
    const HRESULT hr = DllRegisterServer();
    if (FAILED(hr)) {
        // Undoes what registration wrote before it failed.
        DllUnregisterServer();
    }
    return hr;
}

VEYRA_EXPORT HRESULT DllRegisterServer()
{
    return ModuleAttached() ? _AtlModule.DllRegisterServer() : E_UNEXPECTED;
}

VEYRA_EXPORT HRESULT DllUnregisterServer()
{
    return ModuleAttached() ? _AtlModule.DllUnregisterServer() : E_UNEXPECTED;
}
