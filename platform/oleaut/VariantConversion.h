#pragma once
// Text to number, as OLE automation converts a variant's text.

#include "platform/oleaut/Bstr.h"

using ULONG64 = std::uint64_t;

// Take the locale's defaults, not the user's changes to them.
constexpr ULONG LOCALE_NOUSEROVERRIDE = 0x80000000;

extern "C" {
// Decimal text to an unsigned 64-bit number. Spaces around the number, a
// leading '+' and digit grouping by ',' are accepted, and a fraction is rounded
// to the nearest whole number, halves to even. DISP_E_TYPEMISMATCH for text
// that is not a number, DISP_E_OVERFLOW for one below 0 or above 2^64 - 1,
// E_INVALIDARG for a null text or result. The locale is U.S. English whatever
// `lcid` says (platform/com/ThreadLocale.h).
HRESULT VarUI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG64* pui64Out);
}
