#pragma once
// The DLL module of an in-process server: CAtlDllModuleT<T>, its object map
// and what the library's exports ask of it.
//
// T (the library's module class) declares its type library and AppID with
// DECLARE_LIBID and DECLARE_REGISTRY_APPID_RESOURCEID and hands its object map
// to the constructor. One static T lives in the library, constructed when the
// library loads.

#include "platform/atl/AtlModule.h"
#include "platform/atl/ClassFactory.h"
#include "platform/atl/ModuleRegistration.h"
#include "platform/com/Guid.h"
#include "platform/com/ThreadLocale.h"
#include "platform/resources/ModuleFile.h"

#include <atomic>
#include <span>

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

namespace ATL {

// One class of the module: its id, its registry script, how its objects are
// made, its start and stop hook, and its class object once it was asked for.
// The class declares no component categories.
struct ObjectMapEntry {
    const CLSID* clsid;
    UINT registryResourceId;
    CreateInstanceFunction createInstance;
    void (*objectMain)(bool starting);
    std::atomic<IUnknown*> classObject{nullptr};
};

template <class T>
ObjectMapEntry ObjectEntry(UINT registryResourceId)
{
    return ObjectMapEntry{&T::GetObjectCLSID(), registryResourceId, &CreateNonAggregatable<T>,
                          &T::ObjectMain};
}

// Restores the thread's locale when it goes.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(LCID locale) : saved_(GetThreadLocale()) { SetThreadLocale(locale); }
    ~ThreadLocaleScope() { SetThreadLocale(saved_); }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    LCID saved_;
};

template <class T>
class CAtlDllModuleT : public CAtlModule {
public:
    explicit CAtlDllModuleT(std::span<ObjectMapEntry> objectMap) noexcept : objectMap_(objectMap)
    {
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(this), &instance_);
        if (FAILED(objectMapLock_.Init())) {
            m_bInitFailed = true;
        }
        for (ObjectMapEntry& entry : objectMap_) {
            entry.objectMain(true);
        }
    }

    ~CAtlDllModuleT() override
    {
        for (ObjectMapEntry& entry : objectMap_) {
            if (IUnknown* classObject = entry.classObject.exchange(nullptr)) {
                classObject->Release();
            }
            entry.objectMain(false);
        }
    }

    // The library the module lives in.
    HINSTANCE GetModuleInstance() const { return instance_; }

    // FALSE for the attach when the module's static objects could not be set up.
    BOOL DllMain(DWORD reason, LPVOID)
    {
        return reason == DLL_PROCESS_ATTACH && m_bInitFailed ? FALSE : TRUE;
    }

    HRESULT DllCanUnloadNow() const { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
    {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (m_bInitFailed) {
            return E_UNEXPECTED;
        }
        for (ObjectMapEntry& entry : objectMap_) {
            if (*entry.clsid != rclsid) {
                continue;
            }
            IUnknown* classObject = entry.classObject.load(std::memory_order_acquire);
            if (classObject == nullptr) {
                if (const HRESULT hr = CreateClassObject(entry, &classObject); FAILED(hr)) {
                    return hr;
                }
            }
            return classObject->QueryInterface(riid, ppv);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    HRESULT DllRegisterServer()
    {
        const ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
        HRESULT hr = Self().UpdateRegistryAppId(TRUE);
        if (FAILED(hr)) {
            return hr;
        }
        for (const ObjectMapEntry& entry : objectMap_) {
            if (hr = UpdateRegistryFromResource(entry.registryResourceId, TRUE); FAILED(hr)) {
                return hr;
            }
        }
        // Only after every class key is written.
        return AtlRegisterTypeLib(instance_);
    }

    HRESULT DllUnregisterServer()
    {
        const ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
        HRESULT hr = S_OK;
        for (const ObjectMapEntry& entry : objectMap_) {
            if (hr = UpdateRegistryFromResource(entry.registryResourceId, FALSE); FAILED(hr)) {
                return hr;
            }
        }
        if (hr = AtlUnRegisterTypeLib(instance_, T::GetLibraryId()); FAILED(hr)) {
            return hr;
        }
        return Self().UpdateRegistryAppId(FALSE);
    }

    // Runs one of the module's registry scripts with the module's replacements:
    // the module's path and its AppID.
    HRESULT UpdateRegistryFromResource(UINT id, BOOL bRegister)
    {
        const _ATL_REGMAP_ENTRY appId{u"APPID", T::GetAppIdT()};
        return UpdateRegistryFromModuleResource(instance_, id, bRegister, {&appId, 1});
    }

private:
    T& Self() { return static_cast<T&>(*this); }

    // The first request creates the class object under the object map's lock;
    // a thread that lost the race finds it made.
    HRESULT CreateClassObject(ObjectMapEntry& entry, IUnknown** result)
    {
        const CComCritSecLock lock(objectMapLock_);
        IUnknown* classObject = entry.classObject.load(std::memory_order_acquire);
        if (classObject == nullptr) {
            CComObjectNoLock<CComClassFactory>* factory = nullptr;
            if (const HRESULT hr = CComObjectNoLock<CComClassFactory>::CreateInstance(&factory);
                FAILED(hr)) {
                return hr;
            }
            factory->SetCreator(entry.createInstance);
            classObject = factory->GetUnknown();
            classObject->AddRef();
            entry.classObject.store(classObject, std::memory_order_release);
        }
        *result = classObject;
        return S_OK;
    }

    std::span<ObjectMapEntry> objectMap_;
    HINSTANCE instance_ = nullptr;
    CComCriticalSection objectMapLock_;
    bool m_bInitFailed = false;
};

}  // namespace ATL

// The module's type library: static GetLibraryId().
#define DECLARE_LIBID(libid)          \
    static const GUID& GetLibraryId() \
    {                                 \
        return libid;                 \
    }

// The module's AppID and its registry script, which runs first on registration
// and last on unregistration.
#define DECLARE_REGISTRY_APPID_RESOURCEID(resid, appid)            \
    static LPCOLESTR GetAppIdT()                                   \
    {                                                              \
        return appid;                                              \
    }                                                              \
    HRESULT UpdateRegistryAppId(BOOL bRegister)                    \
    {                                                              \
        return this->UpdateRegistryFromResource(resid, bRegister); \
    }
