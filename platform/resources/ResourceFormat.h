#pragma once
// How a module's resources are kept in its ELF file: one note of name "Veyra"
// and type kResourceNoteType in an allocated note section, so that it is
// mapped with the module and found through its program headers. The note's
// descriptor is the resource directory, all numbers 32-bit little-endian:
//
//   magic, format version, entry count,
//   entries: type, name, language, data offset, data size,
//   then the names and the data, each starting at a multiple of 4.
//
// A type or name below 0x10000 is an integer id; one with the top bit set is
// the offset of a name record: its length in UTF-16 units, then the units,
// upper case. Offsets count from the start of the directory.

#include <cstdint>
#include <string_view>

namespace veyra::resources {

inline constexpr std::string_view kResourceNoteName = "Veyra";
inline constexpr std::uint32_t kResourceNoteType = 1;
inline constexpr const char* kResourceSectionName = ".note.veyra.resources";

inline constexpr std::uint32_t kDirectoryMagic = 0x53455256;  // "VRES"
inline constexpr std::uint32_t kDirectoryVersion = 1;
inline constexpr std::uint32_t kHeaderWords = 3;
inline constexpr std::uint32_t kEntryWords = 5;
inline constexpr std::uint32_t kNameFlag = 0x80000000u;
inline constexpr std::uint32_t kLargestIntegerId = 0xFFFF;

}  // namespace veyra::resources
