/*
 * Checks when GrantsEveryone finds that a security descriptor lets everyone in, and how
 * descriptors are set up. The fixture prepares two SIDs and an initialised descriptor without a
 * DACL; a test then attaches a DACL built from entries, or a null one, and asks for the verdict.
 * The descriptor refers to the ACL by pointer, so the ACL stays alive until the fixture is torn
 * down.
 */
#include "platform/security/SecurityDescriptor.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/LocalMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using veyra::platform::security::GrantsEveryone;

// The fields left at zero mean no inheritance, no multiple trustee and an unknown trustee type.
EXPLICIT_ACCESS_W Entry(PSID sid, ACCESS_MODE mode)
{
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = mode;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    return entry;
}

// Owns both SIDs and the ACL; the descriptor only points at the ACL. Everything starts out null,
// so a test that builds no ACL can be torn down the same way.
class Descriptor : public ::testing::Test {
protected:
    void SetUp() override
    {
        AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, 0, 0, 0,
                                 0, 0, 0, &everyone_);
        DeriveAppContainerSidFromAppContainerName(u"Tavrel.VeyraControl_n1e5az4kkwpja",
                                                  &container_);
        ASSERT_TRUE(InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION));
    }
    void TearDown() override
    {
        LocalFree(acl_);
        FreeSid(everyone_);
        FreeSid(container_);
    }

    // The descriptor with a DACL built from the entries.
    void Dacl(std::vector<EXPLICIT_ACCESS_W> entries)
    {
        // A failed assertion here leaves only this helper, and the calling test goes on. The
        // result overwrites acl_, so call this once per test or the earlier ACL is leaked.
        ASSERT_EQ(
            SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &acl_),
            ERROR_SUCCESS);
        ASSERT_TRUE(SetSecurityDescriptorDacl(&sd_, TRUE, acl_, FALSE));
    }

    PSID everyone_ = nullptr;
    PSID container_ = nullptr;
    PACL acl_ = nullptr;
    SECURITY_DESCRIPTOR sd_{};
};

TEST_F(Descriptor, AnEveryoneEntryLetsEveryoneIn)
{
    Dacl({Entry(everyone_, SET_ACCESS), Entry(container_, SET_ACCESS)});
    EXPECT_TRUE(GrantsEveryone(&sd_));
    EXPECT_TRUE(sd_.Control & SE_DACL_PRESENT);
    // The same pointer, not a copy, which is why the ACL must outlive the use of the descriptor.
    EXPECT_EQ(sd_.Dacl, acl_);
}

TEST_F(Descriptor, WithoutAnEveryoneEntryOnlyTheOwnerGetsIn)
{
    Dacl({Entry(container_, SET_ACCESS)});
    EXPECT_FALSE(GrantsEveryone(&sd_));
}

TEST_F(Descriptor, ADenyingEveryoneEntryWins)
{
    // The other entry still allows access, but to the container alone, so it does not change the
    // answer for everyone.
    Dacl({Entry(everyone_, DENY_ACCESS), Entry(container_, SET_ACCESS)});
    EXPECT_FALSE(GrantsEveryone(&sd_));
}

TEST_F(Descriptor, APresentNullDaclLetsEveryoneInAndAnAbsentOneDoesNot)
{
    // SetUp leaves the descriptor with no DACL. That differs from a DACL that is present but null,
    // which restricts nobody; the present flag alone separates the two, as the pointer is null in
    // both. A null descriptor grants nothing.
    EXPECT_FALSE(GrantsEveryone(&sd_));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd_, TRUE, nullptr, FALSE));
    EXPECT_TRUE(GrantsEveryone(&sd_));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd_, FALSE, nullptr, FALSE));
    EXPECT_FALSE(GrantsEveryone(&sd_));
    EXPECT_FALSE(GrantsEveryone(nullptr));
}

TEST(SecurityDescriptor, OnlyRevisionOneIsKnown)
{
    SECURITY_DESCRIPTOR sd{};
    SetLastError(0);
    // The refused call must not turn the zeroed structure into a usable descriptor, which the
    // checks below rely on.
    EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
    // An uninitialised descriptor takes no DACL.
    EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
    EXPECT_FALSE(IsValidSecurityDescriptor(&sd));
}

}  // namespace
