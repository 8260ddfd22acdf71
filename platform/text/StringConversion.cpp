#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSupportedCodePage(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_ACP;
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Decodes the code point at input[pos] and advances pos past it. On ill-formed
// input returns false with pos past the maximal subpart (Unicode 3.9, the
// practice for U+FFFD substitution): a lead byte that cannot start a sequence
// is one subpart, otherwise the lead byte and the continuation bytes that were
// still acceptable.
bool DecodeUtf8(const unsigned char* input, std::size_t size, std::size_t& pos, char32_t& value)
{
    const unsigned char lead = input[pos++];
    if (lead < 0x80) {
        value = lead;
        return true;
    }
    int continuation = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        value = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;  // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return false;
    }
    for (int i = 0; i < continuation; ++i) {
        if (pos >= size) {
            return false;
        }
        const unsigned char byte = input[pos];
        if (byte < low || byte > high) {
            return false;
        }
        value = (value << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
        ++pos;
    }
    return true;
}

// Calls emit(units, count) with the one or two UTF-16 units of each character
// of the UTF-8 input, until emit returns false; false when the input is
// invalid and strict.
template <class Emit>
bool ForEachUtf16Character(const unsigned char* input, std::size_t size, bool strict, Emit&& emit)
{
    std::size_t pos = 0;
    while (pos < size) {
        char32_t value = 0;
        if (!DecodeUtf8(input, size, pos, value)) {
            if (strict) {
                return false;
            }
            value = kReplacement;
        }
        char16_t units[2];
        std::size_t count = 1;
        if (value >= 0x10000) {
            value -= 0x10000;
            units[0] = static_cast<char16_t>(0xD800 + (value >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
            count = 2;
        } else {
            units[0] = static_cast<char16_t>(value);
        }
        if (!emit(units, count)) {
            break;
        }
    }
    return true;
}

// Calls emit(unit) for each UTF-16 unit of the UTF-8 input; false when the
// input is invalid and strict.
template <class Emit>
bool ForEachUtf16Unit(const unsigned char* input, std::size_t size, bool strict, Emit&& emit)
{
    return ForEachUtf16Character(input, size, strict,
                                 [&](const char16_t* units, std::size_t count) {
                                     for (std::size_t i = 0; i < count; ++i) {
                                         emit(units[i]);
                                     }
                                     return true;
                                 });
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Calls emit(bytes, count) with the one to four UTF-8 bytes of each character
// of the UTF-16 input, until emit returns false; false when the input has an
// unpaired surrogate and strict.
template <class Emit>
bool ForEachUtf8Character(const char16_t* input, std::size_t size, bool strict, Emit&& emit)
{
    for (std::size_t i = 0; i < size; ++i) {
        char32_t value = input[i];
        if (IsHighSurrogate(input[i]) && i + 1 < size && IsLowSurrogate(input[i + 1])) {
            value = 0x10000 + ((value - 0xD800) << 10) + (input[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(input[i]) || IsLowSurrogate(input[i])) {
            if (strict) {
                return false;
            }
            value = kReplacement;
        }
        char bytes[4];
        std::size_t count = 0;
        if (value < 0x80) {
            bytes[count++] = static_cast<char>(value);
        } else if (value < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (value >> 6));
            bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            bytes[count++] = static_cast<char>(0xE0 | (value >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xF0 | (value >> 18));
            bytes[count++] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
        }
        if (!emit(bytes, count)) {
            break;
        }
    }
    return true;
}

// Calls emit(byte) for each UTF-8 byte of the UTF-16 input; false when the
// input has an unpaired surrogate and strict.
template <class Emit>
bool ForEachUtf8Byte(const char16_t* input, std::size_t size, bool strict, Emit&& emit)
{
    return ForEachUtf8Character(input, size, strict, [&](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            emit(bytes[i]);
        }
        return true;
    });
}

// The emit of the conversions into a fixed buffer: whole characters while
// they fit, then the conversion stops.
template <class Unit>
struct WholeCharacters {
    Unit* out;
    std::size_t capacity;
    std::size_t written = 0;

    bool operator()(const Unit* character, std::size_t count)
    {
        if (written + count > capacity) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            out[written++] = character[i];
        }
        return true;
    }
};

std::size_t WideLength(const char16_t* text)
{
    std::size_t length = 0;
    while (text[length] != u'\0') {
        ++length;
    }
    return length;
}

}  // namespace

extern "C" int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                   int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!IsSupportedCodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr) ||
        (cchWideChar > 0 &&
         static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if ((dwFlags & ~MB_ERR_INVALID_CHARS) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    const auto* input = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const std::size_t size =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);

    // Each input byte gives at most one unit, so the count fits an int.
    std::size_t required = 0;
    if (!ForEachUtf16Unit(input, size, strict, [&](char16_t) { ++required; })) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (required > static_cast<std::size_t>(INT_MAX)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (cchWideChar == 0) {
        return static_cast<int>(required);
    }
    if (required > static_cast<std::size_t>(cchWideChar)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::size_t written = 0;
    ForEachUtf16Unit(input, size, strict, [&](char16_t unit) { lpWideCharStr[written++] = unit; });
    return static_cast<int>(written);
}

extern "C" int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                   int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                   LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    if (!IsSupportedCodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        (cbMultiByte > 0 &&
         static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr)) ||
        lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if ((dwFlags & ~WC_ERR_INVALID_CHARS) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
    const std::size_t size =
        cchWideChar == -1 ? WideLength(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);

    std::size_t required = 0;
    if (!ForEachUtf8Byte(lpWideCharStr, size, strict, [&](char) { ++required; })) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    // Up to three bytes a unit: a long input may need more than an int can count.
    if (required > static_cast<std::size_t>(INT_MAX)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (cbMultiByte == 0) {
        return static_cast<int>(required);
    }
    if (required > static_cast<std::size_t>(cbMultiByte)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::size_t written = 0;
    ForEachUtf8Byte(lpWideCharStr, size, strict,
                    [&](char byte) { lpMultiByteStr[written++] = byte; });
    return static_cast<int>(written);
}

namespace veyra::platform {

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    ForEachUtf16Unit(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false,
                     [&](char16_t unit) { wide.push_back(unit); });
    return wide;
}

std::size_t Utf8ToUtf16(std::string_view text, char16_t* units, std::size_t capacity)
{
    WholeCharacters<char16_t> into{units, capacity};
    ForEachUtf16Character(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false,
                          into);
    return into.written;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    ForEachUtf8Byte(text.data(), text.size(), false, [&](char byte) { narrow.push_back(byte); });
    return narrow;
}

std::size_t Utf16ToUtf8(std::u16string_view text, char* bytes, std::size_t capacity)
{
    WholeCharacters<char> into{bytes, capacity};
    ForEachUtf8Character(text.data(), text.size(), false, into);
    return into.written;
}

bool IsValidUtf8(std::string_view text)
{
    return ForEachUtf16Unit(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true,
                            [](char16_t) {});
}

bool IsValidUtf16(std::u16string_view text)
{
    return ForEachUtf8Byte(text.data(), text.size(), true, [](char) {});
}

}  // namespace veyra::platform
