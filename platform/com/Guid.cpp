/*
 * Converts GUIDs to and from braced text, orders them and hashes them. Both directions of the
 * conversion go through an array of 32 nibbles in text order, which keeps the character work apart
 * from the field widths. One template serves narrow and UTF-16 text, and the public functions only
 * choose the character type. Parsing yields either a complete GUID or nullopt, never a partly
 * filled value.
 */
#include "platform/com/Guid.h"

#include <array>
#include <cstdint>

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
constexpr std::size_t kTextLength = 38;
// Indices count the opening brace as 0, so the first group fills 1 to 8 and its hyphen stands at
// 9.
constexpr std::array<std::size_t, 4> kHyphens{9, 14, 19, 24};

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHyphenPosition(std::size_t index)
{
    for (std::size_t hyphen : kHyphens) {
        if (index == hyphen) {
            return true;
        }
    }
    return false;
}

// The 32 nibbles of a GUID in text order.
std::array<std::uint8_t, 32> Nibbles(const GUID& guid)
{
    std::array<std::uint8_t, 32> nibbles{};
    std::size_t next = 0;
    // Stores the highest nibble first: 0x12AB with 4 digits is shifted by 12, 8, 4 and 0, giving
    // 1, 2, A, B. The widths passed below must add up to 32, the size of the array.
    auto put = [&](std::uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            nibbles[next++] = static_cast<std::uint8_t>((value >> shift) & 0xF);
        }
    };
    put(guid.Data1, 8);
    put(guid.Data2, 4);
    put(guid.Data3, 4);
    for (std::uint8_t byte : guid.Data4) {
        put(byte, 2);
    }
    return nibbles;
}

template <class Char>
std::basic_string<Char> Format(const GUID& guid)
{
    const std::array<std::uint8_t, 32> nibbles = Nibbles(guid);
    std::basic_string<Char> text;
    text.reserve(kTextLength);
    text.push_back(static_cast<Char>('{'));
    std::size_t next = 0;
    // Indices 1 to 36 lie between the braces; less the 4 hyphens, they use up exactly the 32
    // nibbles.
    for (std::size_t index = 1; index + 1 < kTextLength; ++index) {
        if (IsHyphenPosition(index)) {
            text.push_back(static_cast<Char>('-'));
        } else {
            text.push_back(static_cast<Char>(kHexDigits[nibbles[next++]]));
        }
    }
    text.push_back(static_cast<Char>('}'));
    return text;
}

template <class Char>
int HexValue(Char c)
{
    if (c >= static_cast<Char>('0') && c <= static_cast<Char>('9')) {
        return static_cast<int>(c - static_cast<Char>('0'));
    }
    if (c >= static_cast<Char>('A') && c <= static_cast<Char>('F')) {
        return static_cast<int>(c - static_cast<Char>('A')) + 10;
    }
    if (c >= static_cast<Char>('a') && c <= static_cast<Char>('f')) {
        return static_cast<int>(c - static_cast<Char>('a')) + 10;
    }
    return -1;
}

template <class Char>
std::optional<GUID> Parse(std::basic_string_view<Char> text)
{
    // The length is tested first because front() and back() are undefined on an empty view. It
    // also keeps text[index] in range below.
    if (text.size() != kTextLength || text.front() != static_cast<Char>('{') ||
        text.back() != static_cast<Char>('}')) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 32> nibbles{};
    std::size_t next = 0;
    for (std::size_t index = 1; index + 1 < kTextLength; ++index) {
        if (IsHyphenPosition(index)) {
            if (text[index] != static_cast<Char>('-')) {
                return std::nullopt;
            }
            continue;
        }
        const int value = HexValue(text[index]);
        if (value < 0) {
            return std::nullopt;
        }
        nibbles[next++] = static_cast<std::uint8_t>(value);
    }

    // Reads the nibbles back from the start, in the order and widths that Nibbles wrote them; 1,
    // 2, A, B fold into 0x12AB again.
    next = 0;
    auto take = [&](int digits) {
        std::uint64_t value = 0;
        for (int i = 0; i < digits; ++i) {
            value = (value << 4) | nibbles[next++];
        }
        return value;
    };
    GUID guid{};
    guid.Data1 = static_cast<std::uint32_t>(take(8));
    guid.Data2 = static_cast<std::uint16_t>(take(4));
    guid.Data3 = static_cast<std::uint16_t>(take(4));
    for (std::uint8_t& byte : guid.Data4) {
        byte = static_cast<std::uint8_t>(take(2));
    }
    return guid;
}

}  // namespace

bool operator<(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1) {
        return a.Data1 < b.Data1;
    }
    if (a.Data2 != b.Data2) {
        return a.Data2 < b.Data2;
    }
    if (a.Data3 != b.Data3) {
        return a.Data3 < b.Data3;
    }
    // The bytes are unsigned and the first difference decides, so GUIDs sort just as their
    // upper-case texts would.
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return a.Data4[i] < b.Data4[i];
        }
    }
    return false;
}

std::string GuidToString(const GUID& guid)
{
    return Format<char>(guid);
}

std::u16string GuidToWideString(const GUID& guid)
{
    return Format<char16_t>(guid);
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    return Parse(text);
}

std::optional<GUID> GuidFromWideString(std::u16string_view text)
{
    return Parse(text);
}

std::size_t std::hash<GUID>::operator()(const GUID& guid) const noexcept
{
    // The 16 bytes as two 64-bit words, each mixed (splitmix64's finaliser)
    // and combined, so that every bit of the GUID reaches every bit of the hash.
    auto mix = [](std::uint64_t value) {
        value ^= value >> 30;
        value *= 0xBF58476D1CE4E5B9ull;
        value ^= value >> 27;
        value *= 0x94D049BB133111EBull;
        value ^= value >> 31;
        return value;
    };
    // Data1 fills bits 63 to 32, Data2 bits 31 to 16 and Data3 bits 15 to 0. Shifting the fields,
    // rather than copying memory, makes the words independent of host byte order.
    const std::uint64_t high = (static_cast<std::uint64_t>(guid.Data1) << 32) |
                               (static_cast<std::uint64_t>(guid.Data2) << 16) | guid.Data3;
    std::uint64_t low = 0;
    for (std::uint8_t byte : guid.Data4) {
        low = (low << 8) | byte;
    }
    // The added constant makes the two halves unlike; without it, every GUID whose high and low
    // words are equal would XOR to 0 and collide.
    const std::uint64_t combined = mix(high) ^ (mix(low) + 0x9E3779B97F4A7C15ull);
    return static_cast<std::size_t>(mix(combined));
}
