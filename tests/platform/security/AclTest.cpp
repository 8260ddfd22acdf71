/*
 * Builds ACLs with SetEntriesInAclW and reads them back through ReadAces to check order, type,
 * mask, SID and size. Each test makes its SIDs first, wraps them in access entries, and passes
 * these to the call, with an older ACL where merging is tested. Entries only point at their SIDs,
 * so the SIDs must live until the call returns. An ACL that comes back belongs to the test, which
 * releases it with LocalFree after the last look at its entries.
 */
#include "platform/security/Acl.h"

#include "platform/com/HResult.h"
#include "platform/security/LocalMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using veyra::platform::security::AceView;
using veyra::platform::security::ReadAces;

// Frees its SID at the end of the scope. It has no copy handling, so a copy would free the same
// SID twice; keep it as a local and pass on only the pointer.
struct OwnedSid {
    explicit OwnedSid(DWORD rid)
    {
        // The count of 1 makes rid the only sub-authority; the zeros after it are ignored.
        AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 1, rid, 0, 0, 0, 0, 0, 0, 0, &sid);
    }
    ~OwnedSid() { FreeSid(sid); }
    PSID sid = nullptr;
};

EXPLICIT_ACCESS_W Entry(PSID sid, ACCESS_MODE mode, ACCESS_MASK access = GENERIC_ALL)
{
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = access;
    entry.grfAccessMode = mode;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    // With TRUSTEE_IS_SID the name field carries a SID pointer, not text, hence the cast.
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    return entry;
}

std::vector<AceView> Aces(PACL acl)
{
    std::vector<AceView> aces;
    // A failed read is recorded without stopping the test, because ASSERT macros cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(ReadAces(acl, aces));
    return aces;
}

TEST(SetEntriesInAcl, BuildsOneAllowingAcePerEntryInOrder)
{
    OwnedSid first(11), second(12);
    EXPLICIT_ACCESS_W entries[] = {Entry(first.sid, SET_ACCESS), Entry(second.sid, SET_ACCESS)};
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(2, entries, nullptr, &acl), ERROR_SUCCESS);
    const std::vector<AceView> aces = Aces(acl);
    ASSERT_EQ(aces.size(), 2u);
    EXPECT_EQ(aces[0].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(aces[0].mask, GENERIC_ALL);
    EXPECT_TRUE(EqualSid(aces[0].sid, first.sid));
    EXPECT_TRUE(EqualSid(aces[1].sid, second.sid));
    EXPECT_EQ(acl->AclRevision, ACL_REVISION);
    // Each entry takes 8 bytes for its header and mask, then the SID. A SID with one sub-authority
    // has 12 bytes, so the sum is 8 + 2 * (8 + 12) = 48, with no spare room at the end.
    EXPECT_EQ(acl->AclSize, sizeof(ACL) + 2 * (8 + GetLengthSid(first.sid)));
    LocalFree(acl);
}

TEST(SetEntriesInAcl, AppliesTheModesToTheOldAcl)
{
    OwnedSid kept(11), replaced(12), revoked(13), denied(14);
    EXPLICIT_ACCESS_W before[] = {Entry(kept.sid, SET_ACCESS),
                                  Entry(replaced.sid, SET_ACCESS, GENERIC_READ),
                                  Entry(revoked.sid, GRANT_ACCESS)};
    PACL old = nullptr;
    ASSERT_EQ(SetEntriesInAclW(3, before, nullptr, &old), ERROR_SUCCESS);
    // SET_ACCESS must replace the old mask, REVOKE_ACCESS must drop the old entry without leaving
    // a new one, and DENY_ACCESS must add one.
    EXPLICIT_ACCESS_W after[] = {Entry(replaced.sid, SET_ACCESS, GENERIC_WRITE),
                                 Entry(revoked.sid, REVOKE_ACCESS),
                                 Entry(denied.sid, DENY_ACCESS, GENERIC_READ)};
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(3, after, old, &acl), ERROR_SUCCESS);
    const std::vector<AceView> aces = Aces(acl);
    // Three old entries, less the revoked one, plus the denying one.
    ASSERT_EQ(aces.size(), 3u);
    // Denying entries come first.
    EXPECT_EQ(aces[0].type, ACCESS_DENIED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(aces[0].sid, denied.sid));
    EXPECT_TRUE(EqualSid(aces[1].sid, kept.sid));
    EXPECT_TRUE(EqualSid(aces[2].sid, replaced.sid));
    // Only the new mask is left; GENERIC_READ from the old entry is not merged in.
    EXPECT_EQ(aces[2].mask, GENERIC_WRITE);
    LocalFree(old);
    LocalFree(acl);
}

TEST(SetEntriesInAcl, NoEntriesGiveAnEmptyAcl)
{
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(0, nullptr, nullptr, &acl), ERROR_SUCCESS);
    EXPECT_TRUE(Aces(acl).empty());
    LocalFree(acl);
}

TEST(SetEntriesInAcl, RefusesTrusteesItCannotUse)
{
    OwnedSid sid(11);
    EXPLICIT_ACCESS_W byName = Entry(sid.sid, SET_ACCESS);
    // The name field still holds a SID pointer, so the call has to refuse the form before reading
    // the field as text.
    byName.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    EXPLICIT_ACCESS_W noSid = Entry(nullptr, SET_ACCESS);
    EXPLICIT_ACCESS_W audit = Entry(sid.sid, SET_AUDIT_SUCCESS);
    const struct {
        EXPLICIT_ACCESS_W entry;
        DWORD error;
    } cases[] = {{byName, ERROR_INVALID_PARAMETER},
                 {noSid, ERROR_INVALID_SID},
                 {audit, ERROR_INVALID_PARAMETER}};
    // Taking each case by value gives a non-const entry whose address can be passed on.
    for (auto c : cases) {
        PACL acl = nullptr;
        EXPECT_EQ(SetEntriesInAclW(1, &c.entry, nullptr, &acl), c.error);
        EXPECT_EQ(acl, nullptr);
    }
    // Having no entries is valid, as the test above shows, so the null result pointer is what
    // causes this error.
    EXPECT_EQ(SetEntriesInAclW(0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
