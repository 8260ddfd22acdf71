#include "platform/registry/RegistryDatabase.h"

#include "platform/prefix/Prefix.h"
#include "platform/registry/DatabaseFile.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace veyra::platform::registry {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kSchemaVersion = 1;

// Keys form a tree below the two hive roots (ids 1 and 2, parent 0). Names are
// kept as given (UTF-16 bytes) and found by their folded form. AUTOINCREMENT
// keeps a deleted key's id from being reused, so that a handle to it stays
// deleted; the roots' folded names only keep them apart. Values keep the order
// they were first stored in by their rowid.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    written INTEGER NOT NULL,
    UNIQUE(parent, folded));
CREATE TABLE vals(
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
INSERT INTO keys(id, parent, name, folded, written) VALUES
    (1, 0, x'', x'01', 0),
    (2, 0, x'', x'02', 0);
PRAGMA user_version = 1;
)sql";

struct ThreadConnection {
    sqlite3* db = nullptr;
    std::string path;
    bool transaction = false;  // a RegistryTransaction is open on it

    ThreadConnection() = default;
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    ~ThreadConnection() { Close(); }

    void Close()
    {
        sqlite3_close_v2(db);
        db = nullptr;
        path.clear();
    }
};

thread_local ThreadConnection connection;

void Execute(sqlite3* db, const char* sql, bool writing)
{
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throw RegistryFailure{ErrorFromSqlite(result, writing)};
    }
}

int SchemaVersion(sqlite3* db)
{
    Statement version(db, "PRAGMA user_version");
    version.Step();
    return static_cast<int>(version.Integer(0));
}

// WAL lets readers go on while one writer writes, and a process killed in the
// middle of a commit leaves the database as it was before it. FULL syncs the
// log at every commit, so a committed value also survives the machine failing.
void Configure(sqlite3* db)
{
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Execute(db, "PRAGMA journal_mode = WAL", true);
    Execute(db, "PRAGMA synchronous = FULL", true);
    if (SchemaVersion(db) == kSchemaVersion) {
        return;
    }
    Execute(db, "BEGIN IMMEDIATE", true);
    try {
        // Another process may have created the tables while this one waited.
        const int version = SchemaVersion(db);
        if (version == 0) {
            Execute(db, kSchema, true);
        } else if (version != kSchemaVersion) {
            throw RegistryFailure{static_cast<LONG>(ERROR_BADDB)};
        }
        Execute(db, "COMMIT", true);
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

sqlite3* OpenConfigured(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw RegistryFailure{ErrorFromSqlite(result, false)};
    }
    try {
        Configure(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

// The thread's connection to the current prefix's database, opened when the
// prefix changed or nothing is open; null when there is no database and
// create is false. A transaction keeps the connection it began on.
sqlite3* Acquire(bool create)
{
    if (connection.transaction) {
        return connection.db;
    }
    const std::filesystem::path prefix = PrefixFolder();
    const std::filesystem::path file = prefix / "registry.db";
    if (connection.db != nullptr && connection.path == file.string()) {
        return connection.db;
    }
    connection.Close();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (!create) {
            return nullptr;
        }
        if (!std::filesystem::create_directories(prefix, error) && error) {
            throw RegistryFailure{static_cast<LONG>(ERROR_CANTOPEN)};
        }
        // Made whole before it has a name, so that no process ever opens one
        // half made: switching a fresh file to WAL while another process
        // creates the tables would hold both up for the whole busy timeout.
        CreateDatabaseFile(file, kSchema);
    }
    sqlite3* db = nullptr;
    try {
        db = OpenConfigured(file);
    } catch (const RegistryFailure& failure) {
        if (!create && failure.code == static_cast<LONG>(ERROR_CANTOPEN) &&
            !std::filesystem::exists(file, error)) {
            return nullptr;  // removed since it was seen
        }
        throw;
    }
    connection.db = db;
    connection.path = file.string();
    return db;
}

}  // namespace

LONG ErrorFromSqlite(int result, bool writing)
{
    switch (result & 0xFF) {
        case SQLITE_NOTADB:
        case SQLITE_ERROR:  // tables or columns not as this registry keeps them
        case SQLITE_SCHEMA:
            return static_cast<LONG>(ERROR_BADDB);
        case SQLITE_CORRUPT:
            return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
        case SQLITE_CANTOPEN:
            return static_cast<LONG>(ERROR_CANTOPEN);
        case SQLITE_NOMEM:
            return static_cast<LONG>(ERROR_OUTOFMEMORY);
        default:
            return static_cast<LONG>(writing ? ERROR_CANTWRITE : ERROR_CANTREAD);
    }
}

void DropConnectionAfter(LONG code)
{
    const bool unusable = code == static_cast<LONG>(ERROR_BADDB) ||
                          code == static_cast<LONG>(ERROR_REGISTRY_CORRUPT) ||
                          code == static_cast<LONG>(ERROR_CANTOPEN);
    if (unusable && !connection.transaction) {
        connection.Close();
    }
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db)
{
    const int result = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    if (result != SQLITE_OK) {
        throw RegistryFailure{ErrorFromSqlite(result, false)};
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

// A zero-length blob, not NULL, for empty data.
Statement& Statement::Bind(int index, std::string_view bytes)
{
    if (bytes.empty()) {
        sqlite3_bind_zeroblob(statement_, index, 0);
    } else {
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    return *this;
}

bool Statement::Step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throw RegistryFailure{ErrorFromSqlite(result, !sqlite3_stmt_readonly(statement_))};
}

std::int64_t Statement::Integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

std::string_view Statement::Bytes(int column) const
{
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr
               ? std::string_view()
               : std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

CallScope::CallScope(Kind kind) : writes_(kind != Kind::Read)
{
    db_ = Acquire(kind == Kind::Write);
    if (db_ == nullptr) {
        return;
    }
    nested_ = connection.transaction;
    if (nested_) {
        if (writes_) {
            Execute(db_, "SAVEPOINT registry_call", true);
        }
    } else {
        // IMMEDIATE takes the write lock at once: a deferred transaction that
        // later wants it could fail with SQLITE_BUSY instead of waiting.
        Execute(db_, writes_ ? "BEGIN IMMEDIATE" : "BEGIN", writes_);
    }
    open_ = true;
}

CallScope::~CallScope()
{
    if (!open_) {
        return;
    }
    if (!nested_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (writes_) {
        sqlite3_exec(db_, "ROLLBACK TO registry_call; RELEASE registry_call", nullptr, nullptr,
                     nullptr);
    }
}

void CallScope::Commit()
{
    if (!open_) {
        return;
    }
    if (!nested_) {
        Execute(db_, "COMMIT", writes_);
    } else if (writes_) {
        Execute(db_, "RELEASE registry_call", true);
    }
    open_ = false;
}

LONG BeginThreadTransaction()
{
    if (connection.transaction) {
        return static_cast<LONG>(ERROR_BUSY);
    }
    return Guarded([] {
        sqlite3* db = Acquire(true);
        Execute(db, "BEGIN IMMEDIATE", true);
        connection.transaction = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG CommitThreadTransaction()
{
    if (!connection.transaction) {
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    }
    const int result = sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    connection.transaction = false;
    return result == SQLITE_OK ? static_cast<LONG>(ERROR_SUCCESS) : ErrorFromSqlite(result, true);
}

LONG RollbackThreadTransaction()
{
    if (!connection.transaction) {
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    }
    sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    connection.transaction = false;
    return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace veyra::platform::registry
