/*
 * Reads and writes the rows of the vals table, where a value is found by its key and the folded
 * form of its name, while the name as stored is what callers get back. Changes that take effect
 * also call TouchKey on the key. Nothing here commits; that is left to the caller.
 */
#include "platform/registry/KeyNames.h"
#include "platform/registry/RegistryDatabase.h"
#include "platform/registry/RegistryStore.h"

namespace veyra::platform::registry {
namespace {

// Relies on the column order name, type, data, which both SELECT statements keep.
Value ValueOfRow(const Statement& row)
{
    return Value{NameFromStored(row.Bytes(0)), static_cast<DWORD>(row.Integer(1)),
                 std::string(row.Bytes(2))};
}

}  // namespace

std::optional<Value> FindValue(sqlite3* db, std::int64_t key, std::u16string_view name)
{
    Statement find(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
    find.Bind(1, key).Bind(2, FoldedName(name));
    if (!find.Step()) {
        return std::nullopt;
    }
    return ValueOfRow(find);
}

// The index is a position in rowid order: after the value at 0 is deleted, the one that was at 1
// is found at 0.
std::optional<Value> ValueAt(sqlite3* db, std::int64_t key, DWORD index)
{
    Statement at(db,
                 "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid "
                 "LIMIT 1 OFFSET ?2");
    at.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
    if (!at.Step()) {
        return std::nullopt;
    }
    return ValueOfRow(at);
}

void PutValue(sqlite3* db, std::int64_t key, std::u16string_view name, DWORD type,
              std::string_view data)
{
    // On a conflict only type and data change, so the value keeps its first spelling and its place
    // in the enumeration.
    Statement put(db,
                  "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
                  "data = excluded.data");
    put.Bind(1, key).Bind(2, StoredName(name)).Bind(3, FoldedName(name));
    put.Bind(4, static_cast<std::int64_t>(type)).Bind(5, data);
    put.Step();
    TouchKey(db, key);
}

bool RemoveValue(sqlite3* db, std::int64_t key, std::u16string_view name)
{
    Statement(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2")
        .Bind(1, key)
        .Bind(2, FoldedName(name))
        .Step();
    // Read right after the DELETE, before another statement can replace the count.
    if (sqlite3_changes(db) == 0) {
        return false;
    }
    TouchKey(db, key);
    return true;
}

}  // namespace veyra::platform::registry
