#pragma once
// The process's memory map and the ELF modules in it, for a dump.

#include "platform/dbghelp/DumpWorkspace.h"

#include <cstddef>
#include <cstdint>

namespace veyra::platform::dump {

// Fills the mapping table from the kernel's list, then the module table: one
// module per ELF file mapped from its start, with its extent and build id.
void ScanMappings(Workspace& workspace);

const char* PathOf(const Workspace& workspace, std::uint32_t pathOffset);

// The mapping that holds address, or the first one above it within reach
// bytes; null when there is none.
const Mapping* MappingAtOrAbove(const Workspace& workspace, std::uintptr_t address,
                                std::uintptr_t reach);

// Copies memory of this process without faulting; the number of bytes copied.
std::size_t ReadOwnMemory(std::uintptr_t address, void* buffer, std::size_t size);

}  // namespace veyra::platform::dump
