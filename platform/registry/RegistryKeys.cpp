// The registry functions on keys.

#include "platform/com/HResult.h"
#include "platform/registry/KeyHandles.h"
#include "platform/registry/KeyNames.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryDatabase.h"
#include "platform/registry/RegistryStore.h"

#include <string_view>
#include <vector>

namespace reg = veyra::platform::registry;

namespace {

// KEY_ALL_ACCESS contains this bit; KEY_READ and KEY_WRITE do not, even together.
constexpr REGSAM kDeleteAccess = 0x00010000;

// The bodies given to Guarded return through this on every path, so that each lambda has the
// single return type LONG.
constexpr LONG Code(DWORD error)
{
    return static_cast<LONG>(error);
}

// Null and empty text become the same empty path, which the callers see as an empty list of names.
std::u16string_view TextOf(LPCWSTR text)
{
    return text == nullptr ? u"" : text;
}

}  // namespace

extern "C" LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                 PHKEY phkResult)
{
    // REG_OPTION_OPEN_LINK is accepted but changes nothing below; any other option bit is refused.
    // The result is cleared only after this check, so a call refused here leaves it untouched,
    // while later failures leave it null.
    if (phkResult == nullptr || (ulOptions & ~REG_OPTION_OPEN_LINK) != 0) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    *phkResult = nullptr;
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, 0, key); result != Code(ERROR_SUCCESS)) {
        return result;
    }
    std::vector<std::u16string_view> names;
    if (!reg::SplitKeyPath(TextOf(lpSubKey), names)) {
        return Code(ERROR_BAD_PATHNAME);
    }
    // Answered before the database is touched, so a predefined key can be opened while no database
    // file exists. samDesired plays no part here.
    if (names.empty() && key.predefined) {
        *phkResult = hKey;
        return Code(ERROR_SUCCESS);
    }
    return reg::Guarded([&] {
        // Never committed: the scope's destructor ends the transaction, and a read has nothing to
        // lose by the rollback.
        reg::CallScope scope(reg::CallScope::Kind::Read);
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined, ERROR_FILE_NOT_FOUND)) {
            return Code(*missing);
        }
        // An empty path ends at key.id itself, which gives a second handle to the same key with
        // the access asked for in this call.
        const auto found = reg::FindPath(scope.Database(), key.id, names);
        if (!found) {
            return Code(ERROR_FILE_NOT_FOUND);
        }
        *phkResult = reg::AddHandle(*found, samDesired);
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR,
                                   DWORD dwOptions, REGSAM samDesired,
                                   const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                   DWORD* lpdwDisposition)
{
    if (phkResult == nullptr || lpSubKey == nullptr || Reserved != 0 ||
        dwOptions != REG_OPTION_NON_VOLATILE || lpSecurityAttributes != nullptr) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    *phkResult = nullptr;
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, 0, key); result != Code(ERROR_SUCCESS)) {
        return result;
    }
    std::vector<std::u16string_view> names;
    if (!reg::SplitKeyPath(lpSubKey, names)) {
        return Code(ERROR_BAD_PATHNAME);
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::Write);
        sqlite3* db = scope.Database();
        // A Write scope has a database or has thrown, so the case of a missing file that
        // MissingKeyError covers cannot arise here.
        if (!reg::KeyExists(db, key.id)) {
            return Code(ERROR_KEY_DELETED);
        }
        std::int64_t id = key.id;
        bool created = false;
        // For "a\b\c" with only "a" present, the first pass moves id to "a", the next two add "b"
        // and "c", and created ends up true. An empty path leaves id at the handle's own key and
        // created false.
        for (const std::u16string_view name : names) {
            if (const auto found = reg::FindSubkey(db, id, name)) {
                id = *found;
                continue;
            }
            // Checked only once a name is missing, so a handle without this right can still open a
            // path that exists. The same access applies to each name, so a refusal comes before
            // the first insert.
            if ((key.access & KEY_CREATE_SUB_KEY) == 0) {
                return Code(ERROR_ACCESS_DENIED);
            }
            id = reg::AddSubkey(db, id, name);
            created = true;
        }
        // A failed commit throws here, before a handle is made or the disposition is written.
        scope.Commit();
        *phkResult = reg::AddHandle(id, samDesired);
        if (lpdwDisposition != nullptr) {
            *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegCloseKey(HKEY hKey)
{
    // The predefined keys are answered without going to RemoveHandle, so closing them succeeds
    // however often it is done.
    if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER) {
        return Code(ERROR_SUCCESS);
    }
    return reg::RemoveHandle(hKey) ? Code(ERROR_SUCCESS) : Code(ERROR_INVALID_HANDLE);
}

