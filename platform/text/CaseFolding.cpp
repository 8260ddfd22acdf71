#include "platform/text/CaseFolding.h"

namespace veyra::platform {
namespace {

bool InRange(char16_t unit, char16_t first, char16_t last)
{
    return unit >= first && unit <= last;
}

// Latin Extended-A pairs its capitals and small letters on neighbouring units;
// the capital is even in some runs and odd in others. The dotless i (U+0131)
// has no capital of its own in this range and stays as it is.
char16_t UpcaseLatinExtendedA(char16_t unit)
{
    if (unit == 0x0131) {
        return unit;
    }
    const bool evenCapitals = InRange(unit, 0x0100, 0x0137) || InRange(unit, 0x014A, 0x0177);
    const bool oddCapitals = InRange(unit, 0x0139, 0x0148) || InRange(unit, 0x0179, 0x017E);
    if ((evenCapitals && unit % 2 == 1) || (oddCapitals && unit % 2 == 0)) {
        return static_cast<char16_t>(unit - 1);
    }
    return unit;
}

char16_t UpcaseGreek(char16_t unit)
{
    if (InRange(unit, 0x03B1, 0x03C1) || InRange(unit, 0x03C3, 0x03CB)) {
        return static_cast<char16_t>(unit - 0x20);
    }
    switch (unit) {
        case 0x03C2:  // final sigma
            return 0x03A3;
        case 0x03AC:
            return 0x0386;
        case 0x03AD:
        case 0x03AE:
        case 0x03AF:
            return static_cast<char16_t>(unit - 0x25);
        case 0x03CC:
            return 0x038C;
        case 0x03CD:
        case 0x03CE:
            return static_cast<char16_t>(unit - 0x3F);
        default:
            return unit;
    }
}

}  // namespace

char16_t UpcaseUnit(char16_t unit)
{
    if (InRange(unit, u'a', u'z') || (InRange(unit, 0x00E0, 0x00FE) && unit != 0x00F7) ||
        InRange(unit, 0x0430, 0x044F) || InRange(unit, 0xFF41, 0xFF5A)) {
        return static_cast<char16_t>(unit - 0x20);
    }
    if (unit == 0x00FF) {
        return 0x0178;
    }
    if (InRange(unit, 0x0100, 0x017F)) {
        return UpcaseLatinExtendedA(unit);
    }
    if (InRange(unit, 0x0386, 0x03CE)) {
        return UpcaseGreek(unit);
    }
    if (InRange(unit, 0x0450, 0x045F)) {
        return static_cast<char16_t>(unit - 0x50);
    }
    return unit;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpcaseUnit(a[i]) != UpcaseUnit(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace veyra::platform
