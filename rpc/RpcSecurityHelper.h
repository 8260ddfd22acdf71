#pragma once
// Client identification: which process makes the current RPC call, as a
// packaged application (its package identity) or a desktop program (its
// executable). It gathers, prints and logs; admission decides.

#include "platform/rpc/Rpc.h"
#include "rpc/ClientInformation.h"
#include "rpc/ScopedHandle.h"

#include <map>
#include <memory>
#include <string>

namespace Tavrel::Veyra::RpcServer {

class RpcSecurityHelper {
public:
    // Fills modulePath and one of the two records, or neither. A null context
    // raises std::system_error (code 5, generic category, "Context can't be
    // NULL."); every other failure is reported and absorbed.
    void SetupClientInformation(void* context);

    // The calling process with query-limited access; empty when it cannot be
    // opened.
    ScopedHandle OpenCallerProcess();
    // The RPC status of the call-attributes query; the caller's id on success.
    RPC_STATUS GetPIDOfCaller(DWORD& processId);
    // Empty on failure.
    std::u16string GetCallerModulePath();
    // The executable's file name without its last extension; empty on failure.
    std::u16string GetCallerProcessName();

    // uwpInformation when set, else win32Information, else empty.
    std::shared_ptr<ClientInformation> GetClientInformation() const;

private:
    std::map<DWORD, HANDLE> processHandles;
    std::u16string modulePath;
    std::shared_ptr<UwpInformation> uwpInformation;
    std::shared_ptr<Win32Information> win32Information;
};

// The process's token opened for query; 0 for an empty handle or a token that
// cannot be opened. The caller owns the token.
HANDLE OpenQueryToken(const ScopedHandle& process);

// The install folder of a staged package; empty on failure.
std::u16string GetPackageInstallPath(const std::u16string& packageFullName);

}  // namespace Tavrel::Veyra::RpcServer
