#include "rpc/RpcSecurityCallback.h"

#include "diagnostics/Log.h"
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/Token.h"
#include "rpc/ConsoleLines.h"
#include "rpc/RpcSecurityHelper.h"
#include "rpc/RpcServerHost.h"

#include <memory>
#include <string>

using veyra::Severity;

namespace Tavrel::Veyra::RpcServer {
namespace {

// Releases the call's server binding handle when the callback returns.
class BindingRelease {
public:
    explicit BindingRelease(RPC_BINDING_HANDLE& binding) : binding_(binding) {}
    ~BindingRelease()
    {
        if (binding_ != nullptr) {
            RpcBindingFree(&binding_);
        }
    }
    BindingRelease(const BindingRelease&) = delete;
    BindingRelease& operator=(const BindingRelease&) = delete;

private:
    RPC_BINDING_HANDLE& binding_;
};

}  // namespace

RPC_STATUS RpcSecurityCallback(RPC_IF_HANDLE, void* context)
{
    try {
        // Declared so that they go in the order of the clean-up: the record,
        // the list copy, the binding, the endpoint, the process, the helper.
        RpcSecurityHelper helper;
        const ScopedHandle process = helper.OpenCallerProcess();
        if (process.empty()) {
            VEYRA_LOG(Severity::Warning) << "Current User has no privileges for Rpc Security check";
            return ERROR_ACCESS_DENIED;
        }
        std::u16string endpoint;
        RPC_BINDING_HANDLE binding = nullptr;
        const BindingRelease release(binding);
        endpoint = RpcServerHost::HandleToEndPoint(&binding);

        const std::shared_ptr<RpcServerHost> host = GetRpcServerHost(endpoint);
        // A host made without its data has no list to read: refused like a missing one.
        if (host == nullptr || host->data == nullptr) {
            WriteConsole(stdout, u"Lookup server host failed\n");
            VEYRA_LOG(Severity::Warning) << "Lookup server host failed";
            return ERROR_ACCESS_DENIED;
        }
        const auto allowed = host->GetAllowedAppContainerNames();

        helper.SetupClientInformation(context);
        const std::shared_ptr<ClientInformation> client = helper.GetClientInformation();
        if (client == nullptr) {
            return ERROR_ACCESS_DENIED;
        }
        const std::u16string& name =
            client->kind == ClientKind::Uwp
                ? static_cast<const UwpInformation&>(*client).packageFamilyName
                : static_cast<const Win32Information&>(*client).processName;
        for (const std::u16string& entry : allowed) {
            if (entry == name) {
                return RPC_S_OK;
            }
        }
        VEYRA_LOG(Severity::Warning) << "Security - Checking Security Failed ," << name;
        return ERROR_ACCESS_DENIED;
    } catch (...) {
        // Identification's own error (a null context) or an allocation failure:
        // everything above has been released on the way here.
        return ERROR_ACCESS_DENIED;
    }
}

BOOL IsProcessElevated()
{
    BOOL elevated = 0;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        VEYRA_LOG(Severity::Warning) << "Failed to get Process Token : " << GetLastError();
        token = nullptr;
    } else {
        TOKEN_ELEVATION elevation{};
        DWORD size = sizeof elevation;
        if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
            VEYRA_LOG(Severity::Warning) << "Failed to get Token Information : " << GetLastError();
        } else {
            VEYRA_LOG(Severity::Warning)
                << "elevation.TokenIsElevated: " << elevation.TokenIsElevated;
            elevated = static_cast<BOOL>(elevation.TokenIsElevated);
        }
    }
    if (token != nullptr) {
        CloseHandle(token);
    }
    return elevated;
}

}  // namespace Tavrel::Veyra::RpcServer