extern "C" LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (lpSubKey == nullptr) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, 0, key); result != Code(ERROR_SUCCESS)) {
        return result;
    }
    std::vector<std::u16string_view> names;
    if (!reg::SplitKeyPath(lpSubKey, names)) {
        return Code(ERROR_BAD_PATHNAME);
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::WriteExisting);
        // An empty path on a predefined key names a hive root, so without a database it gets the
        // same ERROR_ACCESS_DENIED as the root check below.
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined,
                                     names.empty() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND)) {
            return Code(*missing);
        }
        sqlite3* db = scope.Database();
        const auto target = reg::FindPath(db, key.id, names);
        if (!target) {
            return Code(ERROR_FILE_NOT_FOUND);
        }
        // The hive roots cannot go, and neither can a key that still has subkeys.
        if (*target == reg::kClassesRootId || *target == reg::kCurrentUserId ||
            reg::HasSubkeys(db, *target)) {
            // RemoveKey deletes a single row of keys, so subkeys would be left with a parent that
            // is gone. The check and the deletion share one write transaction, so no other
            // connection can add a subkey between them.
            return Code(ERROR_ACCESS_DENIED);
        }
        reg::RemoveKey(db, *target);
        scope.Commit();
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    // The path is split before the handle is looked up, because the rights to ask for depend on
    // whether it holds any names.
    std::vector<std::u16string_view> names;
    if (!reg::SplitKeyPath(TextOf(lpSubKey), names)) {
        return Code(ERROR_BAD_PATHNAME);
    }
    // Emptying the handle's own key needs the rights to list and delete what it holds.
    const REGSAM needed =
        names.empty() ? kDeleteAccess | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE : 0;
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, needed, key); result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::WriteExisting);
        // Without a database a predefined key has nothing to empty, so an empty path succeeds at
        // once; a named subkey cannot be found.
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined,
                                     names.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)) {
            return Code(*missing);
        }
        sqlite3* db = scope.Database();
        const auto target = reg::FindPath(db, key.id, names);
        if (!target) {
            return Code(ERROR_FILE_NOT_FOUND);
        }
        // This leaves the target's own row in place, and clears what is below it as RemoveKey
        // requires. Both steps are in one transaction, so a failure in the second also undoes the
        // first.
        reg::RemoveContents(db, *target);
        if (names.empty()) {
            // The handle's key stays, so its own write time records the change; in the other
            // branch RemoveKey moves the parent's.
            reg::TouchKey(db, *target);
        } else {
            reg::RemoveKey(db, *target);
        }
        scope.Commit();
        return Code(ERROR_SUCCESS);
    });
}

extern "C" LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName,
                                 DWORD* lpReserved, LPWSTR lpClass, DWORD* lpcchClass,
                                 PFILETIME lpftLastWriteTime)
{
    if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
        (lpClass != nullptr && lpcchClass == nullptr)) {
        return Code(ERROR_INVALID_PARAMETER);
    }
    reg::OpenKey key{};
    if (const LONG result = reg::UseHandle(hKey, KEY_ENUMERATE_SUB_KEYS, key);
        result != Code(ERROR_SUCCESS)) {
        return result;
    }
    return reg::Guarded([&] {
        reg::CallScope scope(reg::CallScope::Kind::Read);
        if (const auto missing =
                reg::MissingKeyError(scope, key.id, key.predefined, ERROR_NO_MORE_ITEMS)) {
            return Code(*missing);
        }
        // The index is counted afresh in each call. If a caller deletes subkey 0 and goes on with
        // index 1, it skips the one that moved down to 0.
        const auto subkey = reg::SubkeyAt(scope.Database(), key.id, dwIndex);
        if (!subkey) {
            return Code(ERROR_NO_MORE_ITEMS);
        }
        // A name of 5 units needs a size of at least 6 for the terminator: 5 gives
        // ERROR_MORE_DATA, and 6 succeeds and comes back as 5. A caller that loops has to set the
        // size again before each call. The class buffer is checked here too, before anything is
        // written.
        if (subkey->name.size() >= *lpcchName || (lpClass != nullptr && *lpcchClass == 0)) {
            return Code(ERROR_MORE_DATA);
        }
        subkey->name.copy(lpName, subkey->name.size());
        // copy() writes no terminator; the size check above has kept room for this one.
        lpName[subkey->name.size()] = u'\0';
        *lpcchName = static_cast<DWORD>(subkey->name.size());
        if (lpClass != nullptr) {
            lpClass[0] = u'\0';  // no class texts are kept
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime != nullptr) {
            *lpftLastWriteTime = veyra::platform::SplitFileTime(subkey->written);
        }
        return Code(ERROR_SUCCESS);
    });
}
