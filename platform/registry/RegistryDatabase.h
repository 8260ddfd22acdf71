#pragma once
// The registry's database: one SQLite connection per thread, the error codes
// of its failures, and the transaction each registry call runs in.

#include "platform/com/HResult.h"
#include "platform/com/WinTypes.h"

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string_view>

namespace veyra::platform::registry {

// A failure on the way through the database, carried to the calling registry
// function as its Win32 code.
struct RegistryFailure {
    LONG code;
};

// The Win32 code of an SQLite result: ERROR_BADDB for a file that is not a
// database, ERROR_REGISTRY_CORRUPT for a damaged one, ERROR_CANTOPEN, or
// ERROR_CANTREAD / ERROR_CANTWRITE for the rest.
LONG ErrorFromSqlite(int result, bool writing);

// One prepared statement; every failure throws RegistryFailure.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view bytes);
    // True for a row, false when done.
    bool Step();
    std::int64_t Integer(int column) const;
    std::string_view Bytes(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// One registry call's view of the database: the calling thread's connection,
// in a transaction of its own, or in a savepoint of the thread's open
// RegistryTransaction. Not committed, it rolls back.
class CallScope {
public:
    enum class Kind {
        Read,           // no database is not an error: the registry is empty
        Write,          // creates the database and its folder when missing
        WriteExisting,  // changes only what exists: no database, nothing to change
    };
    explicit CallScope(Kind kind);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // No database file exists (Read and WriteExisting only).
    bool Missing() const { return db_ == nullptr; }
    sqlite3* Database() const { return db_; }
    void Commit();

private:
    sqlite3* db_ = nullptr;
    bool writes_;
    bool nested_ = false;
    bool open_ = false;
};

// The calling thread's RegistryTransaction (RegistryTransaction.h).
LONG BeginThreadTransaction();
LONG CommitThreadTransaction();
LONG RollbackThreadTransaction();

// Forgets the thread's connection after a failure that a new one may not
// share (a damaged or replaced file), unless a transaction holds it.
void DropConnectionAfter(LONG code);

// Runs a registry function's body and turns what it throws into its Win32 code.
template <class Body>
LONG Guarded(Body&& body)
{
    try {
        return body();
    } catch (const RegistryFailure& failure) {
        DropConnectionAfter(failure.code);
        return failure.code;
    } catch (const std::bad_alloc&) {
        return static_cast<LONG>(ERROR_OUTOFMEMORY);
    } catch (const std::exception&) {
        return static_cast<LONG>(ERROR_GEN_FAILURE);
    }
}

}  // namespace veyra::platform::registry
