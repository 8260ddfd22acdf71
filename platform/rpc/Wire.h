#pragma once
// The runtime's marshalling: little-endian scalars, wide strings as a count of
// UTF-16 units (the terminator included) followed by the units, and arrays as
// their units. The reader checks every count against the end of the message
// and the caller's bound before it reads or allocates, and a string must end
// in its terminator, as robust stubs check.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::platform::rpc {

// The largest message either side sends or accepts, header included.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;

class WireWriter {
public:
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void U64(std::uint64_t value);
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void Bytes(std::span<const std::uint8_t> bytes);
    // A string without embedded NULs: its count, its units and the terminator.
    void String(std::u16string_view text);
    // Exactly `units.size()` units, without a count.
    void Units(std::u16string_view units);

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t>& Data() { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Each returns false, reads nothing and leaves the reader failed when the
    // message ends too soon; a failed reader fails every later read.
    bool U16(std::uint16_t& value);
    bool U32(std::uint32_t& value);
    bool I32(std::int32_t& value);
    bool U64(std::uint64_t& value);
    bool I64(std::int64_t& value);
    bool Bytes(std::span<std::uint8_t> out);
    // A string of at most maxUnits units before its terminator. The text stops
    // at the first NUL, as a string parameter does on the platform.
    bool String(std::u16string& text, std::uint32_t maxUnits);
    // Exactly `count` units, with `count` at most maxUnits.
    bool Units(std::u16string& units, std::uint32_t count, std::uint32_t maxUnits);

    // True when every byte has been read and no read failed.
    bool Complete() const { return !failed_ && offset_ == bytes_.size(); }
    bool Failed() const { return failed_; }
    std::span<const std::uint8_t> Rest() const { return bytes_.subspan(offset_); }

private:
    bool Take(std::size_t size, const std::uint8_t*& at);

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace veyra::platform::rpc
