/*
 * Writes and reads values as little-endian bytes, whatever the byte order of the machine. The
 * writer appends to one buffer; the reader moves an offset through its bytes, and each read gets
 * its bytes through Take. Fields carry no tags, so they must be read in the order and with the
 * widths they were written in. A failed read marks the reader, and later reads then fail too.
 */
#include "platform/rpc/Wire.h"

#include <cstring>

namespace veyra::platform::rpc {

void WireWriter::U16(std::uint16_t value)
{
    // Low byte first: 0x1234 is stored as 34 12.
    data_.push_back(static_cast<std::uint8_t>(value));
    data_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void WireWriter::U32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        data_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void WireWriter::U64(std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8) {
        data_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void WireWriter::Bytes(std::span<const std::uint8_t> bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void WireWriter::String(std::u16string_view text)
{
    // The count includes the terminator: "ab" is written as 3, then three units, 10 bytes in all.
    U32(static_cast<std::uint32_t>(text.size() + 1));
    Units(text);
    U16(0);
}

void WireWriter::Units(std::u16string_view units)
{
    for (const char16_t unit : units) {
        U16(static_cast<std::uint16_t>(unit));
    }
}

bool WireReader::Take(std::size_t size, const std::uint8_t*& at)
{
    // Compares with what is left instead of adding to the offset, which a huge size could
    // overflow. A refused read does not move the offset.
    if (failed_ || bytes_.size() - offset_ < size) {
        failed_ = true;
        return false;
    }
    at = bytes_.data() + offset_;
    offset_ += size;
    return true;
}

bool WireReader::U16(std::uint16_t& value)
{
    const std::uint8_t* at = nullptr;
    if (!Take(2, at)) {
        return false;
    }
    value = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
    return true;
}

bool WireReader::U32(std::uint32_t& value)
{
    const std::uint8_t* at = nullptr;
    if (!Take(4, at)) {
        return false;
    }
    value = 0;
    // Starts at the highest byte, so 78 56 34 12 becomes 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return true;
}

bool WireReader::I32(std::int32_t& value)
{
    std::uint32_t raw = 0;
    if (!U32(raw)) {
        return false;
    }
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool WireReader::U64(std::uint64_t& value)
{
    const std::uint8_t* at = nullptr;
    if (!Take(8, at)) {
        return false;
    }
    value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return true;
}

bool WireReader::I64(std::int64_t& value)
{
    std::uint64_t raw = 0;
    if (!U64(raw)) {
        return false;
    }
    value = static_cast<std::int64_t>(raw);
    return true;
}

bool WireReader::Bytes(std::span<std::uint8_t> out)
{
    const std::uint8_t* at = nullptr;
    if (!Take(out.size(), at)) {
        return false;
    }
    std::memcpy(out.data(), at, out.size());
    return true;
}

bool WireReader::String(std::u16string& text, std::uint32_t maxUnits)
{
    std::uint32_t count = 0;
    if (!U32(count)) {
        return false;
    }
    // The count holds the terminator, so 0 is no string at all.
    if (count == 0 || count - 1 > maxUnits) {
        failed_ = true;
        return false;
    }
    std::u16string units;
    if (!Units(units, count, maxUnits + 1)) {
        return false;
    }
    // The count is at least 1 here, so there is a last unit to look at.
    if (units.back() != u'\0') {
        failed_ = true;
        return false;
    }
    // Copies up to the first null, so units after an embedded one are dropped. `text` is changed
    // only once every check has passed.
    text.assign(units.c_str());
    return true;
}

bool WireReader::Units(std::u16string& units, std::uint32_t count, std::uint32_t maxUnits)
{
    const std::uint8_t* at = nullptr;
    // Widened before doubling so the byte count cannot wrap in 32 bits. Take also runs before the
    // resize, so a false count cannot cause an allocation larger than the data justifies.
    if (count > maxUnits || !Take(std::size_t(count) * 2, at)) {
        failed_ = true;
        return false;
    }
    units.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        units[i] = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
    }
    return true;
}

}  // namespace veyra::platform::rpc
