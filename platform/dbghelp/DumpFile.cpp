/*
 * Writes a dump sequentially at a tracked position, with explicit offsets for each write. The
 * first error is remembered while the position still advances by the full planned size, so offsets
 * worked out for later parts stay valid after a failure. Process memory that cannot be read is
 * replaced by zeros, and earlier ranges can be overwritten without losing the end.
 */
#include "platform/dbghelp/DumpFile.h"

#include "platform/prefix/HostErrors.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace veyra::platform::dump {
namespace {

constexpr std::size_t kZeroBlock = 4096;
const unsigned char kZeros[kZeroBlock] = {};

}  // namespace

long DumpFile::Write(const void* bytes, std::size_t size, std::uint64_t offset)
{
    for (;;) {
        // The kernel reads the buffer, so an unreadable address comes back as EFAULT instead of
        // crashing the process; AppendMemory relies on this.
        const long written =
            ::syscall(SYS_pwrite64, descriptor_, bytes, size, static_cast<long>(offset));
        if (written >= 0 || errno != EINTR) {
            return written;
        }
    }
}

void DumpFile::Append(const void* bytes, std::size_t size)
{
    const auto* cursor = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const long written = Write(cursor, size, position_);
        if (written <= 0) {
            // Only the first failure is kept. Writing 0 bytes sets no errno, so it gets its own
            // code.
            if (error_ == 0) {
                error_ = written == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno);
            }
            position_ += size;  // the layout stays as planned
            return;
        }
        cursor += written;
        size -= static_cast<std::size_t>(written);
        position_ += static_cast<std::uint64_t>(written);
    }
}

void DumpFile::AppendMemory(std::uintptr_t address, std::size_t size)
{
    while (size > 0) {
        const long written = Write(reinterpret_cast<const void*>(address), size, position_);
        if (written > 0) {
            address += static_cast<std::uintptr_t>(written);
            size -= static_cast<std::size_t>(written);
            position_ += static_cast<std::uint64_t>(written);
            continue;
        }
        if (written < 0 && errno != EFAULT) {
            if (error_ == 0) {
                error_ = Win32ErrorFromErrno(errno);
            }
            position_ += size;
            return;
        }
        // A page that went away (or never could be read): zeros in its place.
        const std::size_t page = 4096 - (address % 4096);
        // Skips no further than the next page boundary, since the following page may be readable:
        // at 0x1F00 with 0x300 bytes left, 0x100 zeros are written and copying resumes at 0x2000.
        const std::size_t skipped = std::min(size, page);
        AppendZeros(skipped);
        address += skipped;
        size -= skipped;
    }
}

void DumpFile::AppendZeros(std::size_t size)
{
    while (size > 0) {
        const std::size_t block = std::min(size, kZeroBlock);
        Append(kZeros, block);
        size -= block;
    }
}

void DumpFile::Align(std::size_t alignment)
{
    // The alignment must not be 0. Position 10 with alignment 8 leaves 2, so 6 zeros bring it to
    // 16.
    const std::size_t misalignment = position_ % alignment;
    if (misalignment != 0) {
        AppendZeros(alignment - misalignment);
    }
}

std::size_t DumpFile::AppendFileContent(const char* path)
{
    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return 0;
    }
    unsigned char block[4096];
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(source, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        Append(block, static_cast<std::size_t>(got));
        // Counts bytes read, which is also how far Append moves the position, even when its write
        // fails.
        total += static_cast<std::size_t>(got);
    }
    ::close(source);
    return total;
}

void DumpFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size)
{
    const std::uint64_t end = position_;
    position_ = offset;
    Append(bytes, size);
    // Returns to the old end unless the patch ran past it: end 100 with 20 bytes at 90 gives 110.
    position_ = std::max(end, position_);
}

}  // namespace veyra::platform::dump
