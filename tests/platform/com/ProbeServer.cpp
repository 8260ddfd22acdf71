// A small in-process server for the activation tests, written by hand so
// that it depends on nothing but COM's own contract.

#include "tests/platform/com/ProbeServer.h"
#include "platform/com/ClassFactory.h"

#include <atomic>

namespace {

// A new object holds no reference; the first successful QueryInterface makes the count one. The
// Release that brings it back to zero deletes the object.
class Probe final : public IProbe {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (iid != IID_IUnknown && iid != IProbe::kIid) {
            return E_NOINTERFACE;
        }
        *result = static_cast<IProbe*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    int STDMETHODCALLTYPE Value() override { return 42; }

private:
    std::atomic<ULONG> references_{0};
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            return E_NOINTERFACE;
        }
        *result = static_cast<IClassFactory*>(this);
        // Needs no AddRef, since this object's counts are constants and it lives as long as the
        // library.
        return S_OK;
    }
    // One static object: references do not count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Never answers zero, which would tell the caller that the object is gone.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // The probe starts at zero references, so success leaves exactly one, owned by the caller.
        // On failure no reference was ever taken; Release would take the unsigned count below zero
        // and wrap it, so the object is deleted directly.
        Probe* probe = new Probe;
        const HRESULT hr = probe->QueryInterface(iid, result);
        if (FAILED(hr)) {
            delete probe;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

// Exported with C linkage and default visibility, so that it can be found by its plain name in the
// shared library.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid, void** ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (rclsid != CLSID_ProbeServer) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, ppv);
}
