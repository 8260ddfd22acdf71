#pragma once
// VARIANT, the tagged value of OLE automation, as far as WMI properties use it:
// empty, NULL, 32-bit integers, BSTR text and interface references.

#include "platform/mf/PropVariant.h"
#include "platform/oleaut/Bstr.h"

// The variant types beyond the attribute store's (platform/mf/PropVariant.h).
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;

constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        LONGLONG llVal;
        ULONGLONG ullVal;
        double dblVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        // The platform's largest member, a record and its type, sets the size.
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
};
using VARIANTARG = VARIANT;

extern "C" {
void VariantInit(VARIANTARG* pvarg);
// Frees what the value owns (its BSTR, its reference) and leaves it VT_EMPTY.
// E_INVALIDARG for null, DISP_E_BADVARTYPE (the value untouched) for a type
// this layer does not know.
HRESULT VariantClear(VARIANTARG* pvarg);
}
