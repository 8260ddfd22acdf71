#pragma once
// Appending to a dump file through raw system calls: nothing here allocates,
// and bytes of the process's own memory go to the kernel directly, so that
// memory the sanitizers watch is never read by instrumented code.

#include <cstddef>
#include <cstdint>

namespace veyra::platform::dump {

class DumpFile {
public:
    explicit DumpFile(int descriptor) : descriptor_(descriptor) {}

    // The offset the next byte lands at (an RVA of the format).
    std::uint32_t Position() const { return static_cast<std::uint32_t>(position_); }

    void Append(const void* bytes, std::size_t size);
    // Copies memory of the process; what cannot be read is written as zeros.
    void AppendMemory(std::uintptr_t address, std::size_t size);
    void AppendZeros(std::size_t size);
    // Pads with zeros to a multiple of alignment.
    void Align(std::size_t alignment);
    // Copies a whole file (one of the kernel's text files); returns its size.
    std::size_t AppendFileContent(const char* path);
    // Rewrites bytes already written.
    void WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);

    // ERROR_SUCCESS, or the Windows code of the first write that failed.
    unsigned long Error() const { return error_; }

private:
    long Write(const void* bytes, std::size_t size, std::uint64_t offset);

    int descriptor_;
    std::uint64_t position_ = 0;
    unsigned long error_ = 0;
};

}  // namespace veyra::platform::dump
