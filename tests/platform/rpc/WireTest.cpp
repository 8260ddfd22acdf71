/*
 * Checks that WireReader reads back what WireWriter wrote and refuses strings whose count, bound
 * or terminator is wrong. Values carry no type or name, so reads must follow the order of the
 * writes. A failed read makes the reader fail from then on, and Complete() tells whether the whole
 * message was used.
 */
#include "platform/rpc/Wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using veyra::platform::rpc::WireReader;
using veyra::platform::rpc::WireWriter;

TEST(Wire, ScalarsAndStringsReadBackAsWritten)
{
    WireWriter out;
    out.U16(0xBEEF);
    out.I32(-5);
    out.U64(0x0123456789ABCDEFull);
    out.I64(-7);
    out.String(u"h\u00e9llo");
    out.String(u"");
    WireReader in(out.Data());
    std::uint16_t a = 0;
    std::int32_t b = 0;
    std::uint64_t c = 0;
    std::int64_t d = 0;
    // Starts with a text in it, so reading the empty string has to replace it to pass.
    std::u16string text, empty = u"x";
    ASSERT_TRUE(in.U16(a) && in.I32(b) && in.U64(c) && in.I64(d) && in.String(text, 16) &&
                in.String(empty, 16));
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, 0x0123456789ABCDEFull);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(text, u"h\u00e9llo");
    EXPECT_EQ(empty, u"");
    EXPECT_TRUE(in.Complete());
}

// A string as a count, then units, each given as bytes.
std::vector<std::uint8_t> StringBytes(std::uint32_t count, const std::u16string& units)
{
    WireWriter out;
    out.U32(count);
    out.Units(units);
    return out.Data();
}

TEST(Wire, StringsThatDoNotFitTheRulesAreRefused)
{
    // The explicit lengths keep the final NUL among the units. The huge count would need
    // 0x1FFFFFFFE bytes, which wraps in 32 bits, so it also tests the size check.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t maxUnits;
    } cases[] = {
        {"a count past the message's end", StringBytes(9, std::u16string(u"abc\0", 4)), 64},
        {"a count past the bound", StringBytes(6, std::u16string(u"abcde\0", 6)), 4},
        {"a huge count", StringBytes(0xFFFFFFFF, u""), 1u << 30},
        {"no terminator", StringBytes(3, u"abc"), 64},
        {"a count of 0", StringBytes(0, u""), 64},
        {"a cut count", {1, 0}, 64},
    };
    for (const auto& c : cases) {
        WireReader in(c.bytes);
        std::u16string text = u"kept";
        EXPECT_FALSE(in.String(text, c.maxUnits)) << c.what;
        // A refused string leaves the output alone, so no half-read text gets out.
        EXPECT_EQ(text, u"kept") << c.what;
        EXPECT_TRUE(in.Failed()) << c.what;
        std::uint16_t more = 0;
        EXPECT_FALSE(in.U16(more)) << "a failed reader reads on: " << c.what;
    }
}

TEST(Wire, AStringStopsAtItsFirstNul)
{
    // The count of 6 covers both NULs. The text ends after "ab", but all six units are consumed,
    // so the message is still complete.
    const std::vector<std::uint8_t> bytes = StringBytes(6, std::u16string(u"ab\0cd\0", 6));
    WireReader in(bytes);
    std::u16string text;
    ASSERT_TRUE(in.String(text, 16));
    EXPECT_EQ(text, u"ab");
    EXPECT_TRUE(in.Complete());
}

TEST(Wire, TrailingBytesLeaveTheMessageIncomplete)
{
    WireWriter out;
    out.U32(1);
    out.U16(2);
    WireReader in(out.Data());
    std::uint32_t value = 0;
    ASSERT_TRUE(in.U32(value));
    // The message has 6 bytes and the read took 4, so 2 are left over.
    EXPECT_FALSE(in.Complete());
}

}  // namespace
