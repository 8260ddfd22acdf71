/*
 * Creates, checks, compares and prints binary SIDs, and derives app-container SIDs from names.
 * Both creating functions go through NewSid, whose calloc block is what FreeSid releases, while
 * the printed string comes from LocalAlloc and needs LocalFree. The functions that read a SID
 * depend on IsValidSid first, since the sub-authority count it bounds determines how many bytes
 * are read afterwards.
 */
#include "platform/security/Sid.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/LocalMemory.h"
#include "platform/security/Sha256.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Taken from the offset and not from sizeof(SID), which already includes one sub-authority.
constexpr std::size_t kSidHeaderSize = offsetof(SID, SubAuthority);
// The platform's limit on app-container names.
constexpr std::size_t kMaxAppContainerName = 64;
constexpr BYTE kAppContainerHashRids = 7;

// With the 8-byte header, one sub-authority gives 12 bytes and eight give 40.
std::size_t SidSize(BYTE subAuthorityCount)
{
    return kSidHeaderSize + sizeof(DWORD) * subAuthorityCount;
}

// The caller owns the result and must pass at least count values. Null means that the allocation
// failed; setting an error is left to the caller.
PSID NewSid(const SID_IDENTIFIER_AUTHORITY& authority, BYTE count, const DWORD* subAuthorities)
{
    auto* sid = static_cast<SID*>(std::calloc(1, SidSize(count)));
    if (sid == nullptr) {
        return nullptr;
    }
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = count;
    sid->IdentifierAuthority = authority;
    std::memcpy(sid->SubAuthority, subAuthorities, sizeof(DWORD) * count);
    return sid;
}

// Widens char by char without decoding, which is enough for the ASCII digits, letters and dashes
// of a printed SID.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* pIdentifierAuthority,
                                         BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                         DWORD nSubAuthority1, DWORD nSubAuthority2,
                                         DWORD nSubAuthority3, DWORD nSubAuthority4,
                                         DWORD nSubAuthority5, DWORD nSubAuthority6,
                                         DWORD nSubAuthority7, PSID* pSid)
{
    // Eight is the number of sub-authority parameters here, not the limit of a SID, which may hold
    // 15.
    if (pIdentifierAuthority == nullptr || pSid == nullptr || nSubAuthorityCount == 0 ||
        nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subAuthorities[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2,
                                     nSubAuthority3, nSubAuthority4, nSubAuthority5,
                                     nSubAuthority6, nSubAuthority7};
    *pSid = NewSid(*pIdentifierAuthority, nSubAuthorityCount, subAuthorities);
    // On this path *pSid has already been overwritten with null.
    if (*pSid == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

extern "C" void* FreeSid(PSID pSid)
{
    std::free(pSid);
    return nullptr;
}

// Looks only at the revision and the count, so the caller must make sure the memory really holds
// as many sub-authorities as the count states. A count of 0 passes, and no last error is set.
extern "C" BOOL IsValidSid(PSID pSid)
{
    const auto* sid = static_cast<const SID*>(pSid);
    return sid != nullptr && sid->Revision == SID_REVISION &&
                   sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES
               ? TRUE
               : FALSE;
}

extern "C" DWORD GetLengthSid(PSID pSid)
{
    if (!IsValidSid(pSid)) {
        return 0;
    }
    return static_cast<DWORD>(SidSize(static_cast<const SID*>(pSid)->SubAuthorityCount));
}

extern "C" BOOL EqualSid(PSID pSid1, PSID pSid2)
{
    if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // Lengths are compared first, so memcmp cannot run past the shorter SID. Two valid but
    // different SIDs give FALSE without setting the last error, unlike an invalid one.
    const DWORD length = GetLengthSid(pSid1);
    return length == GetLengthSid(pSid2) && std::memcmp(pSid1, pSid2, length) == 0 ? TRUE : FALSE;
}

extern "C" BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid)
{
    if (StringSid == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsValidSid(Sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    const auto* sid = static_cast<const SID*>(Sid);
    std::uint64_t authority = 0;
    // The six bytes are stored with the highest first: {0, 0, 0, 0, 0, 15} becomes 15.
    for (const BYTE byte : sid->IdentifierAuthority.Value) {
        authority = (authority << 8) | byte;
    }
    std::string text = "S-" + std::to_string(sid->Revision) + "-";
    // An authority of 2^32, bytes {0, 1, 0, 0, 0, 0}, is the first to need the other form and
    // prints as 0x000100000000.
    if (authority >> 32 == 0) {
        text += std::to_string(authority);
    } else {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%012llX", static_cast<unsigned long long>(authority));
        text += hex;
    }
    for (BYTE i = 0; i < sid->SubAuthorityCount; ++i) {
        text += "-" + std::to_string(sid->SubAuthority[i]);
    }
    const std::u16string wide = Widen(text);
    // The extra unit is for the terminator, which the copy below takes from c_str(). *StringSid is
    // written only on success.
    auto* result = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (wide.size() + 1) * sizeof(WCHAR)));
    if (result == nullptr) {
        return FALSE;
    }
    std::memcpy(result, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *StringSid = result;
    return TRUE;
}

extern "C" HRESULT DeriveAppContainerSidFromAppContainerName(LPCWSTR pszAppContainerName,
                                                             PSID* ppsidAppContainerSid)
{
    if (pszAppContainerName == nullptr || ppsidAppContainerSid == nullptr) {
        return E_INVALIDARG;
    }
    std::size_t length = 0;
    // Counting stops at 65 at the latest, which is enough to know that the name is too long.
    while (pszAppContainerName[length] != u'\0' && length <= kMaxAppContainerName) {
        ++length;
    }
    if (length == 0 || length > kMaxAppContainerName) {
        return E_INVALIDARG;
    }
    // Container names are package family names, which are ASCII.
    std::vector<std::uint8_t> lowered;
    lowered.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        char16_t unit = pszAppContainerName[i];
        // Only A to Z are folded, independent of any locale, so the hash input stays the same on
        // every system.
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
        // Low byte first, whatever the host's byte order: "Ab" is hashed as 61 00 62 00.
        lowered.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        lowered.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    const veyra::platform::security::Sha256Digest digest =
        veyra::platform::security::Sha256(lowered);
    // The fixed base sub-authority comes first, followed by seven from the hash, eight in total.
    DWORD rids[1 + kAppContainerHashRids] = {SECURITY_APP_PACKAGE_BASE_RID};
    for (BYTE i = 0; i < kAppContainerHashRids; ++i) {
        // Reads four digest bytes as a little-endian number, so 01 02 03 04 gives 0x04030201.
        // Seven rounds use the first 28 of the 32 bytes. Changing the order or the count would
        // give existing names different SIDs.
        rids[1 + i] = DWORD(digest[4 * i]) | (DWORD(digest[4 * i + 1]) << 8) |
                      (DWORD(digest[4 * i + 2]) << 16) | (DWORD(digest[4 * i + 3]) << 24);
    }
    *ppsidAppContainerSid = NewSid(SECURITY_APP_PACKAGE_AUTHORITY, 1 + kAppContainerHashRids, rids);
    return *ppsidAppContainerSid == nullptr ? E_OUTOFMEMORY : S_OK;
}
