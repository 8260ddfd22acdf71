// The registry functions on values.

#include "platform/com/HResult.h"
#include "platform/registry/KeyHandles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryDatabase.h"
#include "platform/registry/RegistryStore.h"

#include <cstring>
#include <string_view>

namespace reg = veyra::platform::registry;

namespace {

// Gives the unsigned error constants the signed type these functions return. The lambdas below
// also depend on it, since their return statements must all have one type.
constexpr LONG Code(DWORD error)
{
    return static_cast<LONG>(error);
}

// A null name and an empty one both address the key's default value. The view borrows the caller's
// string.
std::u16string_view NameOf(LPCWSTR name)
{
    return name == nullptr ? u"" : name;
}

// The value's data as RegQueryValueExW and RegEnumValueW hand it out: all of it
// or, when the buffer is too small, none of it and ERROR_MORE_DATA.
LONG CopyData(const reg::Value& value, DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    // The type is stored before the size is looked at, so a caller whose buffer proves too small
    // still learns it.
    if (lpType != nullptr) {
        *lpType = value.type;
    }
    if (lpcbData == nullptr) {
        return Code(ERROR_SUCCESS);
    }
    const auto size = static_cast<DWORD>(value.data.size());
    // With a 10-byte value and room for 4, nothing is copied, the count becomes 10 and the caller
    // can retry with that size. A null lpData skips this test, so asking for the size alone
    // succeeds.
    if (lpData != nullptr && size > *lpcbData) {
        *lpcbData = size;
        return Code(ERROR_MORE_DATA);
    }
    if (lpData != nullptr && size > 0) {
        std::memcpy(lpData, value.data.data(), size);
    }
    *lpcbData = size;
    return Code(ERROR_SUCCESS);
}

}  // namespace

extern "C" LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved,
                                    DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    // A data buffer without a count has no known length, so the pair is refused before the handle
    // is looked at.
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, KEY_QUERY_VALUE, key);
        result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::Read);
        // The last argument is the code this function also gives for an absent value.
        // RegEnumValueW passes ERROR_NO_MORE_ITEMS for the same reason.
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined, ERROR_FILE_NOT_FOUND)) {
            return Code(*missing);
        }
        const auto value = reg::FindValue(scope.Database(), key.id, NameOf(lpValueName));
        if (!value) {
            return Code(ERROR_FILE_NOT_FOUND);
        }
        return CopyData(*value, lpType, lpData, lpcbData);
    });
}

extern "C" LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                  const BYTE* lpData, DWORD cbData)
{
    if (Reserved != 0) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    // Null data is accepted with a count of 0 and stores an empty value.
    if (lpData == nullptr && cbData != 0) {
        return Code(ERROR_NOACCESS);
    }
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, KEY_SET_VALUE, key);
        result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::Write);
        // A handle can outlast its key, so the key is looked up again inside the scope that does
        // the writing.
        if (!reg::KeyExists(scope.Database(), key.id)) {
            return Code(ERROR_KEY_DELETED);
        }
        // The length comes from cbData and not from a terminator, so zero bytes within the data
        // are kept.
        const std::string_view data(reinterpret_cast<const char*>(lpData), cbData);
        reg::PutValue(scope.Database(), key.id, NameOf(lpValueName), dwType, data);
        // Reached only once the value is written; the return for a deleted key leaves the scope
        // without a commit.
        scope.Commit();
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, KEY_SET_VALUE, key);
        result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::WriteExisting);
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined, ERROR_FILE_NOT_FOUND)) {
            return Code(*missing);
        }
        // RemoveValue tells whether a row went away. If none did, the call ends here without
        // committing.
        if (!reg::RemoveValue(scope.Database(), key.id, NameOf(lpValueName))) {
            return Code(ERROR_FILE_NOT_FOUND);
        }
        scope.Commit();
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName,
                                 DWORD* lpcchValueName, DWORD* lpReserved, DWORD* lpType,
                                 BYTE* lpData, DWORD* lpcbData)
{
    // The name buffer and its count are required, while type and data are optional, with the same
    // rule for lpData and lpcbData as in RegQueryValueExW.
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr)) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, KEY_QUERY_VALUE, key);
        result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::Read);
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined, ERROR_NO_MORE_ITEMS)) {
            return Code(*missing);
        }
        const auto value = reg::ValueAt(scope.Database(), key.id, dwIndex);
        if (!value) {
            return Code(ERROR_NO_MORE_ITEMS);
        }
        // The count passed in includes room for the terminator: the name "abc" needs 4, and a
        // count of 3 fails with ERROR_MORE_DATA, leaving the name buffer and count untouched. The
        // count handed back leaves the terminator out, so it would be 3.
        if (value->name.size() >= *lpcchValueName) {
            return Code(ERROR_MORE_DATA);
        }
        value->name.copy(lpValueName, value->name.size());
        lpValueName[value->name.size()] = u'\0';
        *lpcchValueName = static_cast<DWORD>(value->name.size());
        return CopyData(*value, lpType, lpData, lpcbData);
    });
}
