#include "platform/loader/LibraryImage.h"

#include "platform/com/HResult.h"
#include "platform/prefix/HostErrors.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace veyra::platform {
namespace {

const char kAnchor = 0;

// This library's own header, mapped with its first segment: whatever the host
// loaded it as is what the process can load.
const ElfW(Ehdr) * OwnHeader()
{
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || info.dli_fbase == nullptr) {
        return nullptr;
    }
    return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
}

DWORD OpenError(int error)
{
    if (error == ENOENT || error == ENOTDIR) {
        return ERROR_MOD_NOT_FOUND;
    }
    return Win32ErrorFromErrno(error);
}

bool MatchesProcess(const ElfW(Ehdr) & header)
{
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_type != ET_DYN) {
        return false;
    }
    const ElfW(Ehdr)* own = OwnHeader();
    return own != nullptr && header.e_ident[EI_CLASS] == own->e_ident[EI_CLASS] &&
           header.e_ident[EI_DATA] == own->e_ident[EI_DATA] && header.e_machine == own->e_machine;
}

}  // namespace

DWORD CheckLibraryImage(const std::filesystem::path& file)
{
    const std::string host = file.string();
    struct stat status {};
    if (stat(host.c_str(), &status) != 0) {
        return OpenError(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    const int descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return OpenError(errno);
    }
    ElfW(Ehdr) header{};
    const ssize_t read = pread(descriptor, &header, sizeof header, 0);
    const int readError = errno;
    close(descriptor);
    if (read < 0) {
        return Win32ErrorFromErrno(readError);
    }
    if (static_cast<std::size_t>(read) < sizeof header || !MatchesProcess(header)) {
        return ERROR_BAD_EXE_FORMAT;
    }
    return ERROR_SUCCESS;
}

}  // namespace veyra::platform
