#pragma once
// GUIDs: value type, comparison, hashing and the registry's {8-4-4-4-12} text form.

#include "platform/com/WinTypes.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

constexpr bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}
constexpr bool IsEqualIID(const IID& a, const IID& b)
{
    return a == b;
}
constexpr bool IsEqualCLSID(const CLSID& a, const CLSID& b)
{
    return a == b;
}

// Strict ordering for ordered containers: compares the fields in declaration order.
bool operator<(const GUID& a, const GUID& b);

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as the registry stores it.
std::string GuidToString(const GUID& guid);
std::u16string GuidToWideString(const GUID& guid);

// Accepts the braced registry form in either case; nothing else.
std::optional<GUID> GuidFromString(std::string_view text);
std::optional<GUID> GuidFromWideString(std::u16string_view text);

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& guid) const noexcept;
};
