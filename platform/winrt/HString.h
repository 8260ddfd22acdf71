#pragma once
// Windows Runtime strings: immutable counted UTF-16 text handed out by handle.

#include "platform/com/HResult.h"

using HSTRING = struct HSTRING__*;

extern "C" {
// A null source with length 0 gives the empty string, which is the null handle.
HRESULT WindowsCreateString(LPCWSTR sourceString, UINT32 length, HSTRING* string);
HRESULT WindowsDeleteString(HSTRING string);
// Never null: the empty string reads as "" with length 0.
LPCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length);
UINT32 WindowsGetStringLen(HSTRING string);
}
