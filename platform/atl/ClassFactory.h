#pragma once
// The class object of an ATL class: one IClassFactory per class, creating its
// objects through a creator function.

#include "platform/atl/AtlModule.h"
#include "platform/atl/ComObject.h"
#include "platform/com/ClassFactory.h"

namespace ATL {

using CreateInstanceFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** result);

// Creates a T inside CComObject<T> and asks it for iid; T refuses aggregation.
// E_POINTER for a null result; otherwise *result is null on every failure:
// CLASS_E_NOAGGREGATION for an outer object, E_OUTOFMEMORY when the
// allocation fails or T's constructor throws, FinalConstruct's failure, or the
// query's failure (the new object is then destroyed).
template <class T>
HRESULT CreateNonAggregatable(IUnknown* outer, REFIID iid, void** result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    CComObject<T>* object = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&object);
    if (FAILED(hr)) {
        return hr;
    }
    hr = object->QueryInterface(iid, result);
    if (FAILED(hr)) {
        delete object;
    }
    return hr;
}

class CComClassFactory : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    void SetCreator(CreateInstanceFunction creator) { creator_ = creator; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override
    {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        return creator_ == nullptr ? E_UNEXPECTED : creator_(pUnkOuter, riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override
    {
        if (_pAtlModule == nullptr) {
            return E_UNEXPECTED;
        }
        if (fLock) {
            _pAtlModule->Lock();
        } else {
            _pAtlModule->Unlock();
        }
        return S_OK;
    }

private:
    CreateInstanceFunction creator_ = nullptr;
};

}  // namespace ATL
