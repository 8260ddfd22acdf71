#pragma once
// The one conversion between UTF-8 and UTF-16 text: every part of the system,
// the platform layer and the tools that turns one into the other calls these,
// and the platform's MultiByteToWideChar and WideCharToMultiByte
// (StringConversion.h) are made of the same code.
//
// The rule for invalid input is replacement: each maximal ill-formed
// subsequence of UTF-8 (the Unicode practice for U+FFFD substitution) and each
// unpaired surrogate of UTF-16 becomes U+FFFD, so that a conversion never
// fails, drops or truncates text; it is what the platform's conversion does
// without an error flag. Embedded NULs convert like any other character, and
// empty input gives an empty result.
//
// Where a replaced character would change what the text names or stores (a
// file name, a registry script, a resource, a registry file), the caller tests
// the text with IsValidUtf8 or IsValidUtf16 first and refuses it when that is
// false.

#include <cstddef>
#include <string>
#include <string_view>

namespace veyra::platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The same into a buffer of `capacity` units, for callers that may not
// allocate (a crash handler): as many whole characters as fit, never half a
// surrogate pair, without a terminator. Returns the units written.
std::size_t Utf8ToUtf16(std::string_view text, char16_t* units, std::size_t capacity);
// The same the other way, into `capacity` bytes: never part of a character.
// A character takes at most 4 bytes, so the whole text was converted when
// more than 3 bytes stay free.
std::size_t Utf16ToUtf8(std::u16string_view text, char* bytes, std::size_t capacity);

// Whether the text converts without a replacement.
bool IsValidUtf8(std::string_view text);
bool IsValidUtf16(std::u16string_view text);

}  // namespace veyra::platform
