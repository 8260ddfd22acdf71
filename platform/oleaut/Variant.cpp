/*
 * Resets tagged values and releases what they own. Clearing uses the tag to pick what to free,
 * then marks the value empty, so clearing it again frees nothing.
 */
#include "platform/oleaut/Variant.h"

extern "C" void VariantInit(VARIANTARG* pvarg)
{
    // Frees nothing and ignores the old tag, so it also suits uninitialised memory.
    if (pvarg != nullptr) {
        pvarg->vt = VT_EMPTY;
        pvarg->wReserved1 = 0;
        pvarg->wReserved2 = 0;
        pvarg->wReserved3 = 0;
    }
}

extern "C" HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    switch (pvarg->vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I4:
            break;
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_UNKNOWN:
            if (pvarg->punkVal != nullptr) {
                pvarg->punkVal->Release();
            }
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    VariantInit(pvarg);
    return S_OK;
}
