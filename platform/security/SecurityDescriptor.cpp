/*
 * Builds absolute security descriptors in the caller's memory, checks them and answers whether one
 * lets Everyone in. A descriptor has to be initialised before its DACL can be set, because the
 * setter rejects a revision of 0. The DACL is held by pointer only, and the present flag tells a
 * missing DACL from a null one, which GrantsEveryone judges in opposite ways.
 */
#include "platform/security/SecurityDescriptor.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"

#include <vector>

namespace {

// A self-relative descriptor holds offsets where this struct has pointers, so it is refused before
// a list field is touched.
SECURITY_DESCRIPTOR* Absolute(PSECURITY_DESCRIPTOR descriptor)
{
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    if (sd == nullptr || (sd->Control & SE_SELF_RELATIVE) != 0) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return nullptr;
    }
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        // Revision 0 is what zeroed memory shows, so it counts as not initialised rather than as
        // an unknown revision.
        SetLastError(sd->Revision == 0 ? ERROR_INVALID_SECURITY_DESCR : ERROR_UNKNOWN_REVISION);
        return nullptr;
    }
    return sd;
}

}  // namespace

extern "C" BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                             DWORD dwRevision)
{
    if (pSecurityDescriptor == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    *static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor) =
        SECURITY_DESCRIPTOR{SECURITY_DESCRIPTOR_REVISION, 0, 0, nullptr, nullptr, nullptr, nullptr};
    return TRUE;
}

extern "C" BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                          BOOL bDaclPresent, PACL pDacl, BOOL bDaclDefaulted)
{
    SECURITY_DESCRIPTOR* sd = Absolute(pSecurityDescriptor);
    if (sd == nullptr) {
        return FALSE;
    }
    // Both bits go first so that nothing stays from an earlier call: flags 0x000C (present,
    // defaulted) followed by a call with present only give 0x0004.
    sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (bDaclPresent) {
        sd->Control |= SE_DACL_PRESENT;
        if (bDaclDefaulted) {
            sd->Control |= SE_DACL_DEFAULTED;
        }
        sd->Dacl = pDacl;
    } else {
        sd->Dacl = nullptr;
    }
    return TRUE;
}

extern "C" BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    if (sd == nullptr || sd->Revision != SECURITY_DESCRIPTOR_REVISION ||
        (sd->Control & SE_SELF_RELATIVE) != 0) {
        return FALSE;
    }
    std::vector<veyra::platform::security::AceView> aces;
    // The list is parsed whenever the pointer is set, whatever the present flag says; a null DACL
    // passes.
    if (sd->Dacl != nullptr && !veyra::platform::security::ReadAces(sd->Dacl, aces)) {
        return FALSE;
    }
    return TRUE;
}

namespace veyra::platform::security {

bool GrantsEveryone(PSECURITY_DESCRIPTOR descriptor)
{
    if (!IsValidSecurityDescriptor(descriptor)) {
        return false;
    }
    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
    if ((sd->Control & SE_DACL_PRESENT) == 0) {
        return false;
    }
    if (sd->Dacl == nullptr) {
        return true;
    }
    std::vector<AceView> aces;
    ReadAces(sd->Dacl, aces);
    SID everyone{SID_REVISION, 1, SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}};
    // The order of the entries decides: a denying Everyone entry ahead of an allowing one gives
    // false, the reverse gives true. Entries for other SIDs are passed over, as is an allowing one
    // with an empty mask.
    for (const AceView& ace : aces) {
        if (!EqualSid(ace.sid, &everyone)) {
            continue;
        }
        if (ace.type == ACCESS_DENIED_ACE_TYPE) {
            return false;
        }
        if (ace.type == ACCESS_ALLOWED_ACE_TYPE && ace.mask != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace veyra::platform::security
