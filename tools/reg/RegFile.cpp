/*
 * Turns a key and everything below it into .reg text, and that text into the bytes of a file.
 * ExportText opens the key and lets VisitTree call back once per key; the callback appends a
 * section heading and one ValueLine for each value. ValueLine uses the short forms, quoted text
 * and dword, only where they stand for exactly the stored type and bytes, and leaves everything
 * else to HexLines.
 */
#include "tools/reg/RegFile.h"

#include "platform/com/HResult.h"
#include "platform/text/Utf.h"
#include "tools/reg/KeyContents.h"
#include "tools/reg/ValueText.h"

#include <cstdio>
#include <string_view>

namespace veyra::reg {
namespace {

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);
constexpr std::size_t kLineWidth = 80;

std::u16string Quoted(std::u16string_view text)
{
    std::u16string quoted = u"\"";
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            quoted.push_back(u'\\');
        }
        quoted.push_back(c);
    }
    return quoted + u"\"";
}

// A REG_SZ that reads back the same from "text": whole units, one terminator at the end.
bool IsPlainString(const RegistryValue& value)
{
    const std::string_view data = value.data;
    if (value.type != REG_SZ || data.size() < 2 || data.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < data.size(); i += 2) {
        // A unit must be zero exactly when it is the last one. The bytes 41 00 00 00 pass; 41 00
        // lacks the terminator and 41 00 00 00 00 00 has one too many, so both are written as hex.
        const bool nul = data[i] == '\0' && data[i + 1] == '\0';
        if (nul != (i + 2 == data.size())) {
            return false;
        }
    }
    return true;
}

// hex:01,02 or hex(7):..., wrapped with a trailing "\" and two spaces of indent.
std::u16string HexLines(std::u16string line, const RegistryValue& value)
{
    if (value.type == REG_BINARY) {
        line += u"hex:";
    } else {
        char type[16];
        // The type number is itself hexadecimal: REG_QWORD, 11, gives "hex(b):".
        std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
        line += platform::Utf8ToUtf16(type);
    }
    std::u16string text;
    const std::string hex = HexBytes(value.data, HexCase::Lower);
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        const bool last = i + 1 == value.data.size();
        std::u16string piece = platform::Utf8ToUtf16(std::string_view(hex).substr(2 * i, 2));
        piece += last ? u"" : u",";
        // Every byte but the last needs room for its comma and for a possible "\" after it. At 76
        // characters, 76 + 3 + 1 = 80 still fits; at 77 the line is broken first.
        if (line.size() + piece.size() + (last ? 0 : 1) > kLineWidth) {
            text += line + u"\\\r\n";
            line = u"  ";
        }
        line += piece;
    }
    return text + line + u"\r\n";
}

std::u16string ValueLine(const RegistryValue& value)
{
    std::u16string line = value.name.empty() ? u"@=" : Quoted(value.name) + u"=";
    if (IsPlainString(value)) {
        const std::u16string_view units(reinterpret_cast<const char16_t*>(value.data.data()),
                                        value.data.size() / 2 - 1);
        return line + Quoted(units) + u"\r\n";
    }
    // A REG_DWORD of any other length goes out as hex(4): with the bytes it has.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The data is stored low byte first, so folding starts at the highest byte: 0a 00 00 00
        // becomes 0000000a.
        for (std::size_t i = 4; i > 0; --i) {
            number = (number << 8) | static_cast<unsigned char>(value.data[i - 1]);
        }
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return line + platform::Utf8ToUtf16(text) + u"\r\n";
    }
    return HexLines(line, value);
}

}  // namespace

LONG ExportText(const KeyName& key, std::u16string& text)
{
    HKEY handle = nullptr;
    // If the key cannot be opened, text is left as it was; if the walk fails later, text holds the
    // part written so far.
    LONG result = RegOpenKeyExW(key.root, key.subkey.c_str(), 0, KEY_READ, &handle);
    if (result != kSuccess) {
        return result;
    }
    text = u"Windows Registry Editor Version 5.00\r\n\r\n";
    result =
        VisitTree(handle, key, [&](const KeyName& name, const std::vector<RegistryValue>& values) {
            text += u"[" + name.full + u"]\r\n";
            for (const RegistryValue& value : values) {
                text += ValueLine(value);
            }
            text += u"\r\n";
        });
    RegCloseKey(handle);
    return result;
}

std::string EncodeRegFile(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // Low byte first, to match the mark: U+0041 becomes 41 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace veyra::reg
