#pragma once
// The identity a thread acts with: its process's own, or, between
// RpcImpersonateClient and RpcRevertToSelf, the RPC client's that the kernel
// named for the connection of the call the thread serves.

#include <sys/types.h>

namespace veyra::platform {

struct ThreadIdentityInfo {
    uid_t uid = 0;
    gid_t gid = 0;
    bool impersonating = false;
};

// The impersonated client's user and group, else the process's effective ones.
ThreadIdentityInfo ThreadIdentity();

// Begins or ends the thread's impersonation of the current call's client.
void ImpersonateCaller(uid_t uid, gid_t gid);
// True when the thread was impersonating.
bool EndImpersonation();

// A new descriptor on the pidfd that the RPC runtime holds for the caller of
// the call this thread serves, when that caller has this id; -1 otherwise.
int DuplicateCallerPidfd(pid_t pid);

}  // namespace veyra::platform
