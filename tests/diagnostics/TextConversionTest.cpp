/*
 * Converts sample texts between UTF-8 and UTF-16 in both directions and checks what becomes of
 * ill-formed input.
 */
#include "diagnostics/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

struct ConversionCase {
    // Also serves as the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    std::string narrow;
    std::u16string wide;
    friend void PrintTo(const ConversionCase& value, std::ostream* out) { *out << value.label; }
};

class TextConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TextConversionTest, ConvertsBothWays)
{
    EXPECT_EQ(Utf8ToWide(GetParam().narrow), GetParam().wide);
    EXPECT_EQ(WideToUtf8(GetParam().wide), GetParam().narrow);
}

// The s suffix keeps the NULs, at which a plain literal would end. U+1F600 takes four bytes on one
// side and a surrogate pair on the other.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionTest,
    ::testing::Values(ConversionCase{"Empty", "", u""}, ConversionCase{"Ascii", "1.0.0", u"1.0.0"},
                      ConversionCase{"TwoByte", "caf\xc3\xa9", u"caf\u00e9"},
                      ConversionCase{"ThreeByte", "\xe2\x82\xac", u"\u20ac"},
                      ConversionCase{"OutsideBmp", "a\xf0\x9f\x98\x80z", u"a\U0001F600z"},
                      ConversionCase{"EmbeddedNul", "a\0b\0"s, u"a\0b\0"s},
                      ConversionCase{"OnlyNul", "\0"s, u"\0"s}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.label; });

TEST(TextConversionFailureTest, IllFormedInputIsReplacedNotDropped)
{
    // Flags 0: the platform substitutes U+FFFD instead of failing.
    EXPECT_EQ(Utf8ToWide("a\xff"
                         "b"),
              u"a\uFFFDb");
    // A lone surrogate becomes EF BF BD, the UTF-8 form of U+FFFD. The literals are split because
    // a hex escape would take the following b as another digit.
    EXPECT_EQ(WideToUtf8(u"a\xD800"
                         "b"s),
              "a\xef\xbf\xbd"
              "b");
}
