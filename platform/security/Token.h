#pragma once
// Access tokens of processes: the security context a process runs with, as the
// kernel showed it when the token was opened.

#include "platform/com/WinTypes.h"
#include "platform/security/Handles.h"
#include "platform/security/Process.h"

#include <memory>

constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;

enum TOKEN_INFORMATION_CLASS {
    TokenElevation = 20,
};

struct TOKEN_ELEVATION {
    DWORD TokenIsElevated;
};

constexpr DWORD ERROR_NOT_SUPPORTED = 50;

extern "C" {
// The token of a process whose handle has query access. Opening another
// user's token is checked against the thread's identity, the impersonated
// client's while the thread impersonates one (platform/security/ClientIdentity.h):
// allowed for the superuser and for the token's own user, ERROR_ACCESS_DENIED
// otherwise. ERROR_INVALID_PARAMETER when TokenHandle is null.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle);

// TokenElevation only: TokenIsElevated is 1 for a process that runs as the
// superuser (effective user 0), 0 for any other. A buffer shorter than
// TOKEN_ELEVATION gets ERROR_INSUFFICIENT_BUFFER with *ReturnLength set; other
// classes ERROR_NOT_SUPPORTED; a handle without TOKEN_QUERY ERROR_ACCESS_DENIED.
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength,
                         DWORD* ReturnLength);
}

namespace veyra::platform {

class TokenObject : public KernelObject {
public:
    TokenObject(std::shared_ptr<ProcessObject> process, ProcessCredentials credentials)
        : process_(std::move(process)), credentials_(credentials)
    {
    }
    const std::shared_ptr<ProcessObject>& Process() const { return process_; }
    const ProcessCredentials& Credentials() const { return credentials_; }

private:
    std::shared_ptr<ProcessObject> process_;
    ProcessCredentials credentials_;
};

// The token object of a handle with all of `access`; null with
// ERROR_INVALID_HANDLE or ERROR_ACCESS_DENIED.
std::shared_ptr<TokenObject> UseTokenHandle(HANDLE token, DWORD access, DWORD& error);

}  // namespace veyra::platform
