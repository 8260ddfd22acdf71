/*
 * Resolves an interface id against a null-terminated table of cast functions and hands out a
 * counted reference, leaving the caller's pointer null on a miss.
 */
#include "platform/atl/ComObject.h"

namespace ATL {

HRESULT QueryInterfaceFromMap(void* object, const ComMapEntry* entries, REFIID iid, void** result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    // The IUnknown branch casts through entries[0] unchecked, so an empty map has to be turned
    // away first.
    if (object == nullptr || entries == nullptr || entries[0].iid == nullptr) {
        return E_NOINTERFACE;
    }

    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
        // Identity: every IUnknown query of one object answers the same pointer.
        found = entries[0].cast(object);
    } else {
        for (const ComMapEntry* entry = entries; entry->iid != nullptr; ++entry) {
            if (*entry->iid == iid) {
                found = entry->cast(object);
                break;
            }
        }
    }
    if (found == nullptr) {
        return E_NOINTERFACE;
    }
    found->AddRef();
    *result = found;
    return S_OK;
}

}  // namespace ATL
