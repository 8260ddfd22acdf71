/*
 * Serves the WMI locator through COM's usual two steps: a class factory makes a Locator, and its
 * ConnectServer opens the services object. GetLocatorClassObject hands out one shared factory,
 * while each CreateInstance call makes a new Locator with its own reference count. Only one
 * namespace is accepted, and the machine root travels from the environment into the services
 * object at connect time.
 */
#include "platform/wmi/Locator.h"

#include "platform/com/ClassFactory.h"
#include "platform/mf/ComObjectBase.h"
#include "platform/mf/NoThrow.h"
#include "platform/wmi/ManagementObject.h"
#include "platform/wmi/WbemObjects.h"

namespace veyra::platform::wmi {
namespace {

constexpr std::u16string_view kNamespace = u"ROOT\\CIMV2";
// The local machine may be named in front of the namespace.
constexpr std::u16string_view kLocalMachine = u"\\\\.\\";

class Locator final : public ComObjectBase<IWbemLocator> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IWbemLocator) {
            return Answer(static_cast<IWbemLocator*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE ConnectServer(BSTR strNetworkResource, BSTR, BSTR, BSTR, LONG, BSTR,
                                            IWbemContext*, IWbemServices** ppNamespace) override
    {
        if (ppNamespace == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *ppNamespace = nullptr;
        if (strNetworkResource == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        std::u16string_view resource(strNetworkResource, SysStringLen(strNetworkResource));
        // Only the leading "\\.\" is cut off, so "\\.\root\cimv2" becomes "root\cimv2" and matches
        // in any letter case. Another machine's name in front stays in the text and ends in
        // WBEM_E_INVALID_NAMESPACE.
        if (resource.starts_with(kLocalMachine)) {
            resource.remove_prefix(kLocalMachine.size());
        }
        if (!SameName(resource, kNamespace)) {
            return WBEM_E_INVALID_NAMESPACE;
        }
        // The environment is read at each connect, so two connections may describe different
        // roots. An exception must not cross the COM boundary; if one is thrown, the assignment
        // never happens and the caller's pointer stays null.
        return CallNoThrow([&] {
            *ppNamespace = NewServices(MachineRoot::FromEnvironment());
            return S_OK;
        });
    }
};

// One for the process, never destroyed: the platform library is never unloaded.
class LocatorFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *result = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is never destroyed, so its counts are constants and QueryInterface may hand out
    // the pointer without AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override
    {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        Locator* locator = nullptr;
        const HRESULT created = CallNoThrow([&] {
            locator = new Locator;
            return S_OK;
        });
        if (FAILED(created)) {
            return created;
        }
        // The interface query takes the caller's reference and the Release gives up the one from
        // creation. For an unsupported riid that was the last reference, so the Locator goes away
        // here.
        const HRESULT hr = locator->QueryInterface(riid, ppvObject);
        locator->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT GetLocatorClassObject(REFIID riid, void** ppv)
{
    static LocatorFactory* const factory = new LocatorFactory;
    return factory->QueryInterface(riid, ppv);
}

}  // namespace veyra::platform::wmi
