#pragma once
// The C runtime's secure path split for wide (UTF-16) paths.

#include "platform/com/WinTypes.h"

#include <cstddef>

using errno_t = int;

extern "C" {
// Splits path into drive ("C:"), folder (up to and including the last "\" or
// "/"), file name and extension (from the last dot of the rest, dot included).
// Each part is written to its buffer of the given size in units; a null buffer
// with size 0 skips the part. Returns 0; EINVAL for a null path, a path of
// MAX_PATH units or more, or a buffer whose size does not match it (null with a
// size, or a size of 0); ERANGE when a part does not fit. On failure every
// buffer given is left empty.
errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveNumberOfElements,
                      WCHAR* dir, std::size_t dirNumberOfElements, WCHAR* fname,
                      std::size_t nameNumberOfElements, WCHAR* ext,
                      std::size_t extNumberOfElements);
}
