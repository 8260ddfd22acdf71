/*
 * Checks that VariantClear gives up what a VARIANT holds, text or an object reference, and that
 * VarUI8FromStr turns text into an unsigned 64-bit number or the right error. The conversion cases
 * sit in one table, run in a loop.
 */
#include "platform/oleaut/Variant.h"
#include "platform/oleaut/VariantConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

TEST(Variant, ClearFreesTheTextAndEmptiesTheValue)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"Base Board");
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    // A second clear finds nothing left to free.
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// Release only counts and never deletes, so the object can live on the stack and its count can be
// read after it reaches zero.
struct CountedUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    std::atomic<ULONG> references{1};
};

TEST(Variant, ClearReleasesAReferenceAndLeavesUnknownTypesAlone)
{
    CountedUnknown object;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UNKNOWN;
    value.punkVal = &object;
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(object.references, 0u);

    // A type that VariantClear does not know must keep its tag; it is not emptied like the others.
    value.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE);
    EXPECT_EQ(value.vt, 0x0FFF);
}

TEST(Variant, HasThePlatformsSize)
{
    // Eight bytes of type and reserved words precede a union of two pointers' size: 24 bytes with
    // 64-bit pointers.
    EXPECT_EQ(sizeof(VARIANT), 8 + 2 * sizeof(void*));
}

struct Conversion {
    const char16_t* text;
    HRESULT result;
    ULONG64 value;
};

TEST(VarUI8FromStr, ConvertsDecimalTextAsTheLocaleWrites)
{
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.51 is past the half
    // and gives 3. So the largest value plus .5 rounds up to 2^64 and overflows.
    const Conversion cases[] = {
        {u"0", S_OK, 0},
        {u"1073741824", S_OK, 1073741824},
        {u"  512110190592 ", S_OK, 512110190592},
        {u"+7", S_OK, 7},
        {u"1,073,741,824", S_OK, 1073741824},
        {u"18446744073709551615", S_OK, 18446744073709551615u},
        {u"2.5", S_OK, 2},
        {u"3.5", S_OK, 4},
        {u"2.51", S_OK, 3},
        {u"2.4999", S_OK, 2},
        {u"-0", S_OK, 0},
        {u"18446744073709551616", DISP_E_OVERFLOW, 0},
        {u"18446744073709551615.5", DISP_E_OVERFLOW, 0},
        {u"-1", DISP_E_OVERFLOW, 0},
        {u"", DISP_E_TYPEMISMATCH, 0},
        {u" ", DISP_E_TYPEMISMATCH, 0},
        {u"12a", DISP_E_TYPEMISMATCH, 0},
        {u",12", DISP_E_TYPEMISMATCH, 0},
        {u"0x10", DISP_E_TYPEMISMATCH, 0},
    };
    for (const Conversion& c : cases) {
        // No row expects 99, so it shows that a failed conversion leaves the output untouched.
        ULONG64 value = 99;
        EXPECT_EQ(VarUI8FromStr(c.text, 0, LOCALE_NOUSEROVERRIDE, &value), c.result)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(value, c.result == S_OK ? c.value : 99u);
    }
}

TEST(VarUI8FromStr, RefusesNullArguments)
{
    ULONG64 value = 0;
    EXPECT_EQ(VarUI8FromStr(nullptr, 0, 0, &value), E_INVALIDARG);
    EXPECT_EQ(VarUI8FromStr(u"1", 0, 0, nullptr), E_INVALIDARG);
}

}  // namespace
