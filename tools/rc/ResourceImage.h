#pragma once
// The compiled form of a resource list: the resource directory, the note that
// carries it, and the C++ source that puts the note into the module.

#include "tools/rc/ResourceList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veyra::rc {

struct CompiledResource {
    Identifier type;
    Identifier name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// Reads the files, builds the version blocks and the string tables (sixteen
// strings a table, as the platform groups them). Throws std::runtime_error.
std::vector<CompiledResource> CompileResources(const ResourceList& list);

// The directory of platform/resources/ResourceFormat.h.
std::vector<std::uint8_t> BuildDirectory(const std::vector<CompiledResource>& resources);

// A C++ source defining the note that holds the directory.
std::string NoteSource(const std::vector<std::uint8_t>& directory, const std::string& origin);

}  // namespace veyra::rc
