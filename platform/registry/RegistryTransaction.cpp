/*
 * Guards one registry transaction of the calling thread with a single flag, which Begin sets on
 * success and Commit, Rollback or the destructor acts on, so all of them belong on the same
 * thread.
 */
#include "platform/registry/RegistryTransaction.h"

#include "platform/com/HResult.h"
#include "platform/registry/RegistryDatabase.h"

namespace veyra::platform {

RegistryTransaction::~RegistryTransaction()
{
    if (active_) {
        registry::RollbackThreadTransaction();
    }
}

LONG RegistryTransaction::Begin()
{
    if (active_) {
        return static_cast<LONG>(ERROR_BUSY);
    }
    const LONG result = registry::BeginThreadTransaction();
    active_ = result == static_cast<LONG>(ERROR_SUCCESS);
    return result;
}

LONG RegistryTransaction::Commit()
{
    if (!active_) {
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    }
    // Cleared before the call, so even after a failed commit the destructor has nothing left to
    // roll back.
    active_ = false;
    return registry::CommitThreadTransaction();
}

LONG RegistryTransaction::Rollback()
{
    if (!active_) {
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    }
    active_ = false;
    return registry::RollbackThreadTransaction();
}

}  // namespace veyra::platform
