/*
 * Makes, reads and frees immutable strings whose handle points at a header with the text right
 * behind it. A handle from WindowsCreateString is released with WindowsDeleteString, and the
 * buffer from WindowsGetStringRawBuffer lives only as long as its handle. All functions accept the
 * null handle as the empty string.
 */
#include "platform/winrt/HString.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// An HSTRING is one allocation: this header, then the text's UTF-16 units and a
// terminating NUL. The empty string has no allocation: it is the null handle.
struct HSTRING__ {
    UINT32 length;
};

namespace {

WCHAR* TextOf(HSTRING string)
{
    return reinterpret_cast<WCHAR*>(reinterpret_cast<unsigned char*>(string) + sizeof(HSTRING__));
}

// The text starts directly after the header, so the header's size must keep it aligned.
static_assert(sizeof(HSTRING__) % alignof(WCHAR) == 0);

}  // namespace

extern "C" HRESULT WindowsCreateString(LPCWSTR sourceString, UINT32 length, HSTRING* string)
{
    if (string == nullptr) {
        return E_INVALIDARG;
    }
    *string = nullptr;
    if (length == 0) {
        return S_OK;
    }
    if (sourceString == nullptr) {
        return E_POINTER;
    }
    // Widened before adding, so that with a 64-bit size_t a length of 0xFFFFFFFF does not wrap to
    // 0.
    const std::size_t units = static_cast<std::size_t>(length) + 1;
    if (units > (std::numeric_limits<std::size_t>::max() - sizeof(HSTRING__)) / sizeof(WCHAR)) {
        return E_OUTOFMEMORY;
    }
    void* memory = std::malloc(sizeof(HSTRING__) + units * sizeof(WCHAR));
    if (memory == nullptr) {
        return E_OUTOFMEMORY;
    }
    HSTRING created = new (memory) HSTRING__{length};
    WCHAR* text = TextOf(created);
    // Copies by count, so NULs inside the text are kept.
    std::memcpy(text, sourceString, static_cast<std::size_t>(length) * sizeof(WCHAR));
    text[length] = u'\0';
    *string = created;
    return S_OK;
}

extern "C" HRESULT WindowsDeleteString(HSTRING string)
{
    if (string != nullptr) {
        string->~HSTRING__();
        std::free(string);
    }
    return S_OK;
}

extern "C" LPCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length)
{
    if (string == nullptr) {
        if (length != nullptr) {
            *length = 0;
        }
        return u"";
    }
    if (length != nullptr) {
        *length = string->length;
    }
    return TextOf(string);
}

extern "C" UINT32 WindowsGetStringLen(HSTRING string)
{
    return string == nullptr ? 0 : string->length;
}
