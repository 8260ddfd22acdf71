#pragma once
// UTF-8 narrow text to UTF-16 wide text and back. Every character converts, embedded NULs
// included; empty input and a failed conversion both give an empty result.

#include <string>

std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
