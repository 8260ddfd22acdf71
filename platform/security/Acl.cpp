/*
 * Builds a binary access control list by unpacking the old one, editing it in memory and packing
 * the result into a new block. SetEntriesInAclW has ReadAces check and walk the old ACL, copies
 * its ACEs into a denied and an allowed list, and lets ApplyEntry change those lists entry by
 * entry. It then writes the denied list followed by the allowed one into LocalAlloc memory. The
 * old ACL is never modified, and *NewAcl is set only once the new one is complete.
 */
#include "platform/security/Acl.h"

#include "platform/com/HResult.h"
#include "platform/security/LocalMemory.h"

#include <cstring>
#include <new>
#include <vector>

namespace veyra::platform::security {
namespace {

// Header and mask, 4 + 4 = 8 bytes. SidStart overlaps the first bytes of the SID, so sizeof the
// struct would count 4 bytes too many.
constexpr std::size_t kAceFixedSize = offsetof(ACCESS_ALLOWED_ACE, SidStart);
// AclSize is 16 bits.
constexpr std::size_t kMaxAclSize = 0xFFFC;

// An ACE detached from its ACL: sid owns a copy of the SID's bytes, so entries can be dropped or
// added without regard to packing.
struct Ace {
    BYTE type;
    ACCESS_MASK mask;
    std::vector<BYTE> sid;
};

bool SameSid(const Ace& ace, PSID sid)
{
    // The lengths must match first, or memcmp could read past the end of the shorter SID.
    return ace.sid.size() == GetLengthSid(sid) &&
           std::memcmp(ace.sid.data(), sid, ace.sid.size()) == 0;
}

std::vector<BYTE> SidBytes(PSID sid)
{
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

// Applies one entry to the two lists. The trustee is checked before either list changes, because
// GetLengthSid and the copy rely on a valid SID. After an error the caller drops both lists, so
// entries applied earlier have no effect either.
DWORD ApplyEntry(const EXPLICIT_ACCESS_W& entry, std::vector<Ace>& denied,
                 std::vector<Ace>& allowed)
{
    const TRUSTEE_W& trustee = entry.Trustee;
    if (trustee.pMultipleTrustee != nullptr ||
        trustee.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE ||
        trustee.TrusteeForm != TRUSTEE_IS_SID) {
        return ERROR_INVALID_PARAMETER;
    }
    PSID sid = trustee.ptstrName;
    if (!IsValidSid(sid)) {
        return ERROR_INVALID_SID;
    }
    const auto dropTrustee = [sid](std::vector<Ace>& aces) {
        std::erase_if(aces, [sid](const Ace& ace) { return SameSid(ace, sid); });
    };
    switch (entry.grfAccessMode) {
        case SET_ACCESS:
            // An earlier denial goes too: with deny 1 and allow 2 in the lists, SET_ACCESS with
            // mask 4 leaves a single allow 4.
            dropTrustee(denied);
            dropTrustee(allowed);
            allowed.push_back({ACCESS_ALLOWED_ACE_TYPE, entry.grfAccessPermissions, SidBytes(sid)});
            return ERROR_SUCCESS;
        case GRANT_ACCESS:
            // Masks are not merged; a second grant to the same trustee adds a second ACE.
            allowed.push_back({ACCESS_ALLOWED_ACE_TYPE, entry.grfAccessPermissions, SidBytes(sid)});
            return ERROR_SUCCESS;
        case DENY_ACCESS:
            denied.push_back({ACCESS_DENIED_ACE_TYPE, entry.grfAccessPermissions, SidBytes(sid)});
            return ERROR_SUCCESS;
        case REVOKE_ACCESS:
            // Revoking a trustee that has no ACEs succeeds and changes nothing.
            dropTrustee(denied);
            dropTrustee(allowed);
            return ERROR_SUCCESS;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

bool ReadAces(const ACL* acl, std::vector<AceView>& aces)
{
    aces.clear();
    if (acl == nullptr || acl->AclRevision != ACL_REVISION || acl->AclSize < sizeof(ACL)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(acl);
    std::size_t offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        // offset never exceeds AclSize: it starts at sizeof(ACL), which was checked above, and
        // grows by sizes that fit the remainder. Without that the unsigned subtraction would wrap
        // to a huge value.
        if (acl->AclSize - offset < sizeof(ACE_HEADER)) {
            return false;
        }
        ACE_HEADER header;
        // Copied out rather than read in place, since no check here makes ACE sizes multiples of
        // four and a later header may be unaligned.
        std::memcpy(&header, bytes + offset, sizeof header);
        // The minimum covers the fixed part of a SID, which GetLengthSid needs for finding the
        // length; only then can the whole SID be checked against AceSize.
        if (header.AceSize < kAceFixedSize + offsetof(SID, SubAuthority) ||
            header.AceSize > acl->AclSize - offset) {
            return false;
        }
        auto* sid = const_cast<BYTE*>(bytes + offset + kAceFixedSize);
        const DWORD sidLength = GetLengthSid(sid);
        if (sidLength == 0 || kAceFixedSize + sidLength > header.AceSize) {
            return false;
        }
        ACCESS_MASK mask;
        std::memcpy(&mask, bytes + offset + sizeof(ACE_HEADER), sizeof mask);
        aces.push_back({header.AceType, mask, sid});
        offset += header.AceSize;
    }
    return true;
}

}  // namespace veyra::platform::security

extern "C" DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries,
                                  EXPLICIT_ACCESS_W* pListOfExplicitEntries, PACL OldAcl,
                                  PACL* NewAcl)
{
    using namespace veyra::platform::security;
    if (NewAcl == nullptr || (cCountOfExplicitEntries != 0 && pListOfExplicitEntries == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        // Denying ACEs stay ahead of allowing ones, the platform's canonical order.
        std::vector<Ace> denied;
        std::vector<Ace> allowed;
        if (OldAcl != nullptr) {
            std::vector<AceView> old;
            if (!ReadAces(OldAcl, old)) {
                return ERROR_INVALID_ACL;
            }
            for (const AceView& ace : old) {
                // Whatever is not a denying ACE joins the allowed list but keeps its own type.
                // Order within each list is preserved.
                auto& list = ace.type == ACCESS_DENIED_ACE_TYPE ? denied : allowed;
                list.push_back({ace.type, ace.mask, SidBytes(ace.sid)});
            }
        }
        for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
            if (const DWORD error = ApplyEntry(pListOfExplicitEntries[i], denied, allowed);
                error != ERROR_SUCCESS) {
                return error;
            }
        }
        std::size_t size = sizeof(ACL);
        for (const auto* list : {&denied, &allowed}) {
            for (const Ace& ace : *list) {
                size += kAceFixedSize + ace.sid.size();
            }
        }
        // Checked before the casts to WORD below, which would cut a larger size short. ACEs with
        // SIDs of 12 and 16 bytes give 8 + 20 + 24 = 52.
        if (size > kMaxAclSize) {
            return ERROR_INVALID_PARAMETER;
        }
        // Nothing after this allocation throws, so the block cannot leak through the catch below.
        auto* acl = static_cast<BYTE*>(LocalAlloc(LPTR, size));
        if (acl == nullptr) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const ACL header{ACL_REVISION, 0, static_cast<WORD>(size),
                         static_cast<WORD>(denied.size() + allowed.size()), 0};
        std::memcpy(acl, &header, sizeof header);
        std::size_t offset = sizeof(ACL);
        for (const auto* list : {&denied, &allowed}) {
            for (const Ace& ace : *list) {
                const ACE_HEADER aceHeader{ace.type, 0,
                                           static_cast<WORD>(kAceFixedSize + ace.sid.size())};
                std::memcpy(acl + offset, &aceHeader, sizeof aceHeader);
                std::memcpy(acl + offset + sizeof aceHeader, &ace.mask, sizeof ace.mask);
                std::memcpy(acl + offset + kAceFixedSize, ace.sid.data(), ace.sid.size());
                offset += aceHeader.AceSize;
            }
        }
        *NewAcl = reinterpret_cast<PACL>(acl);
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
