/*
 * Keeps, per thread, a copy of the RPC client's credentials while the thread impersonates, and
 * answers from it who the thread acts as. The process's real user and group are never switched, so
 * code must ask ThreadIdentity for impersonation to have an effect. No hook runs at the end of a
 * call: a leftover copy is discarded when CurrentImpersonation next compares it with the caller
 * being served.
 */
#include "platform/security/ClientIdentity.h"

#include "platform/rpc/CallAttributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>

namespace veyra::platform {
namespace {

thread_local std::optional<RpcCallerCredentials> impersonated;

bool SameCaller(const RpcCallerCredentials& a, const RpcCallerCredentials& b)
{
    // The pidfd number is compared as well, so equal ids alone do not make two callers the same.
    return a.pid == b.pid && a.uid == b.uid && a.gid == b.gid && a.pidfd == b.pidfd;
}

// The impersonation, when it belongs to the call the thread serves now.
const RpcCallerCredentials* CurrentImpersonation()
{
    if (!impersonated) {
        return nullptr;
    }
    const RpcCallerCredentials* caller = RpcCurrentCaller();
    if (caller == nullptr || !SameCaller(*caller, *impersonated)) {
        impersonated.reset();
        return nullptr;
    }
    return &*impersonated;
}

}  // namespace

ThreadIdentityInfo ThreadIdentity()
{
    if (const RpcCallerCredentials* client = CurrentImpersonation()) {
        return {client->uid, client->gid, true};
    }
    return {geteuid(), getegid(), false};
}

int DuplicateCallerPidfd(pid_t pid)
{
    const RpcCallerCredentials* caller = RpcCurrentCaller();
    if (caller == nullptr || caller->pid != pid || caller->pidfd < 0) {
        // The id must match because the pidfd pins the caller's own process, whatever happens to
        // its number later. The caller of this function owns the copy and closes it.
        return -1;
    }
    return fcntl(caller->pidfd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace veyra::platform

extern "C" RPC_STATUS RpcImpersonateClient(RPC_BINDING_HANDLE BindingHandle)
{
    const RpcCallerCredentials* caller = RpcCurrentCaller();
    if (caller == nullptr) {
        return RPC_S_NO_CALL_ACTIVE;
    }
    if (BindingHandle != nullptr) {
        // The runtime knows which binding is the current call's.
        RPC_CALL_ATTRIBUTES_V3_W attributes{};
        // The attributes themselves are not used; only the status matters, and a failure leaves
        // any earlier impersonation in place.
        attributes.Version = RPC_CALL_ATTRIBUTES_VERSION;
        const RPC_STATUS status = RpcServerInqCallAttributesW(BindingHandle, &attributes);
        if (status != RPC_S_OK) {
            return status;
        }
    }
    veyra::platform::impersonated = *caller;
    return RPC_S_OK;
}

extern "C" RPC_STATUS RpcRevertToSelf(void)
{
    // Asked before the reset, which would erase the answer. Inside a call, reverting without an
    // impersonation still succeeds.
    const bool wasImpersonating = veyra::platform::CurrentImpersonation() != nullptr;
    veyra::platform::impersonated.reset();
    if (!wasImpersonating && RpcCurrentCaller() == nullptr) {
        return RPC_S_NO_CALL_ACTIVE;
    }
    return RPC_S_OK;
}
