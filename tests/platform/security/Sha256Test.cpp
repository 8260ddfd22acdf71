/*
 * Hashes fixed messages, each in a single call, and compares the digest as lowercase hex text with
 * the expected string.
 */
#include "platform/security/Sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const veyra::platform::security::Sha256Digest& digest)
{
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char byte[3];
    for (const std::uint8_t value : digest) {
        // The zero padding keeps two digits per byte: 0x0a gives "0a", not "a", which would
        // shorten the text and fail the comparison.
        std::snprintf(byte, sizeof byte, "%02x", value);
        text += byte;
    }
    return text;
}

std::string DigestOf(const std::string& message)
{
    return Hex(veyra::platform::security::Sha256(
        {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()}));
}

// The published test vectors, with lengths around the padding's block boundaries.
TEST(Sha256, MatchesThePublishedVectors)
{
    // Padding adds at least 9 bytes: 55 + 9 fills one 64-byte block exactly, while 56 and 64 bytes
    // each spill into a second.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigestOf(c.message), c.digest) << c.message.size() << " bytes";
    }
}

}  // namespace
