/*
 * Checks how a BSTR is allocated, measured and freed: a byte count precedes the text, embedded
 * nuls survive, and null stands for the empty string.
 */
#include "platform/oleaut/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Bstr, CopiesTextAndCountsItsLength)
{
    BSTR text = SysAllocString(u"ROOT\\CIMV2");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"ROOT\\CIMV2");
    EXPECT_EQ(SysStringLen(text), 10u);
    EXPECT_EQ(SysStringByteLen(text), 20u);
    // The length sits in the four bytes before the text.
    std::uint32_t prefix = 0;
    // The prefix counts bytes, not units: ten units of two bytes give 20.
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 20u);
    SysFreeString(text);
}

TEST(Bstr, KeepsEmbeddedNulsAndTerminates)
{
    const char16_t units[] = {u'a', u'\0', u'b'};
    BSTR text = SysAllocStringLen(units, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(std::u16string(text, 3), std::u16string(units, 3));
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    // Five units are compared for a length of four, so the terminator is checked too.
    EXPECT_EQ(std::u16string(zeroed, 5), std::u16string(5, u'\0'));
    SysFreeString(zeroed);
}

TEST(Bstr, NullIsAnEmptyString)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, RefusesALengthItCannotCount)
{
    // The text would take 4294967294 bytes; prefix and terminator push the total past 32 bits.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);
}

}  // namespace
