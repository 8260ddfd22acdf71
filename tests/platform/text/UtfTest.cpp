// The one conversion between UTF-8 and UTF-16, and its one rule for invalid
// input: replacement by U+FFFD, the same as the platform functions give
// without an error flag.

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using veyra::platform::IsValidUtf16;
using veyra::platform::IsValidUtf8;
using veyra::platform::Utf16ToUtf8;
using veyra::platform::Utf8ToUtf16;

// What MultiByteToWideChar gives with flags 0.
std::u16string PlatformWide(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    // The first call only measures. Its result is the exact buffer size for the second, which adds
    // no terminator because the length is explicit.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

// The same for WideCharToMultiByte: flags 0, so unpaired surrogates are replaced and do not fail
// the call.
std::string PlatformNarrow(const std::u16string& text)
{
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

// Empty text must convert to empty text here, although the platform functions refuse a length of
// 0. The s suffix keeps the NULs inside the last case, including the one at its end.
TEST(Utf, WellFormedTextConvertsBothWays)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"C:\\Program Files\\Tavrel", u"C:\\Program Files\\Tavrel"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"a\0b\0"s, u"a\0b\0"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_TRUE(IsValidUtf8(c.utf8));
        EXPECT_TRUE(IsValidUtf16(c.utf16));
    }
}

// Checks the result against a fixed expectation and against the platform function, so a change in
// either converter alone shows up.
TEST(Utf, InvalidUtf8IsReplacedAsThePlatformReplacesIt)
{
    const std::u16string r = u"\uFFFD";
    struct Case {
        std::string utf8;
        std::u16string replaced;
    };
    const Case cases[] = {
        {"\x80", r},
        {"\xC0\xAF", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF0\x9F\x98", r},
        {"a\xFF"
         "b",
         u"a" + r + u"b"},
        {"\xC3\xC3\xA9", r + u"\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.replaced);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), PlatformWide(c.utf8));
        EXPECT_FALSE(IsValidUtf8(c.utf8));
    }
}

TEST(Utf, UnpairedSurrogatesAreReplacedAsThePlatformReplacesThem)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::u16string utf16;
        std::string replaced;
    };
    const Case cases[] = {
        {u"\xD800"s, r},
        {u"a\xDC00"
         "b"s,
         "a" + r + "b"},
        {u"\xDC00\xD800"s, r + r},
        {u"\xD83D\xD83D\xDE00"s, r + "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.replaced);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), PlatformNarrow(c.utf16));
        EXPECT_FALSE(IsValidUtf16(c.utf16));
    }
}

// Into a fixed buffer, as a crash handler converts: whole characters only.
TEST(Utf, IntoABufferStopsAfterTheLastWholeCharacter)
{
    // With room for 3, "ab" takes two units and the pair needs two more. It is left out whole, the
    // count is 2 and the third unit keeps its marker.
    char16_t units[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(Utf8ToUtf16("ab\xF0\x9F\x98\x80", units, 3), 2u);
    EXPECT_EQ(std::u16string(units, 3), u"ab#");
    EXPECT_EQ(Utf8ToUtf16("ab\xF0\x9F\x98\x80", units, 4), 4u);
    EXPECT_EQ(std::u16string(units, 4), u"ab\U0001F600");
    // A replacement counts as a whole character: U+FFFD and c make 2 units.
    EXPECT_EQ(Utf8ToUtf16("\xFF"
                          "c",
                          units, 4),
              2u);
    EXPECT_EQ(std::u16string(units, 2), u"\uFFFDc");
    // A capacity of 0 gives 0 here. Unlike the platform functions, this is not a way to ask for
    // the size.
    EXPECT_EQ(Utf8ToUtf16("abc", units, 0), 0u);

    char bytes[6] = {'#', '#', '#', '#', '#', '#'};
    // The same rule in bytes: after "ab" 3 of 5 bytes are free, but U+1F600 needs 4.
    EXPECT_EQ(Utf16ToUtf8(u"ab\U0001F600", bytes, 5), 2u);
    EXPECT_EQ(std::string(bytes, 3), "ab#");
    EXPECT_EQ(Utf16ToUtf8(u"ab\U0001F600", bytes, 6), 6u);
    EXPECT_EQ(std::string(bytes, 6), "ab\xF0\x9F\x98\x80");
    // U+00E9 takes 2 bytes, and the 2 left cannot hold the 3 of U+20AC.
    EXPECT_EQ(Utf16ToUtf8(u"\u00e9\u20ac", bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "\xC3\xA9");
    const char16_t unpaired[] = {0xD800, u'c'};
    // The replacement takes 3 bytes and c takes 1, so 4 are written.
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(unpaired, 2), bytes, 6), 4u);
    EXPECT_EQ(std::string(bytes, 4),
              "\xEF\xBF\xBD"
              "c");
    EXPECT_EQ(Utf16ToUtf8(u"abc", bytes, 0), 0u);
}

}  // namespace
