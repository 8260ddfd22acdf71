/*
 * Both directions forward straight to the platform's converter and return its result, keeping no
 * state.
 */
#include "diagnostics/TextConversion.h"

#include "platform/text/Utf.h"

std::u16string Utf8ToWide(const std::string& text)
{
    return veyra::platform::Utf8ToUtf16(text);
}

std::string WideToUtf8(const std::u16string& text)
{
    return veyra::platform::Utf16ToUtf8(text);
}
