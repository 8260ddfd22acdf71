/*
 * Keeps each string in one heap block: a byte count, the characters, then a terminator. Callers
 * hold a pointer to the first character, so measuring and freeing step back over the count to
 * reach the block. Pointers passed to them must therefore come from the allocators here.
 */
#include "platform/oleaut/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Prefix = std::uint32_t;

// The block holds the length prefix, the characters and the terminator.
Prefix* BlockOf(BSTR text)
{
    return reinterpret_cast<Prefix*>(text) - 1;
}

}  // namespace

extern "C" BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    // Keeps count, characters and terminator together within 32 bits: (4294967295 - 4) / 2 - 1 =
    // 2147483644 characters.
    constexpr std::size_t kMaxCharacters =
        (std::numeric_limits<Prefix>::max() - sizeof(Prefix)) / sizeof(OLECHAR) - 1;
    if (ui > kMaxCharacters) {
        return nullptr;
    }
    const std::size_t bytes = std::size_t{ui} * sizeof(OLECHAR);
    // The zeroes from calloc supply the terminator, which is never written separately.
    auto* block = static_cast<Prefix*>(std::calloc(1, sizeof(Prefix) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    *block = static_cast<Prefix>(bytes);
    BSTR text = reinterpret_cast<BSTR>(block + 1);
    if (strIn != nullptr) {
        std::memcpy(text, strIn, bytes);
    }
    return text;
}

extern "C" BSTR SysAllocString(const OLECHAR* psz)
{
    if (psz == nullptr) {
        return nullptr;
    }
    UINT length = 0;
    while (psz[length] != u'\0') {
        ++length;
    }
    return SysAllocStringLen(psz, length);
}

extern "C" void SysFreeString(BSTR bstrString)
{
    if (bstrString != nullptr) {
        std::free(BlockOf(bstrString));
    }
}

extern "C" UINT SysStringByteLen(BSTR bstr)
{
    return bstr == nullptr ? 0 : *BlockOf(bstr);
}

extern "C" UINT SysStringLen(BSTR pbstr)
{
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
