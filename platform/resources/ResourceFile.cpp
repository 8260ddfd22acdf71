/*
 * Reads one resource straight from a module file on disk. ReadFileResource maps the Windows path
 * to a host path, checks that something other than a directory is there, takes the resource note
 * out of the file, parses it and looks the entry up. The first step that fails ends the read with
 * its error and no data.
 */
#include "platform/resources/ResourceFile.h"

#include "platform/com/HResult.h"
#include "platform/prefix/HostErrors.h"
#include "platform/prefix/WindowsPath.h"
#include "platform/resources/ElfNotes.h"

#include <system_error>

namespace veyra::resources {
namespace {

FileResource Failed(DWORD error)
{
    FileResource result;
    result.error = error;
    return result;
}

}  // namespace

FileResource ReadFileResource(std::u16string_view windowsPath, const ResourceId& type,
                              const ResourceId& name)
{
    const platform::HostPath mapped = platform::MapWindowsPath(windowsPath);
    if (mapped.error != ERROR_SUCCESS) {
        return Failed(mapped.error);
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(mapped.path, error);
    // Tested before the error code, which may be set for a missing path too, so that
    // MissingPathError chooses the answer.
    if (status.type() == std::filesystem::file_type::not_found) {
        return Failed(platform::MissingPathError(mapped));
    }
    if (error) {
        return Failed(platform::Win32ErrorFromErrno(error.value()));
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return Failed(ERROR_ACCESS_DENIED);
    }
    const std::optional<std::vector<std::uint8_t>> note = FileResourceNote(mapped.path);
    if (!note) {
        return Failed(ERROR_BAD_EXE_FORMAT);
    }
    const std::optional<ResourceDirectory> directory = ResourceDirectory::Parse(*note);
    if (!directory) {
        return Failed(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    const ResourceLookup found = directory->Find(type, name, 0);
    if (found.entry == nullptr) {
        return Failed(found.error);
    }
    FileResource result;
    // Copied because the entry's span points into the note, which is freed on return.
    result.data.assign(found.entry->data.begin(), found.entry->data.end());
    return result;
}

}  // namespace veyra::resources
