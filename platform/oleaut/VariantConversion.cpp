/*
 * Parses decimal text in one pass from left to right: spaces, sign, whole digits, fraction,
 * spaces, end. Whole digits build the value, while the fraction leaves just two facts for
 * rounding. Overflow is remembered rather than returned at once, so malformed text further on
 * still gives a type mismatch.
 */
#include "platform/oleaut/VariantConversion.h"

#include "platform/com/HResult.h"
#include "platform/oleaut/Variant.h"

#include <limits>

namespace {

constexpr ULONG64 kMax = std::numeric_limits<ULONG64>::max();

bool IsSpace(OLECHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool IsDigit(OLECHAR c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

extern "C" HRESULT VarUI8FromStr(LPCOLESTR strIn, LCID, ULONG, ULONG64* pui64Out)
{
    if (strIn == nullptr || pui64Out == nullptr) {
        return E_INVALIDARG;
    }
    const OLECHAR* c = strIn;
    while (IsSpace(*c)) {
        ++c;
    }
    bool negative = false;
    if (*c == u'+' || *c == u'-') {
        negative = *c == u'-';
        ++c;
    }
    // The whole part, with its grouping commas between digits.
    ULONG64 value = 0;
    bool overflow = false;
    bool anyDigit = false;
    // Group sizes are not checked: "1,23" reads as 123, while "1," stops at the comma and ends as
    // a mismatch.
    while (IsDigit(*c) || (*c == u',' && anyDigit && IsDigit(c[1]))) {
        if (*c != u',') {
            const unsigned digit = static_cast<unsigned>(*c - u'0');
            // Tests value * 10 + digit against kMax without overflowing: the largest value allowed
            // is 1844674407370955161 before a 5, but 1844674407370955160 before a 6.
            if (value > (kMax - digit) / 10) {
                overflow = true;
            }
            value = value * 10 + digit;
            anyDigit = true;
        }
        ++c;
    }
    // The fraction decides the rounding only: above a half rounds up, exactly a
    // half rounds to the even neighbour.
    int firstFractionDigit = -1;
    bool restNonZero = false;
    if (*c == u'.') {
        ++c;
        while (IsDigit(*c)) {
            if (firstFractionDigit < 0) {
                firstFractionDigit = *c - u'0';
            } else if (*c != u'0') {
                restNonZero = true;
            }
            anyDigit = true;
            ++c;
        }
    }
    while (IsSpace(*c)) {
        ++c;
    }
    if (!anyDigit || *c != u'\0') {
        return DISP_E_TYPEMISMATCH;
    }
    // "2.5" stays 2, "3.5" becomes 4 and "2.51" becomes 3.
    const bool roundUp =
        firstFractionDigit > 5 || (firstFractionDigit == 5 && (restNonZero || (value & 1) != 0));
    if (roundUp) {
        overflow = overflow || value == kMax;
        ++value;
    }
    // The sign is judged after rounding: "-0.5" gives 0, but "-0.6" rounds to 1 and is out of
    // range.
    if (overflow || (negative && value != 0)) {
        return DISP_E_OVERFLOW;
    }
    *pui64Out = value;
    return S_OK;
}
