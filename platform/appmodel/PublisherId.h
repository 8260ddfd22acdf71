#pragma once
// The 13-character publisher id of a package, derived from its publisher's
// distinguished name as the platform derives it.

#include <string>
#include <string_view>

namespace veyra::platform::appmodel {

// The first 8 bytes of the SHA-256 of the publisher in UTF-16LE, read as a
// 64-bit big-endian number followed by one zero bit (65 bits), written as 13
// characters of the alphabet "0123456789abcdefghjkmnpqrstvwxyz".
std::u16string PublisherId(std::u16string_view publisher);

}  // namespace veyra::platform::appmodel
