#pragma once
// Which settings switch turns each plug-in library on.

#include "veyra/DmftSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The hash of text from index on: 5381 at the terminating zero, else 33 times
// the hash from the next index, XOR the character as a signed 8-bit value
// widened to 32 bits, modulo 2^32; so the text folds from its last character to
// its first. index must lie within the text or on its terminator.
constexpr std::uint32_t hashString(const char* text, std::size_t index = 0)
{
    std::size_t end = index;
    while (text[end] != '\0') {
        ++end;
    }
    std::uint32_t hash = 5381;
    while (end > index) {
        --end;
        const auto character = static_cast<std::int32_t>(static_cast<signed char>(text[end]));
        hash = (hash * 33u) ^ static_cast<std::uint32_t>(character);
    }
    return hash;
}

// The switch value of a plug-in library in a settings record; 0 for the empty
// name and for any name that is not one of the four plug-in libraries. A
// plug-in runs while its value is not 0.
std::uint32_t getDllSwitchStatus(const std::string& name, const DmftSettings& settings);
