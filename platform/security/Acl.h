#pragma once
// Access control lists in the platform's binary form (an ACL header followed
// by its ACEs), and SetEntriesInAclW, which builds one from explicit entries.

#include "platform/com/WinTypes.h"
#include "platform/security/Sid.h"

#include <vector>

using ACCESS_MASK = DWORD;

constexpr ACCESS_MASK GENERIC_READ = 0x80000000;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;

struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
};
using PACL = ACL*;

constexpr BYTE ACL_REVISION = 2;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};

constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;

// Allowed and denied ACEs share this layout: the SID starts at SidStart.
struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};
using ACCESS_DENIED_ACE = ACCESS_ALLOWED_ACE;

enum ACCESS_MODE {
    NOT_USED_ACCESS = 0,
    GRANT_ACCESS,
    SET_ACCESS,
    DENY_ACCESS,
    REVOKE_ACCESS,
    SET_AUDIT_SUCCESS,
    SET_AUDIT_FAILURE,
};

enum MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE = 0, TRUSTEE_IS_IMPERSONATE };

enum TRUSTEE_FORM {
    TRUSTEE_IS_SID = 0,
    TRUSTEE_IS_NAME,
    TRUSTEE_BAD_FORM,
    TRUSTEE_IS_OBJECTS_AND_SID,
    TRUSTEE_IS_OBJECTS_AND_NAME,
};

enum TRUSTEE_TYPE {
    TRUSTEE_IS_UNKNOWN = 0,
    TRUSTEE_IS_USER,
    TRUSTEE_IS_GROUP,
    TRUSTEE_IS_DOMAIN,
    TRUSTEE_IS_ALIAS,
    TRUSTEE_IS_WELL_KNOWN_GROUP,
    TRUSTEE_IS_DELETED,
    TRUSTEE_IS_INVALID,
    TRUSTEE_IS_COMPUTER,
};

struct TRUSTEE_W {
    TRUSTEE_W* pMultipleTrustee;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
    TRUSTEE_FORM TrusteeForm;
    TRUSTEE_TYPE TrusteeType;
    // With TRUSTEE_IS_SID this holds the PSID.
    LPWSTR ptstrName;
};

struct EXPLICIT_ACCESS_W {
    DWORD grfAccessPermissions;
    ACCESS_MODE grfAccessMode;
    DWORD grfInheritance;
    TRUSTEE_W Trustee;
};

constexpr DWORD NO_INHERITANCE = 0x0;

constexpr DWORD ERROR_INVALID_ACL = 1336;

extern "C" {
// A new ACL, released with LocalFree: the ACEs of OldAcl (may be null) with the
// entries applied in order. SET_ACCESS drops the trustee's earlier ACEs and
// allows; GRANT_ACCESS allows beside them; DENY_ACCESS denies, ahead of every
// allowing ACE; REVOKE_ACCESS drops the trustee's ACEs. Trustees are SIDs
// (TRUSTEE_IS_SID); names are not looked up. Returns ERROR_SUCCESS, or
// ERROR_INVALID_PARAMETER (a null result, a bad entry or trustee, an audit
// mode), ERROR_INVALID_ACL, ERROR_INVALID_SID, ERROR_NOT_ENOUGH_MEMORY.
DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, EXPLICIT_ACCESS_W* pListOfExplicitEntries,
                       PACL OldAcl, PACL* NewAcl);
}

namespace veyra::platform::security {

// One ACE of an ACL, read back; sid points into the ACL.
struct AceView {
    BYTE type;
    ACCESS_MASK mask;
    PSID sid;
};

// The ACEs in order; false for an ACL that is not well formed.
bool ReadAces(const ACL* acl, std::vector<AceView>& aces);

}  // namespace veyra::platform::security
