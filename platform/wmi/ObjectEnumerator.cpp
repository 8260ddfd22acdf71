// The objects of a query, and the enumerator that hands them out.

#include "platform/mf/ComObjectBase.h"
#include "platform/mf/NoThrow.h"
#include "platform/wmi/WbemObjects.h"

#include <mutex>

namespace veyra::platform::wmi {
namespace {

// A COM view of one ManagementObject, of which it keeps its own copy. It therefore outlives the
// enumerator that made it, and since the copy is const, Get needs no lock.
class ClassObject final : public ComObjectBase<IWbemClassObject> {
public:
    explicit ClassObject(ManagementObject object) : object_(std::move(object)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IWbemClassObject) {
            return Answer(static_cast<IWbemClassObject*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                                  LONG* plFlavor) override
    {
        if (wszName == nullptr || lFlags != 0) {
            return WBEM_E_INVALID_PARAMETER;
        }
        const std::optional<std::size_t> index = object_.Find(wszName);
        if (!index) {
            return WBEM_E_NOT_FOUND;
        }
        // Each output is optional, so a caller may ask for the type alone. The value comes first
        // because only it can fail, and then neither type nor flavor is written.
        if (pVal != nullptr) {
            const HRESULT hr = ToVariant(object_.Value(*index), pVal);
            if (FAILED(hr)) {
                return hr;
            }
        }
        if (pType != nullptr) {
            *pType = object_.Properties()[*index].type;
        }
        if (plFlavor != nullptr) {
            *plFlavor = WBEM_FLAVOR_ORIGIN_LOCAL;
        }
        return WBEM_S_NO_ERROR;
    }

private:
    static HRESULT ToVariant(const PropertyValue& value, VARIANT* result)
    {
        // This marks the VARIANT empty without freeing what it held, so the caller must clear an
        // old value first. The type is set to VT_BSTR only after the allocation succeeds; on
        // failure the VARIANT stays VT_EMPTY and can be cleared as usual.
        VariantInit(result);
        if (const auto* text = std::get_if<std::u16string>(&value)) {
            result->bstrVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
            if (result->bstrVal == nullptr) {
                return WBEM_E_OUT_OF_MEMORY;
            }
            result->vt = VT_BSTR;
        } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
            result->vt = VT_I4;
            result->lVal = *number;
        } else {
            result->vt = VT_NULL;
        }
        return WBEM_S_NO_ERROR;
    }

    const ManagementObject object_;
};

// Hands out a fixed list of objects front to back. The list never changes after construction; the
// position next_ is the only state that callers on several threads share.
class ObjectEnumerator final : public ComObjectBase<IEnumWbemClassObject> {
public:
    explicit ObjectEnumerator(std::vector<ManagementObject> objects) : objects_(std::move(objects))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IEnumWbemClassObject) {
            return Answer(static_cast<IEnumWbemClassObject*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    // With three objects and uCount 2, the first call returns two and WBEM_S_NO_ERROR, the second
    // returns one and WBEM_S_FALSE, and the third returns none and WBEM_S_FALSE. Asking for zero
    // objects succeeds even at the end.
    HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                   ULONG* puReturned) override
    {
        if (apObjects == nullptr || puReturned == nullptr ||
            (lTimeout < 0 && lTimeout != WBEM_INFINITE)) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *puReturned = 0;
        // Every object is already read, so no call waits for its time-out.
        const std::lock_guard lock(mutex_);
        const HRESULT hr = CallNoThrow([&] {
            while (*puReturned < uCount && next_ < objects_.size()) {
                // The position and the count move only after the object exists. If making it
                // throws, *puReturned still counts the objects already stored, which the caller
                // must release, and a later call starts again at the one that failed.
                apObjects[*puReturned] = new ClassObject(objects_[next_]);
                ++next_;
                ++*puReturned;
            }
            return S_OK;
        });
        if (FAILED(hr)) {
            return WBEM_E_OUT_OF_MEMORY;
        }
        return *puReturned == uCount ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    std::mutex mutex_;
    const std::vector<ManagementObject> objects_;
    std::size_t next_ = 0;  // guarded by mutex_
};

}  // namespace

// The caller owns the reference that comes with creation. A failed allocation throws from here, so
// a COM method must call this inside a guard such as CallNoThrow.
IEnumWbemClassObject* NewObjectEnumerator(std::vector<ManagementObject> objects)
{
    return new ObjectEnumerator(std::move(objects));
}

}  // namespace veyra::platform::wmi
