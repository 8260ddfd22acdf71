#pragma once
// The object side of the ATL contract: the reference-counted object root, the
// coclass base, the COM map and the CComObject wrapper that owns the object.

#include "platform/atl/AtlModule.h"
#include "platform/com/CriticalSection.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <new>

namespace ATL {

// Threading models: the multithreaded one counts references with atomic
// operations and gives the object a real lock.
class CComMultiThreadModel {
public:
    static ULONG Increment(std::atomic<LONG>& value) { return static_cast<ULONG>(++value); }
    static ULONG Decrement(std::atomic<LONG>& value) { return static_cast<ULONG>(--value); }

    class AutoCriticalSection {
    public:
        AutoCriticalSection() { InitializeCriticalSection(&section_); }
        ~AutoCriticalSection() { DeleteCriticalSection(&section_); }
        AutoCriticalSection(const AutoCriticalSection&) = delete;
        AutoCriticalSection& operator=(const AutoCriticalSection&) = delete;
        void Lock() { EnterCriticalSection(&section_); }
        void Unlock() { LeaveCriticalSection(&section_); }

    private:
        CRITICAL_SECTION section_{};
    };
};

// One entry of a COM map: an interface id and how to reach that interface
// from the object.
struct ComMapEntry {
    const IID* iid;
    IUnknown* (*cast)(void* object);
};

// Answers an interface query from a map: the map's interfaces, and IUnknown as
// the first entry's interface, so that every IUnknown query of one object gives
// one pointer.
HRESULT QueryInterfaceFromMap(void* object, const ComMapEntry* entries, REFIID iid, void** result);

template <class ThreadModel>
class CComObjectRootEx {
public:
    CComObjectRootEx() = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    ULONG InternalAddRef() { return ThreadModel::Increment(m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(m_dwRef); }

    // Hooks the wrapper calls right after construction and before destruction.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    // The class's hook for the module's start (true) and end (false).
    static void ObjectMain(bool) {}

    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

protected:
    std::atomic<LONG> m_dwRef{0};
    typename ThreadModel::AutoCriticalSection m_critsec;
};

template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    static const CLSID& GetObjectCLSID() { return *pclsid; }
};

// IUnknown implemented on Base's object root; the last Release destroys the
// object. LockPolicy decides whether the object counts in its module's lock.
template <class Base, class LockPolicy>
class CComObjectImpl final : private LockPolicy, public Base {
public:
    CComObjectImpl() = default;
    ~CComObjectImpl() { this->FinalRelease(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        return this->_InternalQueryInterface(iid, result);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = this->InternalRelease();
        if (count == 0) {
            delete this;
        }
        return count;
    }

    // Creates an object with a reference count of 0. A constructor that throws
    // or an allocation that fails gives E_OUTOFMEMORY; a failing FinalConstruct
    // destroys the object and gives its result.
    static HRESULT CreateInstance(CComObjectImpl** result)
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        CComObjectImpl* object = nullptr;
        try {
            object = new (std::nothrow) CComObjectImpl();
        } catch (...) {
            object = nullptr;
        }
        if (object == nullptr) {
            return E_OUTOFMEMORY;
        }
        // Held across FinalConstruct so that a reference taken and dropped
        // inside it does not destroy the half-built object.
        object->InternalAddRef();
        const HRESULT hr = object->FinalConstruct();
        object->InternalRelease();
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        *result = object;
        return S_OK;
    }
};

// Counts no module lock: what the module itself holds, such as its class objects.
struct NoModuleLock {};

// The object a client holds: one module lock for as long as it lives.
template <class Base>
using CComObject = CComObjectImpl<Base, CComModuleLock>;
template <class Base>
using CComObjectNoLock = CComObjectImpl<Base, NoModuleLock>;

}  // namespace ATL

// clang-format off
#define BEGIN_COM_MAP(Class)                                                                  \
public:                                                                                       \
    using ComMapClass = Class;                                                                \
    static const ::ATL::ComMapEntry* GetComMapEntries()                                       \
    {                                                                                         \
        static const ::ATL::ComMapEntry entries[] = {

#define COM_INTERFACE_ENTRY(Interface)                                                        \
    {&UuidOf<Interface>(),                                                                    \
     [](void* object) -> IUnknown* {                                                          \
         return static_cast<Interface*>(static_cast<ComMapClass*>(object));                   \
     }},

#define END_COM_MAP()                                                                         \
    {nullptr, nullptr}                                                                        \
    }                                                                                         \
    ;                                                                                         \
    return entries;                                                                           \
    }                                                                                         \
    HRESULT _InternalQueryInterface(REFIID iid, void** result)                                \
    {                                                                                         \
        return ::ATL::QueryInterfaceFromMap(static_cast<ComMapClass*>(this),                  \
                                            GetComMapEntries(), iid, result);                 \
    }                                                                                         \
    IUnknown* GetUnknown() { return GetComMapEntries()[0].cast(static_cast<ComMapClass*>(this)); }
// clang-format on
