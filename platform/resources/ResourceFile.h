#pragma once
// Reading one resource from a module file that need not be loaded, as the
// platform does for version information and type libraries.

#include "platform/com/HResult.h"
#include "platform/resources/ResourceDirectory.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace veyra::resources {

struct FileResource {
    // ERROR_SUCCESS, or why there is no data: the path's own error (missing
    // file or folder, forbidden name, ...), ERROR_BAD_EXE_FORMAT for a file
    // that cannot be read as a module of this machine, ERROR_RESOURCE_DATA_NOT_FOUND for a
    // module without resources, or the look-up's error.
    DWORD error = ERROR_SUCCESS;
    std::vector<std::uint8_t> data;
};

// Takes the best language, as FindResourceW does.
FileResource ReadFileResource(std::u16string_view windowsPath, const ResourceId& type,
                              const ResourceId& name);

}  // namespace veyra::resources
