// The procedures of DmftRpc: each finds the host of its endpoint and hands
// the call to the callback its owner installed.

#include "diagnostics/Log.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/RpcServerHost.h"

#include <algorithm>
#include <cstring>
#include <new>

using Tavrel::Veyra::RpcServer::GetRpcServerHost;
using Tavrel::Veyra::RpcServer::RpcClientContext;
using Tavrel::Veyra::RpcServer::RpcServerHost;
using veyra::Severity;

namespace {

// The handle points to a cell and the cell to the record, hence the two steps. A null handle gives
// a null record, which callers must test for.
RpcClientContext* RecordOf(RpcContextHandle context)
{
    auto* const* cell = static_cast<RpcClientContext* const*>(context);
    return cell == nullptr ? nullptr : *cell;
}

}  // namespace

void RemoteOpen(handle_t hBinding, const WCHAR* pwszClient, std::int32_t cchBuffer,
                WCHAR* pwszBuffer, RpcContextHandle* pphContext)
{
    const std::u16string endpoint = RpcServerHost::HandleToEndPoint(&hBinding);
    if (const auto host = GetRpcServerHost(endpoint); host != nullptr) {
        // The callback is loaded once into a local, so the pointer tested is the pointer called
        // even if its owner replaces it meanwhile. With no host or no callback the buffer is left
        // alone and a context is still made.
        if (const auto open = host->openCallback.load(); open != nullptr) {
            std::u16string client = pwszClient;
            std::int32_t capacity = cchBuffer;
            std::u16string reply;
            open(&hBinding, &client, &capacity, &reply, pphContext);
            if (cchBuffer > 0) {
                // One place is kept for the terminator: with a capacity of 4, the reply "hello" is
                // cut to "hel" and a zero. The bound is cchBuffer itself, not the copy the
                // callback could change.
                const std::size_t kept = std::min<std::size_t>(reply.size(), cchBuffer - 1);
                std::memcpy(pwszBuffer, reply.data(), kept * sizeof(WCHAR));
                pwszBuffer[kept] = u'\0';
            }
        }
    }
    auto* cell = static_cast<RpcClientContext**>(MIDL_user_allocate(sizeof(RpcClientContext*)));
    *pphContext = cell;
    auto* record = new (std::nothrow) RpcClientContext{pwszClient, endpoint};
    // Both releases accept null, so this one path serves whichever of the two allocations failed.
    if (cell == nullptr || record == nullptr) {
        VEYRA_LOG(Severity::Warning) << "RemoteOpen::pphContext is nullptr";
        delete record;
        MIDL_user_free(cell);
        *pphContext = nullptr;
        return;
    }
    *cell = record;
}

void RemoteClose(RpcContextHandle* pphContext)
{
    RpcClientContext* record = RecordOf(*pphContext);
    if (record != nullptr) {
        // No binding is passed to this procedure, so the host is found by the endpoint saved when
        // the context was opened. The callback runs before the record and cell are freed, while
        // the handle can still be followed.
        if (const auto host = GetRpcServerHost(record->endpoint); host != nullptr) {
            if (const auto close = host->closeCallback.load(); close != nullptr) {
                close(pphContext);
            }
        }
    }
    delete record;
    MIDL_user_free(*pphContext);
    *pphContext = nullptr;
}

std::int32_t ExecuteCommand(RpcContextHandle phContext, const WCHAR* pwszClient, std::int32_t cmd,
                            const WCHAR* msg, std::int32_t* pcchOut, WCHAR** ppwszOut,
                            std::int64_t llValue)
{
    *pcchOut = 0;
    *ppwszOut = nullptr;
    const RpcClientContext* record = RecordOf(phContext);
    const auto host = record == nullptr ? nullptr : GetRpcServerHost(record->endpoint);
    if (host == nullptr) {
        // Reached for a null context as well as for an endpoint without a host; the outputs
        // already say that there is no reply.
        return kNoHostForEndpoint;
    }
    std::int32_t status = 0;
    std::u16string reply;
    if (const auto execute = host->executeCallback.load(); execute != nullptr) {
        std::u16string client = pwszClient;
        std::u16string message = msg;
        std::int64_t value = llValue;
        status = execute(phContext, &client, static_cast<std::uint32_t>(cmd), &message, pcchOut,
                         &reply, &value);
    }
    // The length the callback wrote is not relied on: it becomes 0 for an empty reply, and
    // otherwise the reply's size plus its terminator, 3 for "ok".
    if (reply.empty()) {
        *pcchOut = 0;
        return status;
    }
    auto* copy = static_cast<WCHAR*>(MIDL_user_allocate((reply.size() + 1) * sizeof(WCHAR)));
    // The command has already run, so its status is still returned and only the text is lost.
    if (copy == nullptr) {
        *pcchOut = 0;
        return status;
    }
    std::memcpy(copy, reply.c_str(), (reply.size() + 1) * sizeof(WCHAR));
    *pcchOut = static_cast<std::int32_t>(reply.size() + 1);
    *ppwszOut = copy;
    return status;
}

void RpcContextHandle_rundown(RpcContextHandle phContext)
{
    // The close callback sees a pointer to this copy.
    RpcContextHandle copy = phContext;
    // Going through RemoteClose gives an abandoned context the same callback and the same releases
    // as one its client closes.
    RemoteClose(&copy);
}
