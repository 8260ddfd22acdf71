#pragma once
// Security identifiers: the platform's binary SID (revision, authority,
// sub-authorities), the well-known authorities, and app-container SIDs
// derived from a container's name.

#include "platform/com/WinTypes.h"

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

// A SID is variable in length: SubAuthorityCount sub-authorities follow the
// authority. PSID points at one.
struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];
};
using PSID = void*;

constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NULL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 0}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_LOCAL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 2}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_CREATOR_SID_AUTHORITY = {{0, 0, 0, 0, 0, 3}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_APP_PACKAGE_AUTHORITY = {{0, 0, 0, 0, 0, 15}};

constexpr DWORD SECURITY_NULL_RID = 0;
constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_APP_PACKAGE_BASE_RID = 2;
constexpr DWORD SECURITY_APP_PACKAGE_RID_COUNT = 8;

constexpr DWORD ERROR_INVALID_SID = 1337;

extern "C" {
// A SID of 1 to 8 sub-authorities (the first nSubAuthorityCount of the eight
// given), to be released with FreeSid. FALSE with ERROR_INVALID_PARAMETER for
// a count outside 1 to 8 or a null argument, ERROR_NOT_ENOUGH_MEMORY when it
// cannot be allocated.
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* pIdentifierAuthority,
                              BYTE nSubAuthorityCount, DWORD nSubAuthority0, DWORD nSubAuthority1,
                              DWORD nSubAuthority2, DWORD nSubAuthority3, DWORD nSubAuthority4,
                              DWORD nSubAuthority5, DWORD nSubAuthority6, DWORD nSubAuthority7,
                              PSID* pSid);
// Releases a SID from AllocateAndInitializeSid or
// DeriveAppContainerSidFromAppContainerName; returns null.
void* FreeSid(PSID pSid);

BOOL IsValidSid(PSID pSid);
// The SID's size in bytes; 0 for an invalid SID.
DWORD GetLengthSid(PSID pSid);
// TRUE when both are valid and equal byte for byte.
BOOL EqualSid(PSID pSid1, PSID pSid2);

// "S-1-<authority>-<sub-authority>...", the authority in decimal, or as 0x and
// twelve hexadecimal digits when it does not fit 32 bits; released with LocalFree.
BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);

// The app container's SID, S-1-15-2 and seven sub-authorities taken from the
// SHA-256 digest of the name in lower case (UTF-16, little-endian), so that
// the same name always gives the same SID; released with FreeSid. E_INVALIDARG
// for a null or empty name, a name longer than 64 characters or a null result
// pointer, E_OUTOFMEMORY when the SID cannot be allocated.
HRESULT DeriveAppContainerSidFromAppContainerName(LPCWSTR pszAppContainerName,
                                                  PSID* ppsidAppContainerSid);
}
