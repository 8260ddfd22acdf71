#pragma once
// Keys and values in the database, inside a CallScope's transaction. Every
// failure throws RegistryFailure.

#include "platform/com/WinTypes.h"
#include "platform/registry/RegistryDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::platform::registry {

bool KeyExists(sqlite3* db, std::int64_t key);

// What a handle's key is in a call's view of the database. Without a database
// file a predefined key is there but empty, and an opened key is gone.
enum class KeyState { Present, Empty, Deleted };
KeyState StateOf(const CallScope& scope, std::int64_t key, bool predefined);
// The error of a call on a key that is not there to work on: ERROR_KEY_DELETED
// for a deleted key, `whenEmpty` for a predefined key without a database;
// none while the key is present.
std::optional<DWORD> MissingKeyError(const CallScope& scope, std::int64_t key, bool predefined,
                                     DWORD whenEmpty);
std::optional<std::int64_t> FindSubkey(sqlite3* db, std::int64_t parent, std::u16string_view name);
// A new subkey, its name kept as given; the parent's last write time moves on.
std::int64_t AddSubkey(sqlite3* db, std::int64_t parent, std::u16string_view name);
bool HasSubkeys(sqlite3* db, std::int64_t key);
// Sets the key's last write time to now.
void TouchKey(sqlite3* db, std::int64_t key);
// Removes the key and its values (its subkeys must be gone already); its
// parent's last write time moves on.
void RemoveKey(sqlite3* db, std::int64_t key);
// Removes the key's values and every key below it with their values.
void RemoveContents(sqlite3* db, std::int64_t key);

struct Subkey {
    std::u16string name;
    ULONGLONG written;  // FILETIME ticks
};
std::optional<Subkey> SubkeyAt(sqlite3* db, std::int64_t parent, DWORD index);

struct Value {
    std::u16string name;
    DWORD type;
    std::string data;
};
std::optional<Value> FindValue(sqlite3* db, std::int64_t key, std::u16string_view name);
std::optional<Value> ValueAt(sqlite3* db, std::int64_t key, DWORD index);
// Stores a value; one that exists keeps its name's case and its place.
void PutValue(sqlite3* db, std::int64_t key, std::u16string_view name, DWORD type,
              std::string_view data);
// False when there was no such value.
bool RemoveValue(sqlite3* db, std::int64_t key, std::u16string_view name);

// Follows names down from start.
std::optional<std::int64_t> FindPath(sqlite3* db, std::int64_t start,
                                     const std::vector<std::u16string_view>& names);

}  // namespace veyra::platform::registry
