/*
 * Converts registry data to readable text and typed text back to the bytes to store. Strings are
 * handled as UTF-16 units with zero terminators, numbers as bytes with the lowest first, and types
 * without a form of their own as plain hex digits. The display side accepts whatever bytes it
 * finds and falls back to hex when a number has the wrong size, while the parsing side returns
 * nothing for a number or hex text it cannot take in full.
 */
#include "tools/reg/ValueText.h"

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"
#include "tools/reg/AsciiCase.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace veyra::reg {
namespace {

struct NamedType {
    DWORD type;
    const char* name;
};

// The names used for display. TypeFromName accepts fewer: REG_DWORD_BIG_ENDIAN and REG_LINK can be
// shown but not typed in.
constexpr NamedType kTypes[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string Hex(std::uint64_t value)
{
    // Sixteen digits hold any 64-bit number. to_chars writes no terminator, so the string is built
    // from the two ends.
    char text[17];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

std::u16string Units(std::string_view data)
{
    // An odd last byte is dropped: five bytes give two units.
    std::u16string units(data.size() / 2, u'\0');
    std::memcpy(units.data(), data.data(), units.size() * 2);
    return units;
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    // Empty text counts as 0.
    if (text.empty()) {
        return Number{0};
    }
    int base = 10;
    // "0x1F" is read as 31. A bare "0x" is too short for this branch, stays decimal and fails at
    // the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Refuses numbers too large for the type, such as 4294967296 for 32 bits, and text left over,
    // as in "12ab".
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <class Number>
std::string LittleEndian(Number value)
{
    std::string bytes(sizeof value, '\0');
    for (std::size_t i = 0; i < sizeof value; ++i) {
        // Shifting makes the order independent of the machine: 258 as a 32-bit number gives 02 01
        // 00 00.
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::optional<std::string> ParseHex(std::string_view text)
{
    // Bytes are pairs of digits without separators; "0a1" is refused, not padded, and empty text
    // gives empty data.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // "1g" parses as 1 after a single digit; the test of end refuses it.
        if (error != std::errc() || end != text.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string Terminated(std::u16string text)
{
    text.push_back(u'\0');
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Ends each string with a zero and the list with one more: "a\0b" split at "\0" becomes a, zero,
// b, zero, zero. A separator at the very end adds no empty string, but two in a row do. The
// separator must not be empty, or the loop would not advance.
std::string MultiString(std::string_view text, std::string_view separator)
{
    std::u16string strings;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(separator), text.size());
        strings += platform::Utf8ToUtf16(text.substr(0, end));
        strings.push_back(u'\0');
        // The last string has no separator behind it, so the step is capped at what remains.
        text.remove_prefix(std::min(text.size(), end + separator.size()));
    }
    return Terminated(strings);
}

}  // namespace

std::string TypeName(DWORD type)
{
    for (const NamedType& named : kTypes) {
        if (named.type == type) {
            return named.name;
        }
    }
    // An unlisted type still gets a name: 12 is shown as REG_0xc.
    return "REG_0x" + Hex(type);
}

std::optional<DWORD> TypeFromName(std::string_view name)
{
    for (const DWORD type :
         {REG_SZ, REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE}) {
        if (EqualsIgnoringCase(name, TypeName(type))) {
            return type;
        }
    }
    return std::nullopt;
}

std::string HexBytes(std::string_view data, HexCase letters)
{
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (const char c : data) {
        // A negative char would index outside the digits, hence the unsigned byte.
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::string DisplayData(DWORD type, std::string_view data)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const std::u16string units = Units(data);
        // Shows the text up to the first zero, or all of it if there is none.
        return platform::Utf16ToUtf8(std::u16string_view(units).substr(0, units.find(u'\0')));
    }
    if (type == REG_MULTI_SZ) {
        std::u16string units = Units(data);
        // The closing zeros go first, so that the loop below does not show them as empty strings.
        while (!units.empty() && units.back() == u'\0') {
            units.pop_back();
        }
        std::string text;
        for (std::size_t start = 0; start <= units.size();) {
            const std::size_t end = std::min(units.find(u'\0', start), units.size());
            text +=
                (start == 0 ? "" : "\\0") + platform::Utf16ToUtf8(units.substr(start, end - start));
            // After the last string end is the size, so start moves past it and the loop stops.
            start = end + 1;
        }
        return units.empty() ? std::string() : text;
    }
    if ((type == REG_DWORD && data.size() == 4) || (type == REG_QWORD && data.size() == 8)) {
        std::uint64_t value = 0;
        for (std::size_t i = data.size(); i > 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(data[i - 1]);
        }
        return "0x" + Hex(value);
    }
    return HexBytes(data);
}

std::optional<std::string> ParseData(DWORD type, std::string_view text, std::string_view separator)
{
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return Terminated(platform::Utf8ToUtf16(text));
        case REG_MULTI_SZ:
            return MultiString(text, separator);
        case REG_DWORD:
            if (const auto value = ParseNumber<std::uint32_t>(text)) {
                return LittleEndian(*value);
            }
            return std::nullopt;
        case REG_QWORD:
            if (const auto value = ParseNumber<std::uint64_t>(text)) {
                return LittleEndian(*value);
            }
            return std::nullopt;
        default:
            // Of the types TypeFromName can return, REG_BINARY and REG_NONE arrive here.
            return ParseHex(text);
    }
}

}  // namespace veyra::reg
