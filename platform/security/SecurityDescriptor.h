#pragma once
// Security descriptors in their absolute form, as the RPC runtime takes them
// for its endpoints and interfaces.

#include "platform/com/WinTypes.h"
#include "platform/security/Acl.h"
#include "platform/security/Sid.h"

using SECURITY_DESCRIPTOR_CONTROL = WORD;

struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};
using PSECURITY_DESCRIPTOR = void*;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);

constexpr SECURITY_DESCRIPTOR_CONTROL SE_OWNER_DEFAULTED = 0x0001;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_GROUP_DEFAULTED = 0x0002;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PRESENT = 0x0004;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_DEFAULTED = 0x0008;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SELF_RELATIVE = 0x8000;

constexpr DWORD ERROR_UNKNOWN_REVISION = 1305;
constexpr DWORD ERROR_INVALID_SECURITY_DESCR = 1338;

extern "C" {
// An empty absolute descriptor: no owner, group or lists. FALSE with
// ERROR_UNKNOWN_REVISION for a revision other than 1, ERROR_INVALID_PARAMETER
// for null.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);

// Sets or clears the DACL. The descriptor points at pDacl, which the caller
// keeps alive. Present with a null DACL grants everyone every access. FALSE with
// ERROR_INVALID_SECURITY_DESCR for a descriptor that was not initialised or is
// self-relative, ERROR_UNKNOWN_REVISION for another revision.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                               PACL pDacl, BOOL bDaclDefaulted);

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor);
}

namespace veyra::platform::security {

// True when the descriptor lets Everyone (S-1-1-0) in: a DACL that is present
// but null, or an allowing Everyone ACE that no denying Everyone ACE precedes.
// A null descriptor, one without a DACL and one that is not valid let only
// their owner in.
bool GrantsEveryone(PSECURITY_DESCRIPTOR descriptor);

}  // namespace veyra::platform::security
