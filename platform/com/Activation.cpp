#include "platform/com/Activation.h"

#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/loader/Loader.h"
#include "platform/registry/Registry.h"
#include "platform/wmi/Locator.h"
#include "platform/wmi/Wbem.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// The server libraries loaded so far, by their path without regard to case.
class ServerLibraries {
public:
    HRESULT GetClassObjectExport(const std::u16string& path, LPFNGETCLASSOBJECT* result)
    {
        const std::u16string key = Folded(path);
        HMODULE module = Find(key);
        if (module == nullptr) {
            // Loaded outside the lock: a library's initialisers may create objects too.
            HMODULE loaded = LoadLibraryW(path.c_str());
            if (loaded == nullptr) {
                const DWORD error = GetLastError();
                return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
            }
            module = Keep(key, loaded);
        }
        const FARPROC address = GetProcAddress(module, "DllGetClassObject");
        if (address == nullptr) {
            return CO_E_ERRORINDLL;
        }
        *result = reinterpret_cast<LPFNGETCLASSOBJECT>(address);
        return S_OK;
    }

private:
    static std::u16string Folded(const std::u16string& path)
    {
        std::u16string folded = path;
        for (char16_t& unit : folded) {
            if (unit >= u'A' && unit <= u'Z') {
                unit = static_cast<char16_t>(unit - u'A' + u'a');
            }
        }
        return folded;
    }

    HMODULE Find(const std::u16string& key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = modules_.find(key);
        return found == modules_.end() ? nullptr : found->second;
    }

    // The first of two threads that loaded one library at once keeps its handle;
    // the other's reference is dropped again.
    HMODULE Keep(const std::u16string& key, HMODULE loaded)
    {
        HMODULE kept = nullptr;
        {
            const std::lock_guard lock(mutex_);
            kept = modules_.try_emplace(key, loaded).first->second;
        }
        if (kept != loaded) {
            FreeLibrary(loaded);
        }
        return kept;
    }

    std::mutex mutex_;
    std::map<std::u16string, HMODULE> modules_;
};

// Never destroyed: the libraries stay loaded until the process ends.
ServerLibraries& Servers()
{
    static ServerLibraries* const servers = new ServerLibraries;
    return *servers;
}

// What a failed read of the class's key means: a class that is not there, or
// a registry that could not be read, which is not the same thing.
HRESULT ReadFailure(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND ? REGDB_E_CLASSNOTREG : REGDB_E_READREGDB;
}

// The default value of the class's InprocServer32 key, a REG_SZ path.
HRESULT InprocServerPath(REFCLSID rclsid, std::u16string* path)
{
    const std::u16string keyName = u"CLSID\\" + GuidToWideString(rclsid) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (const LSTATUS opened =
            RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key);
        opened != ERROR_SUCCESS) {
        return ReadFailure(opened);
    }
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
    std::u16string text;
    if (status == ERROR_SUCCESS && type == REG_SZ && bytes >= sizeof(char16_t)) {
        text.resize(bytes / sizeof(char16_t));
        status = RegQueryValueExW(key, nullptr, nullptr, &type,
                                  reinterpret_cast<BYTE*>(text.data()), &bytes);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return ReadFailure(status);
    }
    if (type != REG_SZ) {
        return REGDB_E_CLASSNOTREG;
    }
    text.resize(bytes / sizeof(char16_t));
    // The value may or may not count its terminator.
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    if (text.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    *path = std::move(text);
    return S_OK;
}

}  // namespace

extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved,
                                    REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (pvReserved != nullptr) {
        return E_INVALIDARG;
    }
    if (!veyra::platform::ThreadCanUseCom()) {
        return CO_E_NOTINITIALIZED;
    }
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    // The platform's own classes are served by this library, registered or not.
    if (rclsid == CLSID_WbemLocator) {
        return veyra::platform::wmi::GetLocatorClassObject(riid, ppv);
    }
    std::u16string path;
    if (const HRESULT hr = InprocServerPath(rclsid, &path); FAILED(hr)) {
        return hr;
    }
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    if (const HRESULT hr = Servers().GetClassObjectExport(path, &getClassObject); FAILED(hr)) {
        return hr;
    }
    const HRESULT hr = getClassObject(rclsid, riid, ppv);
    if (FAILED(hr)) {
        *ppv = nullptr;
    }
    return hr;
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                    REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(hr)) {
        return hr;
    }
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    if (FAILED(hr)) {
        *ppv = nullptr;
    }
    return hr;
}
