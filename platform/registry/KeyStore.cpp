/*
 * Reads and changes the tree of keys in SQL, one row for each key with the id of its parent. Names
 * are matched through their folded form and handed back as stored. Nothing here opens or commits a
 * transaction: the caller holds a CallScope, and a failing statement throws. Adding or removing a
 * key also moves its parent's write time, while RemoveContents leaves the write time to its
 * caller.
 */
#include "platform/prefix/FileTime.h"
#include "platform/registry/KeyNames.h"
#include "platform/registry/RegistryDatabase.h"
#include "platform/registry/RegistryStore.h"

#include <chrono>

namespace veyra::platform::registry {
namespace {

std::int64_t Now()
{
    return static_cast<std::int64_t>(FileTimeFromSystemTime(std::chrono::system_clock::now()));
}

// The key and every key below it.
constexpr const char* kTree = R"sql(
WITH RECURSIVE tree(id) AS (
    SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)
)sql";

}  // namespace

bool KeyExists(sqlite3* db, std::int64_t key)
{
    return Statement(db, "SELECT 1 FROM keys WHERE id = ?1").Bind(1, key).Step();
}

KeyState StateOf(const CallScope& scope, std::int64_t key, bool predefined)
{
    // Tested before any query, since without a database file the scope has no connection to ask.
    if (scope.Missing()) {
        return predefined ? KeyState::Empty : KeyState::Deleted;
    }
    return KeyExists(scope.Database(), key) ? KeyState::Present : KeyState::Deleted;
}

std::optional<DWORD> MissingKeyError(const CallScope& scope, std::int64_t key, bool predefined,
                                     DWORD whenEmpty)
{
    switch (StateOf(scope, key, predefined)) {
        case KeyState::Deleted:
            return ERROR_KEY_DELETED;
        case KeyState::Empty:
            // This may be ERROR_SUCCESS, as RegDeleteTreeW passes it, so callers test whether
            // there is a value, not whether it is zero.
            return whenEmpty;
        case KeyState::Present:
            break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> FindSubkey(sqlite3* db, std::int64_t parent, std::u16string_view name)
{
    Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, parent).Bind(2, FoldedName(name));
    if (!find.Step()) {
        return std::nullopt;
    }
    return find.Integer(0);
}

std::int64_t AddSubkey(sqlite3* db, std::int64_t parent, std::u16string_view name)
{
    Statement insert(db, "INSERT INTO keys(parent, name, folded, written) VALUES(?1, ?2, ?3, ?4)");
    insert.Bind(1, parent).Bind(2, StoredName(name)).Bind(3, FoldedName(name)).Bind(4, Now());
    insert.Step();
    TouchKey(db, parent);
    // The UPDATE in TouchKey does not change the last insert's rowid, so this is still the new
    // key's id.
    return sqlite3_last_insert_rowid(db);
}

bool HasSubkeys(sqlite3* db, std::int64_t key)
{
    return Statement(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1").Bind(1, key).Step();
}

void TouchKey(sqlite3* db, std::int64_t key)
{
    Statement(db, "UPDATE keys SET written = ?2 WHERE id = ?1").Bind(1, key).Bind(2, Now()).Step();
}

void RemoveKey(sqlite3* db, std::int64_t key)
{
    // The parent is found through the key's own row, so this has to run before that row is
    // deleted.
    Statement(db, "UPDATE keys SET written = ?2 WHERE id = (SELECT parent FROM keys WHERE id = ?1)")
        .Bind(1, key)
        .Bind(2, Now())
        .Step();
    Statement(db, "DELETE FROM vals WHERE key = ?1").Bind(1, key).Step();
    Statement(db, "DELETE FROM keys WHERE id = ?1").Bind(1, key).Step();
}

void RemoveContents(sqlite3* db, std::int64_t key)
{
    // Values go first: the tree is walked through the rows of keys, and with those gone only ?1
    // itself would be found.
    const std::string values = std::string(kTree) + "DELETE FROM vals WHERE key IN tree";
    Statement(db, values.c_str()).Bind(1, key).Step();
    // The tree starts with ?1, so the key itself has to be excluded to survive.
    const std::string keys = std::string(kTree) + "DELETE FROM keys WHERE id IN tree AND id <> ?1";
    Statement(db, keys.c_str()).Bind(1, key).Step();
}

std::optional<Subkey> SubkeyAt(sqlite3* db, std::int64_t parent, DWORD index)
{
    // With subkeys "b" and "A", index 0 gives "A", index 1 gives "b" and index 2 gives no row.
    Statement at(db,
                 "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY folded "
                 "LIMIT 1 OFFSET ?2");
    at.Bind(1, parent).Bind(2, static_cast<std::int64_t>(index));
    if (!at.Step()) {
        return std::nullopt;
    }
    return Subkey{NameFromStored(at.Bytes(0)), static_cast<ULONGLONG>(at.Integer(1))};
}

std::optional<std::int64_t> FindPath(sqlite3* db, std::int64_t start,
                                     const std::vector<std::u16string_view>& names)
{
    // With no names this is the result, without a check that the key exists.
    std::optional<std::int64_t> key = start;
    for (auto name = names.begin(); key && name != names.end(); ++name) {
        key = FindSubkey(db, *key, *name);
    }
    return key;
}

}  // namespace veyra::platform::registry
