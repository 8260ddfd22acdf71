#include "platform/registry/KeyNames.h"

#include <cstring>

namespace veyra::platform::registry {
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

std::string FoldedName(std::u16string_view name)
{
    std::string folded;
    folded.reserve(name.size() * 2);
    for (const char16_t unit : name) {
        const char16_t upper = UpcaseUnit(unit);
        folded.push_back(static_cast<char>(upper >> 8));
        folded.push_back(static_cast<char>(upper & 0xFF));
    }
    return folded;
}

std::string StoredName(std::u16string_view name)
{
    std::string stored(name.size() * sizeof(char16_t), '\0');
    if (!stored.empty()) {
        std::memcpy(stored.data(), name.data(), stored.size());
    }
    return stored;
}

std::u16string NameFromStored(std::string_view bytes)
{
    // The database hands out an empty name as no bytes at all.
    std::u16string name(bytes.size() / sizeof(char16_t), u'\0');
    if (!name.empty()) {
        std::memcpy(name.data(), bytes.data(), name.size() * sizeof(char16_t));
    }
    return name;
}

bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& names)
{
    names.clear();
    if (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        return true;
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(u'\\', start);
        const std::u16string_view name =
            path.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (name.empty()) {
            return false;
        }
        names.push_back(name);
        if (end == std::u16string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace veyra::platform::registry
