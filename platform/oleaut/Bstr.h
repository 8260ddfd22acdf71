#pragma once
// BSTR: a counted UTF-16 string whose byte length sits in the four bytes before
// its first character, always followed by a terminating NUL. A null BSTR is an
// empty string to every function here.

#include "platform/com/WinTypes.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

extern "C" {
// A copy of a NUL-terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* psz);
// A string of `ui` characters copied from `strIn`, or left zero-filled when
// `strIn` is null; embedded NULs are kept. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
void SysFreeString(BSTR bstrString);
// The length in characters, embedded NULs included; 0 for null.
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);
}
