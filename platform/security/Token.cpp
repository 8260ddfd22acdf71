/*
 * Opens tokens on processes and answers whether a token's user is the superuser. OpenProcessToken
 * resolves the process handle, checks the thread's identity against the process's user and stores
 * a copy of the credentials in a new TokenObject. Later queries find that object through
 * UseTokenHandle and read the stored copy, so they repeat only the access check on the handle, not
 * the identity check.
 */
#include "platform/security/Token.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/ClientIdentity.h"

#include <cstring>

namespace veyra::platform {

// The cast also turns a handle to another kind of object into null.
std::shared_ptr<TokenObject> UseTokenHandle(HANDLE token, DWORD access, DWORD& error)
{
    const HandleEntry entry = FindObjectHandle(token);
    auto object = std::dynamic_pointer_cast<TokenObject>(entry.object);
    if (object == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Every requested bit must be present, whereas UseProcessHandle is content with one of
    // several.
    if ((entry.access & access) != access) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return object;
}

}  // namespace veyra::platform

extern "C" BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle)
{
    using namespace veyra::platform;
    if (TokenHandle == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *TokenHandle = nullptr;
    DWORD error = ERROR_SUCCESS;
    auto process = UseProcessHandle(
        ProcessHandle, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, error);
    if (process == nullptr) {
        SetLastError(error);
        return FALSE;
    }
    const ProcessCredentials credentials = process->Credentials();
    // Only user ids are compared; the group is carried into the token but plays no part here.
    const uid_t actor = ThreadIdentity().uid;
    if (actor != 0 && actor != credentials.uid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *TokenHandle = AddObjectHandle(std::make_shared<TokenObject>(std::move(process), credentials),
                                   DesiredAccess);
    return TRUE;
}

extern "C" BOOL GetTokenInformation(HANDLE TokenHandle,
                                    TOKEN_INFORMATION_CLASS TokenInformationClass,
                                    LPVOID TokenInformation, DWORD TokenInformationLength,
                                    DWORD* ReturnLength)
{
    using namespace veyra::platform;
    DWORD error = ERROR_SUCCESS;
    const auto token = UseTokenHandle(TokenHandle, TOKEN_QUERY, error);
    if (token == nullptr) {
        SetLastError(error);
        return FALSE;
    }
    if (TokenInformationClass != TokenElevation) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Set before the buffer is checked, so a caller can pass a null buffer to learn the size.
    if (ReturnLength != nullptr) {
        *ReturnLength = sizeof(TOKEN_ELEVATION);
    }
    if (TokenInformation == nullptr || TokenInformationLength < sizeof(TOKEN_ELEVATION)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const TOKEN_ELEVATION elevation{token->Credentials().uid == 0 ? 1u : 0u};
    // Copied as bytes, so the caller's buffer needs no particular alignment.
    std::memcpy(TokenInformation, &elevation, sizeof elevation);
    return TRUE;
}
