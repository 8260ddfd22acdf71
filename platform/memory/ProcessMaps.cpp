/*
 * Walks /proc/self/maps one line at a time and answers questions about the addresses in it. Next
 * has FillLine put one whole NUL-terminated line at begin_, moves begin_ past it, and then
 * ParseLine cuts the line into a MemoryMapping with the small cursor helpers. FindMapping and
 * RangeHasAccess each open a reader of their own, so each call sees the mappings as they are at
 * that time. Both lean on the kernel listing mappings by ascending address without overlap.
 */
#include "platform/memory/ProcessMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veyra::platform {
namespace {

// Stops at the first character that is not a lowercase hex digit and leaves the cursor on it:
// "7f00-" gives 0x7f00 with the cursor on '-'. Without digits the result is 0.
std::uint64_t ParseHex(const char*& cursor)
{
    std::uint64_t value = 0;
    for (;; ++cursor) {
        const char c = *cursor;
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return value;
        }
    }
}

std::uint64_t ParseDecimal(const char*& cursor)
{
    std::uint64_t value = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        value = value * 10 + static_cast<std::uint64_t>(*cursor - '0');
    }
    return value;
}

void SkipBlanks(const char*& cursor)
{
    while (*cursor == ' ') {
        ++cursor;
    }
}

// The NUL test keeps a line that was cut short from sending the cursor past its end.
void SkipField(const char*& cursor)
{
    while (*cursor != ' ' && *cursor != '\0') {
        ++cursor;
    }
    SkipBlanks(cursor);
}

// "start-end perms offset dev inode   path"
void ParseLine(char* line, MemoryMapping& mapping)
{
    const char* cursor = line;
    mapping.start = ParseHex(cursor);
    ++cursor;  // '-'
    mapping.end = ParseHex(cursor);
    SkipBlanks(cursor);
    mapping.readable = cursor[0] == 'r';
    mapping.writable = cursor[1] == 'w';
    mapping.executable = cursor[2] == 'x';
    mapping.shared = cursor[3] == 's';
    SkipField(cursor);
    mapping.offset = ParseHex(cursor);
    SkipBlanks(cursor);
    SkipField(cursor);  // device
    mapping.inode = ParseDecimal(cursor);
    SkipBlanks(cursor);
    // Points into the reader's buffer, so nothing is copied. An anonymous mapping has nothing
    // after the inode, which leaves the cursor on the NUL and the path "".
    mapping.path = cursor;
}

}  // namespace

ProcessMapsReader::ProcessMapsReader()
    : descriptor_(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC))
{
}

ProcessMapsReader::~ProcessMapsReader()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Makes buffer_ + begin_ a NUL-terminated line. Unread bytes lie in [begin_, end_), and a read
// happens only when they hold no line end.
bool ProcessMapsReader::FillLine()
{
    for (;;) {
        if (void* newline = std::memchr(buffer_ + begin_, '\n', end_ - begin_)) {
            static_cast<char*>(newline)[0] = '\0';
            return true;
        }
        if (ended_) {
            if (begin_ == end_) {
                return false;
            }
            buffer_[end_] = '\0';  // a last line without its line end
            return true;
        }
        // Moves the partial line to the front to make room for the rest of it. This overwrites
        // earlier lines, which is why a mapping's path lasts only until the next call.
        if (begin_ > 0) {
            std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        // One byte is always kept free for the NUL, so writing buffer_[end_] stays inside the
        // array.
        if (end_ + 1 >= sizeof buffer_) {
            // A line longer than any the kernel writes: keep what fits.
            buffer_[end_] = '\0';
            return true;
        }
        const ssize_t got = ::read(descriptor_, buffer_ + end_, sizeof buffer_ - 1 - end_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read error counts as the end of the list, so bytes already buffered are still handed
        // out.
        if (got <= 0) {
            ended_ = true;
        } else {
            end_ += static_cast<std::size_t>(got);
        }
    }
}

bool ProcessMapsReader::Next(MemoryMapping& mapping)
{
    if (descriptor_ < 0 || !FillLine()) {
        return false;
    }
    char* line = buffer_ + begin_;
    const std::size_t length = std::strlen(line);
    // Steps over the NUL that replaced the line end. A last line without one reaches end_ itself,
    // and there is no such byte to skip.
    begin_ = begin_ + length < end_ ? begin_ + length + 1 : end_;
    ParseLine(line, mapping);
    return true;
}

bool FindMapping(std::uintptr_t address, MemoryMapping& found)
{
    ProcessMapsReader reader;
    MemoryMapping mapping;
    while (reader.Next(mapping)) {
        if (mapping.Contains(address)) {
            found = mapping;
            found.path = "";  // the reader's buffer goes with it
            return true;
        }
    }
    return false;
}

// Follows the range from mapping to mapping. For 0x1ff0 and size 0x20, a mapping 0x1000-0x2000
// moves next to 0x2000, and the one after it must start right there and reach 0x200f.
bool RangeHasAccess(std::uintptr_t address, std::size_t size, bool needWrite)
{
    // The last byte rather than the end, so that a range touching the top of the address space
    // does not wrap to 0. A range that does wrap is refused below.
    const std::uintptr_t last = address + (size == 0 ? 0 : size - 1);
    if (last < address) {
        return false;
    }
    ProcessMapsReader reader;
    MemoryMapping mapping;
    std::uintptr_t next = address;  // the first byte not yet found accessible
    while (reader.Next(mapping)) {
        if (mapping.end <= next) {
            continue;
        }
        const bool allowed = mapping.readable && (!needWrite || mapping.writable);
        // A start above next is a hole in the range. Read access is required even when needWrite
        // is set.
        if (mapping.start > next || !allowed) {
            return false;
        }
        if (mapping.end - 1 >= last) {
            return true;
        }
        next = mapping.end;
    }
    return false;
}

}  // namespace veyra::platform
