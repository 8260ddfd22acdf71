#pragma once
// The platform's version block (VS_VERSIONINFO) built from a description, one
// statement a line:
//
//   FILEVERSION 1.0.0.0            PRODUCTVERSION 1.0.0.0
//   FILEFLAGSMASK 0x3F             FILEFLAGS 0
//   FILEOS VOS_NT_WINDOWS32        FILETYPE VFT_DLL        FILESUBTYPE 0
//   TRANSLATION 0x0409 1200        language and code page of the strings
//   VALUE "FileDescription" "Veyra"
//
// FILEOS takes VOS_NT or VOS_NT_WINDOWS32, FILETYPE VFT_APP or VFT_DLL, or
// numbers; numbers are decimal or 0x-hexadecimal.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace veyra::rc {

// Throws std::runtime_error with the file and line of what is wrong.
std::vector<std::uint8_t> BuildVersionBlock(const std::filesystem::path& description);

}  // namespace veyra::rc
