#include "platform/security/ClientIdentity.h"

#include <unistd.h>

#include <optional>

namespace veyra::platform {
namespace {

struct Impersonated {
    uid_t uid;
    gid_t gid;
};

thread_local std::optional<Impersonated> impersonated;

}  // namespace

ThreadIdentityInfo ThreadIdentity()
{
    if (impersonated) {
        return {impersonated->uid, impersonated->gid, true};
    }
    return {geteuid(), getegid(), false};
}

void ImpersonateCaller(uid_t uid, gid_t gid)
{
    impersonated = Impersonated{uid, gid};
}

bool EndImpersonation()
{
    const bool was = impersonated.has_value();
    impersonated.reset();
    return was;
}

// The platform has no RPC runtime yet, so no thread serves a call.
int DuplicateCallerPidfd(pid_t)
{
    return -1;
}

}  // namespace veyra::platform
