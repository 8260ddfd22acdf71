/*
 * Fills a buffer with pread, which leaves the descriptor's own file position unchanged.
 */
#include "platform/prefix/HostRead.h"

#include <unistd.h>

namespace veyra::platform {

bool ReadAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t read = pread(descriptor, bytes, size, static_cast<off_t>(offset));
        // Zero means end of file. Bytes from earlier rounds stay in the buffer after a failure.
        if (read <= 0) {
            return false;
        }
        bytes += read;
        size -= static_cast<std::size_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

}  // namespace veyra::platform
