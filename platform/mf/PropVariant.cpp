/*
 * Empties, frees and deep-copies PROPVARIANT values, with vt deciding which union member is live.
 * Clear and copy both reject types outside IsKnownType, then treat only the owning types
 * specially: GUIDs, strings and blobs are task memory, and interface pointers are
 * reference-counted. The type list and both switches must stay in step, because an owning type
 * added to the list alone would leak on clear and be shared on copy.
 */
#include "platform/mf/PropVariant.h"

#include "platform/com/TaskMemory.h"

#include <cstring>
#include <string>

namespace {

// The platform's answer for a VARTYPE it does not know.
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);

bool IsKnownType(VARTYPE type)
{
    switch (type) {
        case VT_EMPTY:
        case VT_UI4:
        case VT_UI8:
        case VT_R8:
        case VT_CLSID:
        case VT_LPWSTR:
        case VT_VECTOR | VT_UI1:
        case VT_UNKNOWN:
            return true;
        default:
            return false;
    }
}

// Copies `bytes` bytes into task memory; a null source stays null.
template <class T>
T* CopyToTaskMemory(const T* source, SIZE_T bytes, HRESULT* hr)
{
    if (source == nullptr) {
        return nullptr;
    }
    // An empty blob with a non-null pointer still gets one byte of its own, so a null result from
    // the allocator can be read as failure.
    void* copy = CoTaskMemAlloc(bytes == 0 ? 1 : bytes);
    if (copy == nullptr) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    std::memcpy(copy, source, bytes);
    return static_cast<T*>(copy);
}

}  // namespace

void PropVariantInit(PROPVARIANT* value)
{
    // Zero bytes mean VT_EMPTY with null pointers, so clearing the value later frees nothing.
    std::memset(value, 0, sizeof(*value));
}

// Clearing nothing succeeds, as freeing a null pointer does.
HRESULT PropVariantClear(PROPVARIANT* value)
{
    if (value == nullptr) {
        return S_OK;
    }
    if (!IsKnownType(value->vt)) {
        return STG_E_INVALIDPARAMETER;
    }
    switch (value->vt) {
        case VT_CLSID:
            CoTaskMemFree(value->puuid);
            break;
        case VT_LPWSTR:
            CoTaskMemFree(value->pwszVal);
            break;
        case VT_VECTOR | VT_UI1:
            CoTaskMemFree(value->caub.pElems);
            break;
        case VT_UNKNOWN:
            if (value->punkVal != nullptr) {
                value->punkVal->Release();
            }
            break;
        default:
            break;
    }
    // Drops the stale pointer, so clearing the same value again does not free it twice.
    PropVariantInit(value);
    return S_OK;
}

// The destination is overwritten, not cleared: what it held is the caller's to free.
HRESULT PropVariantCopy(PROPVARIANT* destination, const PROPVARIANT* source)
{
    if (destination == nullptr || source == nullptr) {
        return E_POINTER;
    }
    if (!IsKnownType(source->vt)) {
        return STG_E_INVALIDPARAMETER;
    }
    // The plain copy carries vt, scalars, the blob's count and null pointers; the owning cases
    // below then replace the pointer or add a reference.
    PROPVARIANT copy = *source;
    HRESULT hr = S_OK;
    switch (source->vt) {
        case VT_CLSID:
            copy.puuid = CopyToTaskMemory(source->puuid, sizeof(CLSID), &hr);
            break;
        case VT_LPWSTR:
            if (source->pwszVal != nullptr) {
                // Counts the terminator: "abc" takes 4 units.
                const SIZE_T units = std::char_traits<WCHAR>::length(source->pwszVal) + 1;
                copy.pwszVal = CopyToTaskMemory(source->pwszVal, units * sizeof(WCHAR), &hr);
            }
            break;
        case VT_VECTOR | VT_UI1:
            copy.caub.pElems = CopyToTaskMemory(source->caub.pElems, source->caub.cElems, &hr);
            break;
        case VT_UNKNOWN:
            if (copy.punkVal != nullptr) {
                copy.punkVal->AddRef();
            }
            break;
        default:
            break;
    }
    if (FAILED(hr)) {
        // The destination becomes VT_EMPTY rather than holding the source's pointers, so it can be
        // cleared without freeing memory it does not own.
        PropVariantInit(destination);
        return hr;
    }
    *destination = copy;
    return S_OK;
}
