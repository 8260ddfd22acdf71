/*
 * Checks that GUIDs survive the trip to text and back, compare field by field and serve as map
 * keys. The text tests run the narrow and the wide functions on the same input and expect the same
 * answer from both, with Widen turning the one form into the other. kSample is the shared value,
 * and kSampleText is the exact text it must give. The comparison and hash tests change one field
 * at a time, so that a field left out of the work shows as a failure.
 */
#include "platform/com/Guid.h"

#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// Data4 is printed in two parts: its first two bytes form the fourth group, FEDC, and the other
// six the last group, BA9876543210.
constexpr GUID kSample{
    0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
constexpr const char* kSampleText = "{0123ABCD-4567-89EF-FEDC-BA9876543210}";

// Makes one UTF-16 unit of each byte, which is exact for ASCII only. A byte of 0x80 or more still
// ends up outside ASCII, and that is enough for the malformed cases.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

TEST(GuidText, FormatsInUpperCaseBracedForm)
{
    EXPECT_EQ(GuidToString(kSample), kSampleText);
    EXPECT_EQ(GuidToWideString(kSample), Widen(kSampleText));
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(GuidText, RoundTrips)
{
    // The last two samples have top bits set and bytes such as 0x01 and 0x00, so that sign
    // extension or a lost leading zero would break the round trip.
    const GUID samples[] = {
        GUID_NULL,
        kSample,
        IID_IUnknown,
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x80000001, 0x8001, 0x0180, {0x01, 0x80, 0x00, 0x7F, 0xA5, 0x5A, 0x0F, 0xF0}},
    };
    for (const GUID& guid : samples) {
        const std::optional<GUID> narrow = GuidFromString(GuidToString(guid));
        // An assertion and not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE(narrow.has_value()) << GuidToString(guid);
        EXPECT_EQ(*narrow, guid);
        const std::optional<GUID> wide = GuidFromWideString(GuidToWideString(guid));
        ASSERT_TRUE(wide.has_value()) << GuidToString(guid);
        EXPECT_EQ(*wide, guid);
    }
}

TEST(GuidText, AcceptsEitherCase)
{
    for (const char* text :
         {"{0123abcd-4567-89ef-fedc-ba9876543210}", "{0123ABCD-4567-89EF-FEDC-BA9876543210}",
          "{0123AbCd-4567-89eF-FeDc-bA9876543210}"}) {
        const std::optional<GUID> parsed = GuidFromString(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, kSample) << text;
        const std::optional<GUID> wide = GuidFromWideString(Widen(text));
        ASSERT_TRUE(wide.has_value()) << text;
        EXPECT_EQ(*wide, kSample) << text;
    }
}

TEST(GuidText, RefusesMalformedText)
{
    // These are std::string and not char pointers so that the entry with the embedded NUL keeps
    // its full 38 characters, the length of a well-formed GUID. Its literal is in two pieces
    // because "\00" would be read as one octal escape. The non-ASCII entry is 38 bytes long as
    // well, so a check of the length alone would let both pass.
    const std::string malformed[] = {
        "",
        "{}",
        "0123ABCD-4567-89EF-FEDC-BA9876543210",          // no braces
        "{0123ABCD-4567-89EF-FEDC-BA9876543210",         // no closing brace
        "0123ABCD-4567-89EF-FEDC-BA9876543210}",         // no opening brace
        "(0123ABCD-4567-89EF-FEDC-BA9876543210)",        // wrong brackets
        "{0123ABCD-4567-89EF-FEDC-BA9876543210}x",       // trailing text
        " {0123ABCD-4567-89EF-FEDC-BA9876543210}",       // leading space
        "{0123ABCD-4567-89EF-FEDC-BA987654321}",         // one digit short
        "{0123ABCD-4567-89EF-FEDC-BA98765432100}",       // one digit long
        "{0123ABC-D4567-89EF-FEDC-BA9876543210}",        // hyphen moved
        "{0123ABCD-456789EF-FEDC-BA9876543210-}",        // hyphen moved
        "{0123ABCD_4567_89EF_FEDC_BA9876543210}",        // wrong separator
        "{0123ABCD-4567-89EF-FEDCBA-9876543210}",        // last group split wrongly
        "{0123ABCG-4567-89EF-FEDC-BA9876543210}",        // not hex
        "{0123ABCD-4567-89EF-FEDC-BA987654321Z}",        // not hex
        "{+123ABCD-4567-89EF-FEDC-BA9876543210}",        // sign
        "{ 123ABCD-4567-89EF-FEDC-BA9876543210}",        // space
        "{0x23ABCD-4567-89EF-FEDC-BA9876543210}",        // prefix
        "{0123ABCD-4567-89EF-FEDC-BA98765432-0}",        // extra hyphen
        "{{0123ABCD-4567-89EF-FEDC-BA987654321}",        // doubled brace
        "{0123ABCD-4567-89EF-FEDC-BA98765432\xC3\xA9}",  // non-ASCII
        std::string("{0123ABCD-4567-89EF-FEDC-BA98765432\0"
                    "0}",
                    38),  // embedded NUL
        "{0123ABCD-4567-89EF-FEDC-BA9876543210}}",
        "{0123abcd-4567-89ef-fedc-ba9876543210} ",
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(GuidFromString(text).has_value()) << '"' << text << '"';
        EXPECT_FALSE(GuidFromWideString(Widen(text)).has_value()) << '"' << text << '"';
    }
}

TEST(GuidText, WideParserRefusesUnitsBeyondAscii)
{
    // A wide unit whose low byte looks like a hex digit is still not one.
    std::u16string text = Widen(kSampleText);
    // Unit 1 is the first digit after the brace, a '0' in the sample. Cut to eight bits, 0x0130
    // becomes 0x30, the very digit expected there, so a parser that narrows before it checks would
    // accept this text.
    text[1] = static_cast<char16_t>(0x0130);  // low byte '0'
    EXPECT_FALSE(GuidFromWideString(text).has_value());
    // Here the low byte is 0x10, which is no digit; this one would catch a parser that takes any
    // Unicode digit.
    text[1] = static_cast<char16_t>(0xFF10);  // fullwidth digit zero
    EXPECT_FALSE(GuidFromWideString(text).has_value());
}

TEST(GuidCompare, EqualityLooksAtEveryField)
{
    EXPECT_TRUE(IsEqualGUID(kSample, kSample));
    GUID other = kSample;
    // Turns the last byte from 0x10 into 0x11, the smallest change in the last place, which a
    // comparison that stops early would miss.
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(kSample, other));
    EXPECT_NE(kSample, other);
}

