/*
 * Holds the data of one RPC endpoint and turns its list of app-container names into a Windows
 * access list. The constructor stores endpoint and names; InitializeRpcSecurityDescriptor derives
 * a SID per name, collects the entries, builds an ACL from them and attaches it to the given
 * descriptor. The memory behind this stays in data until the next build or the destructor.
 * HandleToEndPoint uses no host state and maps a call back to its endpoint name.
 */
#include "rpc/RpcServerHost.h"

#include "diagnostics/Log.h"
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/LocalMemory.h"

using veyra::Severity;

namespace Tavrel::Veyra::RpcServer {
namespace {

// With TRUSTEE_IS_SID, ptstrName carries a SID pointer instead of a name. The entry does not copy
// the SID, so the SID must live as long as the entry is used.
EXPLICIT_ACCESS_W FullAccess(PSID sid, TRUSTEE_TYPE type)
{
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.pMultipleTrustee = nullptr;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = type;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    return entry;
}

// What an access list built earlier holds: the ACL, the Everyone SID and the
// app-container SIDs its entries point to.
void ReleaseAccessList(RpcDataManager& data)
{
    if (data.acl != nullptr) {
        LocalFree(data.acl);
        data.acl = nullptr;
    }
    // The Everyone SID also appears among the entries, so it is skipped here and freed once below.
    // The loop must run before everyoneSid is cleared, or the comparison would no longer recognise
    // it.
    for (const EXPLICIT_ACCESS_W& entry : data.explicitAccess) {
        if (entry.Trustee.ptstrName != data.everyoneSid) {
            FreeSid(entry.Trustee.ptstrName);
        }
    }
    if (data.everyoneSid != nullptr) {
        FreeSid(data.everyoneSid);
        data.everyoneSid = nullptr;
    }
    data.explicitAccess.clear();
}

}  // namespace

RpcServerHost::RpcServerHost(const std::u16string& endpoint,
                             const std::vector<std::u16string>& allowedAppContainerNames)
{
    // Nothing is thrown: data stays null, and the methods that need it test for that.
    if (endpoint.empty() || allowedAppContainerNames.empty()) {
        VEYRA_LOG(Severity::Error) << "endpoint and allowedAppContainerNames cannot be empty";
        return;
    }
    data = std::make_unique<RpcDataManager>();
    data->endpoint = endpoint;
    data->allowedAppContainerNames = allowedAppContainerNames;
}

RpcServerHost::~RpcServerHost()
{
    if (data == nullptr) {
        return;
    }
    ReleaseAccessList(*data);
    data.reset();
    VEYRA_LOG(Severity::Info) << "delete RpcDataManager";
}

std::vector<std::u16string> RpcServerHost::GetAllowedAppContainerNames() const
{
    if (data == nullptr) {
        return {};
    }
    return data->allowedAppContainerNames;
}

DWORD RpcServerHost::InitializeRpcSecurityDescriptor(SECURITY_DESCRIPTOR* securityDescriptor)
{
    if (data == nullptr || securityDescriptor == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Built again from the start, so that a second Start leaks nothing.
    ReleaseAccessList(*data);
    data->explicitAccess.reserve(data->allowedAppContainerNames.size());

    if (AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, 0, 0, 0,
                                 0, 0, 0, &data->everyoneSid)) {
        data->explicitAccess.push_back(FullAccess(data->everyoneSid, TRUSTEE_IS_WELL_KNOWN_GROUP));
    }
    for (const std::u16string& name : data->allowedAppContainerNames) {
        PSID sid = nullptr;
        // A name whose SID cannot be derived is left out; the list is still built from the others.
        if (DeriveAppContainerSidFromAppContainerName(name.c_str(), &sid) == S_OK) {
            data->explicitAccess.push_back(FullAccess(sid, TRUSTEE_IS_UNKNOWN));
        }
    }

    const DWORD result = SetEntriesInAclW(static_cast<ULONG>(data->explicitAccess.size()),
                                          data->explicitAccess.data(), nullptr, &data->acl);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (!InitializeSecurityDescriptor(securityDescriptor, SECURITY_DESCRIPTOR_REVISION)) {
        return GetLastError();
    }
    // The descriptor stores the ACL's address, not a copy, so data->acl must not be freed while
    // the descriptor is in use. TRUE marks the DACL as present, FALSE as explicitly set rather
    // than defaulted.
    if (!SetSecurityDescriptorDacl(securityDescriptor, TRUE, data->acl, FALSE)) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

std::u16string RpcServerHost::HandleToEndPoint(RPC_BINDING_HANDLE* binding)
{
    if (binding == nullptr) {
        return {};
    }
    if (*binding == nullptr) {
        if (const RPC_STATUS status = RpcServerInqBindingHandle(binding); status != RPC_S_OK) {
            VEYRA_LOG(Severity::Warning) << "RpcBindingServerFromClient, ret:" << status;
        }
    }
    RPC_WSTR stringBinding = nullptr;
    if (const RPC_STATUS status = RpcBindingToStringBindingW(*binding, &stringBinding);
        status != RPC_S_OK) {
        VEYRA_LOG(Severity::Warning) << "RpcBindingToStringBinding, ret:" << status;
        return {};
    }
    RPC_WSTR endpoint = nullptr;
    if (const RPC_STATUS status =
            RpcStringBindingParseW(stringBinding, nullptr, nullptr, nullptr, &endpoint, nullptr);
        status != RPC_S_OK) {
        VEYRA_LOG(Severity::Warning) << "RpcStringBindingParse, ret:" << status;
        RpcStringFreeW(&stringBinding);
        return {};
    }
    // The copy may run out of memory; catching that lets both strings from the RPC runtime be
    // freed before an empty result is returned.
    std::u16string copy;
    try {
        copy = endpoint;
    } catch (...) {
        copy.clear();
    }
    RpcStringFreeW(&stringBinding);
    RpcStringFreeW(&endpoint);
    return copy;
}

}  // namespace Tavrel::Veyra::RpcServer
