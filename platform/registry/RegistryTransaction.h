#pragma once
// Many registry writes as one: the registry calls the calling thread makes
// between Begin and Commit become visible to other threads and processes
// together at Commit, or not at all. The thread's own calls see them at once.

#include "platform/com/WinTypes.h"

namespace veyra::platform {

class RegistryTransaction {
public:
    RegistryTransaction() = default;
    // Rolls back what was begun and not committed.
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // Takes the registry's write lock (waiting up to the busy timeout while
    // another writer holds it) and creates the database if there is none.
    // ERROR_BUSY when this thread already has a transaction open.
    LONG Begin();
    // A failed commit rolls back and returns the registry's error code.
    LONG Commit();
    LONG Rollback();

private:
    bool active_ = false;
};

}  // namespace veyra::platform
