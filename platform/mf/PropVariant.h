#pragma once
// PROPVARIANT as far as attribute stores use it: the seven attribute item types.

#include "platform/com/Unknown.h"

using VARTYPE = std::uint16_t;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_R8 = 5,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_UI8 = 21,
    VT_LPWSTR = 31,
    VT_CLSID = 72,
    VT_VECTOR = 0x1000,
};

struct CAUB {
    ULONG cElems;
    UCHAR* pElems;
};

struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        UINT32 ulVal;
        ULONGLONG uhVal;
        double dblVal;
        CLSID* puuid;
        LPWSTR pwszVal;
        CAUB caub;
        IUnknown* punkVal;
    };
};
using REFPROPVARIANT = const PROPVARIANT&;

extern "C" {
void PropVariantInit(PROPVARIANT* value);
// Frees what the value owns (string, blob, GUID, reference) and empties it.
HRESULT PropVariantClear(PROPVARIANT* value);
// Deep copy: the destination owns copies of strings and blobs and a new reference.
HRESULT PropVariantCopy(PROPVARIANT* destination, const PROPVARIANT* source);
}
