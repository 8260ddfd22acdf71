#pragma once
// The shell's path text functions. They work on text only and never look at
// the file system; "\" is their separator.

#include "platform/com/HResult.h"
#include "platform/com/WinTypes.h"

#include <cstddef>

// A macro, as the platform's headers have it, so that an identical definition
// elsewhere does not clash.
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

constexpr std::size_t PATHCCH_MAX_CCH = 0x8000;

extern "C" {
// Joins dir and file with one backslash and canonicalises the result (".",
// ".."; ".." never climbs above the root) into dest, which holds MAX_PATH
// bytes. A file part with a drive or a "\\" start stands alone; one starting
// with a single backslash goes below the root of dir. A null or empty part is
// left out. Returns dest, or null (dest then empty) when both parts are null or
// the result, or the joined text before canonicalising, does not fit MAX_PATH
// bytes with its terminator.
LPSTR PathCombineA(LPSTR pszDest, LPCSTR pszDir, LPCSTR pszFile);

// The file-name part: the text after the last separator that is followed by
// more text ("C:\dir\file" gives "file", "C:\dir\" gives "dir\"); the path
// itself when it has none; null for null.
LPWSTR PathFindFileNameW(LPCWSTR pszPath);

// Cuts the path at the dot of its extension (the last dot of its last
// component): S_OK when it did, S_FALSE when there was none, E_INVALIDARG for a
// null path, a size of 0 or above PATHCCH_MAX_CCH, or no terminator within size.
HRESULT PathCchRemoveExtension(LPWSTR pszPath, std::size_t cchPath);
}
