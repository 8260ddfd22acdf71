#pragma once
// The identity a thread acts with: its process's own, or, between
// RpcImpersonateClient and RpcRevertToSelf within one call, the RPC client's
// that the kernel named for the connection of that call.

#include "platform/rpc/CurrentCall.h"
#include "platform/rpc/Rpc.h"

#include <sys/types.h>

extern "C" {
// The thread takes on the identity of the client of the call it serves
// (Binding null, or that call's binding handle). RPC_S_NO_CALL_ACTIVE outside
// a call, RPC_S_INVALID_BINDING for the binding of another call.
RPC_STATUS RpcImpersonateClient(RPC_BINDING_HANDLE BindingHandle);

// Ends the thread's impersonation. RPC_S_NO_CALL_ACTIVE when the thread
// neither impersonates nor serves a call.
RPC_STATUS RpcRevertToSelf(void);
}

namespace veyra::platform {

struct ThreadIdentityInfo {
    uid_t uid = 0;
    gid_t gid = 0;
    bool impersonating = false;
};

// The impersonated client's user and group, else the process's effective ones.
// An impersonation lasts no longer than its call: a thread that serves another
// call, or none, acts as itself again.
ThreadIdentityInfo ThreadIdentity();

// A new descriptor on the pidfd that the RPC runtime holds for the caller of
// the call this thread serves, when that caller has this id; -1 otherwise.
int DuplicateCallerPidfd(pid_t pid);

}  // namespace veyra::platform
