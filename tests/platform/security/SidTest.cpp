/*
 * Creates SIDs from sub-authorities or from container names and checks them mostly by their text
 * form, which shows the authority and each sub-authority at once. Every SID made here is released
 * with FreeSid, while the text from the conversion is released with LocalFree. Failing calls must
 * leave the result pointer null.
 */
#include "platform/security/LocalMemory.h"
#include "platform/security/Sid.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the text before freeing the buffer the conversion allocated. A failed conversion gives a
// marker that matches no SID text, so the comparison in the test fails visibly.
std::u16string Text(PSID sid)
{
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) {
        return u"(none)";
    }
    std::u16string copy(text);
    LocalFree(text);
    return copy;
}

// The caller owns the SID and must release it with FreeSid.
PSID Everyone()
{
    PSID sid = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, 0,
                                         0, 0, 0, 0, 0, &sid));
    return sid;
}

TEST(Sid, EveryoneIsTheWorldAuthorityWithOneZeroRid)
{
    PSID sid = Everyone();
    EXPECT_EQ(Text(sid), u"S-1-1-0");
    // Eight bytes for revision, count and authority, plus four for the single sub-authority.
    EXPECT_EQ(GetLengthSid(sid), 12u);
    EXPECT_TRUE(IsValidSid(sid));
    // A null return means success.
    EXPECT_EQ(FreeSid(sid), nullptr);
}

TEST(Sid, AllocationTakesTheFirstCountSubAuthorities)
{
    PSID sid = nullptr;
    // A count of 2 uses 32 and 544; the sevens would show up in the text if more were taken.
    ASSERT_TRUE(
        AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, 32, 544, 7, 7, 7, 7, 7, 7, &sid));
    EXPECT_EQ(Text(sid), u"S-1-5-32-544");
    FreeSid(sid);
}

TEST(Sid, AllocationRefusesCountsOutsideOneToEight)
{
    for (const BYTE count : {BYTE(0), BYTE(9)}) {
        PSID sid = nullptr;
        SetLastError(0);
        EXPECT_FALSE(AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, count, 0, 0, 0, 0, 0,
                                              0, 0, 0, &sid));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(sid, nullptr);
    }
}

TEST(Sid, LargeAuthoritiesPrintInHexadecimal)
{
    // The six bytes are read with the highest first. This value does not fit in 32 bits, so it
    // prints as 0x and twelve digits, whereas small authorities such as 1 and 5 print in decimal.
    const SID_IDENTIFIER_AUTHORITY wide = {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}};
    PSID sid = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&wide, 1, 9, 0, 0, 0, 0, 0, 0, 0, &sid));
    EXPECT_EQ(Text(sid), u"S-1-0x010203040506-9");
    FreeSid(sid);
}

TEST(Sid, EqualComparesWholeSids)
{
    PSID a = Everyone();
    PSID b = Everyone();
    PSID other = nullptr;
    // This is S-1-1-0-0, which begins like S-1-1-0 and differs in its count and length. Comparing
    // only the shared part would wrongly call them equal.
    ASSERT_TRUE(
        AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, 2, 0, 0, 0, 0, 0, 0, 0, 0, &other));
    EXPECT_TRUE(EqualSid(a, b));
    EXPECT_FALSE(EqualSid(a, other));
    FreeSid(a);
    FreeSid(b);
    FreeSid(other);
}

// The platform's value for this well-known package family name.
TEST(AppContainerSid, IsTheSha256OfTheLowerCaseName)
{
    // Both spellings must give one SID, since the name is lowered before it is hashed.
    for (const char16_t* name :
         {u"Microsoft.MicrosoftEdge_8wekyb3d8bbwe", u"MICROSOFT.MicrosoftEdge_8WEKYB3D8BBWE"}) {
        PSID sid = nullptr;
        ASSERT_EQ(DeriveAppContainerSidFromAppContainerName(name, &sid), S_OK);
        EXPECT_EQ(Text(sid),
                  u"S-1-15-2-3624051433-2125758914-1423191267-1740899205-1073925389-3782572162-"
                  u"737981194");
        FreeSid(sid);
    }
}

TEST(AppContainerSid, RefusesNamesThatCannotBeContainers)
{
    const std::u16string tooLong(65, u'a');
    // The cast gives the list a single element type, which a bare nullptr would prevent.
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", tooLong.c_str()}) {
        PSID sid = nullptr;
        EXPECT_EQ(DeriveAppContainerSidFromAppContainerName(name, &sid), E_INVALIDARG);
        EXPECT_EQ(sid, nullptr);
    }
    // 64 characters is the longest name accepted, one less than the name refused above.
    const std::u16string longest(64, u'a');
    PSID sid = nullptr;
    EXPECT_EQ(DeriveAppContainerSidFromAppContainerName(longest.c_str(), &sid), S_OK);
    FreeSid(sid);
}

}  // namespace
