/*
 * Checks the counted UTF-16 string handle through its create, read, measure and delete calls. A
 * test that creates a non-empty string reads it back and then deletes the handle itself. The null
 * handle stands for the empty string, so it has to work with the reading and deleting calls too.
 * Failed creations are checked for their result code and, where there is an out pointer, for what
 * they leave in it.
 */
#include "platform/winrt/HString.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Pairs the buffer with its reported length, so a comparison covers embedded nuls too. The view
// borrows the buffer and must not outlive the handle.
std::u16string_view View(HSTRING string)
{
    UINT32 length = 0;
    LPCWSTR buffer = WindowsGetStringRawBuffer(string, &length);
    return {buffer, length};
}

TEST(HString, CreatesACountedCopy)
{
    std::u16string source = u"Veyra camera";
    HSTRING string = nullptr;
    ASSERT_EQ(WindowsCreateString(source.data(), static_cast<UINT32>(source.size()), &string),
              S_OK);
    ASSERT_NE(string, nullptr);
    source[0] = u'X';  // the string owns its own copy
    EXPECT_EQ(View(string), u"Veyra camera");
    EXPECT_EQ(WindowsGetStringLen(string), 12u);
    EXPECT_EQ(WindowsDeleteString(string), S_OK);
}

TEST(HString, BufferIsNulTerminated)
{
    const char16_t source[] = u"abcdef";
    HSTRING string = nullptr;
    ASSERT_EQ(WindowsCreateString(source, 3, &string), S_OK);  // "abc" of it
    // 99 is neither 0 nor 3, so a length the call left unwritten would show.
    UINT32 length = 99;
    LPCWSTR buffer = WindowsGetStringRawBuffer(string, &length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(buffer[0], u'a');
    EXPECT_EQ(buffer[2], u'c');
    EXPECT_EQ(buffer[3], u'\0');
    EXPECT_NE(buffer, source);
    WindowsDeleteString(string);
}

TEST(HString, KeepsEmbeddedNulsAndSurrogates)
{
    // A nul in the middle, a surrogate pair and then a lone low surrogate: six code units, neither
    // cut short nor validated.
    const char16_t source[] = {u'a', u'\0', u'b', 0xD83D, 0xDE00, 0xDC00};
    HSTRING string = nullptr;
    ASSERT_EQ(WindowsCreateString(source, 6, &string), S_OK);
    EXPECT_EQ(WindowsGetStringLen(string), 6u);
    EXPECT_EQ(View(string), std::u16string_view(source, 6));
    EXPECT_EQ(WindowsGetStringRawBuffer(string, nullptr)[6], u'\0');
    WindowsDeleteString(string);
}

TEST(HString, EmptyStringIsTheNullHandle)
{
    // A non-null start value proves that the call itself wrote the null.
    HSTRING string = reinterpret_cast<HSTRING>(0x1);
    EXPECT_EQ(WindowsCreateString(nullptr, 0, &string), S_OK);
    EXPECT_EQ(string, nullptr);

    string = reinterpret_cast<HSTRING>(0x1);
    EXPECT_EQ(WindowsCreateString(u"ignored", 0, &string), S_OK);
    EXPECT_EQ(string, nullptr);
}

TEST(HString, NullHandleReadsAsEmpty)
{
    UINT32 length = 99;
    LPCWSTR buffer = WindowsGetStringRawBuffer(nullptr, &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(length, 0u);
    EXPECT_NE(WindowsGetStringRawBuffer(nullptr, nullptr), nullptr);
    EXPECT_EQ(WindowsGetStringLen(nullptr), 0u);
    EXPECT_EQ(WindowsDeleteString(nullptr), S_OK);
}

TEST(HString, NullSourceWithLengthIsAPointerError)
{
    HSTRING string = reinterpret_cast<HSTRING>(0x1);
    EXPECT_EQ(WindowsCreateString(nullptr, 4, &string), E_POINTER);
    EXPECT_EQ(string, nullptr);
}

TEST(HString, NullOutPointerIsAnArgumentError)
{
    EXPECT_EQ(WindowsCreateString(u"abc", 3, nullptr), E_INVALIDARG);
    EXPECT_EQ(WindowsCreateString(nullptr, 0, nullptr), E_INVALIDARG);
    // The missing out pointer outranks the null source, which alone would give E_POINTER.
    EXPECT_EQ(WindowsCreateString(nullptr, 3, nullptr), E_INVALIDARG);
}

TEST(HString, LengthOptionalWhenReadingTheBuffer)
{
    HSTRING string = nullptr;
    ASSERT_EQ(WindowsCreateString(u"xy", 2, &string), S_OK);
    EXPECT_EQ(std::u16string_view(WindowsGetStringRawBuffer(string, nullptr)), u"xy");
    WindowsDeleteString(string);
}

TEST(HString, LongStrings)
{
    // 100000 units do not fit a 16-bit length.
    const std::u16string source(100000, u'\u00E9');
    HSTRING string = nullptr;
    ASSERT_EQ(WindowsCreateString(source.data(), static_cast<UINT32>(source.size()), &string),
              S_OK);
    EXPECT_EQ(View(string), source);
    WindowsDeleteString(string);
}

}  // namespace
