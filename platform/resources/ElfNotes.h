#pragma once
// Finding the resource note (platform/resources/ResourceFormat.h) of a module
// that is loaded, in its mapped image, or of a file on the host, in its bytes.

#include <link.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace veyra::resources {

// The note's descriptor in the loaded module's image, valid while the module
// stays loaded; empty when the module has none.
std::span<const std::uint8_t> LoadedResourceNote(const link_map* module);

// The note's descriptor read from an ELF file of this machine's class and byte
// order; nullopt when the file cannot be read or is no such file, an empty
// vector when it has no resources.
std::optional<std::vector<std::uint8_t>> FileResourceNote(const std::filesystem::path& file);

// The descriptor in the notes of one note segment, whose entries are padded to
// `alignment`; empty when no note there is the resource note.
std::span<const std::uint8_t> FindResourceNote(std::span<const std::uint8_t> notes,
                                               std::size_t alignment);

}  // namespace veyra::resources