TEST(GuidCompare, LessThanIsAStrictOrderInFieldOrder)
{
    GUID a = GUID_NULL;
    GUID b = GUID_NULL;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    // Data1 decides before Data2, Data2 before Data3, Data3 before Data4.
    a.Data1 = 1;
    // The lower-ranking field gets the much larger value, so the result is right only if the order
    // of the fields decides: b is less because its Data1 is 0 against 1.
    b.Data2 = 0xFFFF;
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);

    a = GUID_NULL;
    b = GUID_NULL;
    a.Data2 = 1;
    b.Data3 = 0xFFFF;
    EXPECT_TRUE(b < a);

    a = GUID_NULL;
    b = GUID_NULL;
    a.Data3 = 1;
    b.Data4[0] = 0xFF;
    EXPECT_TRUE(b < a);

    a = GUID_NULL;
    b = GUID_NULL;
    a.Data4[0] = 1;
    // The bytes of Data4 count from index 0 upwards. Comparing them as one little-endian 64-bit
    // number would weigh byte 7 most and turn this result round.
    b.Data4[7] = 0xFF;
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);

    std::map<GUID, int> ordered{{kSample, 1}, {GUID_NULL, 2}, {IID_IUnknown, 3}};
    EXPECT_EQ(ordered.size(), 3u);
    // The map iterates in operator< order, and the all-zero GUID comes before the other two.
    EXPECT_EQ(ordered.begin()->second, 2);
    EXPECT_EQ(ordered.at(kSample), 1);
}

TEST(GuidHash, WorksAsUnorderedMapKey)
{
    std::unordered_map<GUID, std::string> names;
    names[kSample] = "sample";
    names[GUID_NULL] = "null";
    names[IID_IUnknown] = "unknown";
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.at(kSample), "sample");
    // The key is parsed from text with a small c, so the lookup shows that a GUID built another
    // way hashes and compares equal to the constant.
    EXPECT_EQ(names.at(*GuidFromString("{00000000-0000-0000-c000-000000000046}")), "unknown");
    EXPECT_EQ(names.count(GUID{1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}), 0u);

    // Hashes a separate copy, so the result must come from the value and not from the object's
    // address.
    EXPECT_EQ(std::hash<GUID>{}(kSample), std::hash<GUID>{}(GUID(kSample)));
}

TEST(GuidHash, SpreadsGuidsThatDifferInOneByte)
{
    // GUIDs from one generator often differ in a single field: each of these
    // must still hash apart.
    std::unordered_set<std::size_t> hashes;
    int count = 0;
    for (int byte = 0; byte < 8; ++byte) {
        for (int value = 0; value < 256; ++value) {
            // Starts again from the sample each time, so that exactly one byte position varies.
            GUID guid = kSample;
            guid.Data4[byte] = static_cast<std::uint8_t>(value);
            hashes.insert(std::hash<GUID>{}(guid));
            ++count;
        }
    }
    for (std::uint32_t value = 0; value < 256; ++value) {
        GUID guid = kSample;
        guid.Data1 = value;
        hashes.insert(std::hash<GUID>{}(guid));
        ++count;
    }
    // The sample itself recurs once per byte position.
    EXPECT_GE(hashes.size(), static_cast<std::size_t>(count - 9));
}

}  // namespace
