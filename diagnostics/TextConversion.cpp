#include "diagnostics/TextConversion.h"

#include "platform/text/StringConversion.h"

#include <limits>

namespace {

// The platform counts in int; longer text cannot be handed over whole.
bool FitsPlatformCount(std::size_t length)
{
    return length <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::u16string Utf8ToWide(const std::string& text)
{
    if (text.empty() || !FitsPlatformCount(text.size())) {
        return {};
    }
    const int count = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), count, wide.data(), length) != length) {
        return {};
    }
    return wide;
}

std::string WideToUtf8(const std::u16string& text)
{
    if (text.empty() || !FitsPlatformCount(text.size())) {
        return {};
    }
    const int count = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), count, narrow.data(), length, nullptr,
                            nullptr) != length) {
        return {};
    }
    return narrow;
}
