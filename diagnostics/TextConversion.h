#pragma once
// UTF-8 narrow text to UTF-16 wide text and back, under the system's own names.
// They are the platform's one conversion (platform/text/Utf.h): every character
// converts, embedded NULs included, ill-formed input becomes U+FFFD, and empty
// input gives an empty result.

#include <string>

std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
