#pragma once
// The memory mappings of this process, read from the kernel's list of them
// (/proc/self/maps) line by line. The reader allocates nothing and uses only
// system calls, so a signal handler may use it.

#include <cstddef>
#include <cstdint>

namespace veyra::platform {

struct MemoryMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;  // one past the last byte
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool shared = false;
    std::uint64_t offset = 0;  // in the mapped file
    std::uint64_t inode = 0;   // 0 for memory that no file backs
    // The file's path, a bracketed name ("[stack]") or "" for anonymous memory;
    // valid until the reader moves on.
    const char* path = "";

    bool Contains(std::uintptr_t address) const { return address >= start && address < end; }
};

class ProcessMapsReader {
public:
    ProcessMapsReader();
    ~ProcessMapsReader();
    ProcessMapsReader(const ProcessMapsReader&) = delete;
    ProcessMapsReader& operator=(const ProcessMapsReader&) = delete;

    // False once the list could not be opened or has ended.
    bool Next(MemoryMapping& mapping);

private:
    bool FillLine();

    int descriptor_ = -1;
    // A line holds a path of up to PATH_MAX bytes after its fixed fields.
    char buffer_[6144];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// The mapping that holds address; false when none does.
bool FindMapping(std::uintptr_t address, MemoryMapping& found);

// Whether every byte of [address, address + size) lies in mappings with the
// wanted access (a size of 0 asks about the one byte at address).
bool RangeHasAccess(std::uintptr_t address, std::size_t size, bool needWrite);

}  // namespace veyra::platform
