#pragma once
// Reading bytes of a host file at an offset, as the layer reads the headers of
// the files it looks into (libraries, resources).

#include <cstddef>
#include <cstdint>

namespace veyra::platform {

// Reads exactly `size` bytes at `offset` of the open descriptor, going on
// after short reads; false when the file ends first or a read fails.
bool ReadAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t size);

}  // namespace veyra::platform
