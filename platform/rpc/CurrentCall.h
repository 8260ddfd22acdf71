#pragma once
// The caller of the call that the calling thread serves, as the kernel named
// it when the client connected: what the security layer builds process
// opening and impersonation on.

#include <sys/types.h>

struct RpcCallerCredentials {
    pid_t pid;
    uid_t uid;
    gid_t gid;
    // A pidfd of the client's process, -1 if the kernel gave none. It refers to
    // the process that connected even after its pid is reused; the runtime owns
    // it for the life of the connection.
    int pidfd;
};

// Null outside a call. Valid on the thread that runs the security callback and
// the procedure of a call, until the call's procedure returns.
const RpcCallerCredentials* RpcCurrentCaller() noexcept;
