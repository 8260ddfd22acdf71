#include "platform/appmodel/PublisherId.h"

#include "platform/security/Sha256.h"

#include <cstdint>
#include <vector>

namespace veyra::platform::appmodel {

std::u16string PublisherId(std::u16string_view publisher)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(publisher.size() * 2);
    for (const char16_t unit : publisher) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    const security::Sha256Digest digest = security::Sha256(bytes);

    std::uint64_t head = 0;
    for (int i = 0; i < 8; ++i) {
        head = (head << 8) | digest[static_cast<std::size_t>(i)];
    }
    static constexpr char16_t kAlphabet[] = u"0123456789abcdefghjkmnpqrstvwxyz";
    // 65 bits in 13 groups of five: the first twelve take 60 bits of the head,
    // the last its remaining 4 bits and the zero bit.
    std::u16string id;
    for (int group = 0; group < 12; ++group) {
        id.push_back(kAlphabet[(head >> (59 - 5 * group)) & 0x1F]);
    }
    id.push_back(kAlphabet[(head & 0xF) << 1]);
    return id;
}

}  // namespace veyra::platform::appmodel
