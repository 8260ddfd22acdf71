#pragma once
// Conversion between multibyte text and UTF-16, as the platform's
// MultiByteToWideChar and WideCharToMultiByte do it for UTF-8.
//
// Code pages: CP_UTF8, and CP_ACP, which on this machine is UTF-8 too and
// behaves exactly like CP_UTF8 (same flags, same rules). Any other code page
// fails with ERROR_INVALID_PARAMETER.
//
// Lengths: an input length of -1 means NUL-terminated, and the result then
// counts the terminator; an explicit length converts exactly that many units,
// embedded NULs like any other character (and then no terminator is added).
// An output size of 0 asks for the required length and writes nothing.
//
// Failures return 0 and set the thread's last error (platform/com/LastError.h):
// - ERROR_INSUFFICIENT_BUFFER: the output is too small (nothing is written), or
//   the result would not fit an int;
// - ERROR_NO_UNICODE_TRANSLATION: invalid input under MB_ERR_INVALID_CHARS or
//   WC_ERR_INVALID_CHARS (without the flag, each maximal ill-formed UTF-8
//   subsequence and each unpaired surrogate becomes U+FFFD);
// - ERROR_INVALID_FLAGS: any other flag;
// - ERROR_INVALID_PARAMETER: unknown code page, null input, input length 0 or
//   below -1, negative output size, null output with a non-zero size, output
//   at the same address as the input, or (WideCharToMultiByte) a non-null
//   lpDefaultChar or lpUsedDefaultChar.
// Success leaves the last error as it was.

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/com/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar: fail on invalid UTF-8 instead of substituting U+FFFD.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
// WideCharToMultiByte: fail on unpaired surrogates instead of substituting U+FFFD.
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

extern "C" {
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar);
}
