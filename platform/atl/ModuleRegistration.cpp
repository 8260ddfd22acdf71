/*
 * Ties a loaded module to the registry by way of its own file path. Each entry point first obtains
 * that path, then either gives it to a fresh CRegObject as a replacement for a script resource, or
 * loads the type library from it and registers or unregisters that library. Failures are returned
 * as HRESULTs, and the entry points turn std::bad_alloc into E_OUTOFMEMORY, so the helpers can
 * allocate without catching.
 */
#include "platform/atl/ModuleRegistration.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/com/Unknown.h"
#include "platform/resources/ModuleFile.h"
#include "platform/typelib/TypeLib.h"

#include <new>
#include <string>

namespace ATL {
namespace {

constexpr DWORD kLongestPath = 32768;

HRESULT ModulePath(HMODULE module, std::u16string* path)
{
    std::u16string buffer(kLongestPath, u'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), kLongestPath);
    if (length == 0) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // A path that does not fit is cut off and reported with the full buffer size, so a length of
    // 32768 means truncation, while 32767 still leaves room for the terminator.
    if (length >= kLongestPath) {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    buffer.resize(length);
    *path = std::move(buffer);
    return S_OK;
}

HRESULT LoadModuleTypeLib(HMODULE module, std::u16string* path, ComPtr<ITypeLib>* library)
{
    if (const HRESULT hr = ModulePath(module, path); FAILED(hr)) {
        return hr;
    }
    return LoadTypeLib(path->c_str(), library->ReleaseAndGetAddressOf());
}

}  // namespace

HRESULT UpdateRegistryFromModuleResource(HMODULE module, UINT id, BOOL bRegister,
                                         std::span<const _ATL_REGMAP_ENTRY> extra)
{
    try {
        std::u16string path;
        if (const HRESULT hr = ModulePath(module, &path); FAILED(hr)) {
            return hr;
        }
        // The path goes into quoted script text.
        std::u16string quoted;
        // Doubling keeps a quote in the path from ending the script string: C:\it's becomes
        // C:\it''s.
        for (const char16_t unit : path) {
            quoted.push_back(unit);
            if (unit == u'\'') {
                quoted.push_back(u'\'');
            }
        }
        CRegObject registrar;
        HRESULT hr = registrar.AddReplacement(u"Module", quoted.c_str());
        if (SUCCEEDED(hr)) {
            hr = registrar.AddReplacement(u"Module_Raw", quoted.c_str());
        }
        // After a failure the remaining entries are skipped and hr keeps the first error. An extra
        // entry named Module would overwrite the path set above, because AddReplacement replaces
        // an existing key.
        for (const _ATL_REGMAP_ENTRY& entry : extra) {
            if (SUCCEEDED(hr)) {
                hr = registrar.AddReplacement(entry.szKey, entry.szData);
            }
        }
        if (FAILED(hr)) {
            return hr;
        }
        return bRegister ? registrar.ResourceRegister(module, id, u"REGISTRY")
                         : registrar.ResourceUnregister(module, id, u"REGISTRY");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT AtlRegisterTypeLib(HMODULE module)
{
    try {
        std::u16string path;
        ComPtr<ITypeLib> library;
        if (const HRESULT hr = LoadModuleTypeLib(module, &path, &library); FAILED(hr)) {
            return hr;
        }
        return RegisterTypeLib(library.Get(), path.c_str(), nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT AtlUnRegisterTypeLib(HMODULE module, REFGUID libid)
{
    try {
        std::u16string path;
        ComPtr<ITypeLib> library;
        if (const HRESULT hr = LoadModuleTypeLib(module, &path, &library); FAILED(hr)) {
            return hr;
        }
        TLIBATTR* attributes = nullptr;
        if (const HRESULT hr = library->GetLibAttr(&attributes); FAILED(hr)) {
            return hr;
        }
        // The result is kept rather than returned at once, because the attributes must go back to
        // the library whether or not unregistration succeeded.
        const HRESULT hr =
            UnRegisterTypeLib(libid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                              attributes->lcid, attributes->syskind);
        library->ReleaseTLibAttr(attributes);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace ATL
