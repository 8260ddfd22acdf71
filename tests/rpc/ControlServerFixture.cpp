/*
 * Implements the control endpoint's test server and the client that calls it. SetUp brings up
 * logging, the host, the endpoint and the interface in that order; a test then sets the host's
 * callbacks before a ControlClient opens its context, executes commands and closes. WaitForLog
 * covers effects that reach the log from other threads.
 */
#include "tests/rpc/ControlServerFixture.h"

#include "diagnostics/ProcessLogger.h"
#include "rpc/DmftRpcServer.h"
#include "transform/Mft0.h"

#include <chrono>
#include <thread>

namespace veyra::test {
namespace {

// RPC_S_OK lets the call proceed; the arguments are ignored, so this gate does not consult the
// host's list of allowed clients.
RPC_STATUS AdmitEveryone(RPC_IF_HANDLE, void*)
{
    return RPC_S_OK;
}

}  // namespace

ControlClient::ControlClient()
{
    RPC_WSTR text = nullptr;
    RpcStringBindingComposeW(nullptr, const_cast<RPC_WSTR>(u"ncalrpc"), nullptr,
                             const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr, &text);
    RpcBindingFromStringBindingW(text, &binding_);
    RpcStringFreeW(&text);
}

ControlClient::~ControlClient()
{
    if (context_ != nullptr) {
        Close();
    }
    // If Close fails, for instance because the server is gone, the handle can still be set. This
    // call frees the client's side without contacting the server.
    RpcSsDestroyClientContext(&context_);
    RpcBindingFree(&binding_);
}

RPC_STATUS ControlClient::Open(std::int32_t cchBuffer, std::u16string* buffer,
                               const std::u16string& client)
{
    // The '#' filler shows which units the server left untouched. A size of zero or less gives an
    // empty string, yet cchBuffer itself is sent unchanged.
    std::u16string received(cchBuffer > 0 ? static_cast<std::size_t>(cchBuffer) : 0, u'#');
    const RPC_STATUS status = Tavrel::Veyra::RpcClient::RemoteOpen(
        binding_, client.c_str(), cchBuffer, received.data(), &context_);
    if (buffer != nullptr) {
        *buffer = received;
    }
    return status;
}

Executed ControlClient::Execute(std::int32_t cmd, const std::u16string& msg,
                                const std::u16string& client)
{
    Executed executed;
    WCHAR* reply = nullptr;
    executed.rpcStatus = Tavrel::Veyra::RpcClient::ExecuteCommand(
        context_, client.c_str(), cmd, msg.c_str(), &executed.length, &reply, 0, &executed.status);
    executed.hasReply = reply != nullptr;
    // A negative length would turn into a huge size_t, so it leaves the reply empty; hasReply
    // still tells that a buffer came back.
    if (reply != nullptr && executed.length > 0) {
        executed.reply.assign(reply, static_cast<std::size_t>(executed.length));
    }
    // The client stub allocated the reply with MIDL_user_allocate, so it is freed with the
    // counterpart, after the copy.
    MIDL_user_free(reply);
    return executed;
}

RPC_STATUS ControlClient::Close()
{
    return Tavrel::Veyra::RpcClient::RemoteClose(&context_);
}

void ControlServerTest::SetUp()
{
    log_ = std::make_shared<MemorySink>();
    ASSERT_TRUE(InstallLogger({log_}, Severity::Debug));
    host_ = Tavrel::Veyra::RpcServer::CreateOrGetRpcServer(kDmftRpcEndpoint, {kAllowedClient});
    ASSERT_EQ(RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), 10,
                                     const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr),
              RPC_S_OK);
    // RPC_IF_AUTOLISTEN starts serving on registration, with no RpcServerListen call; 1234 is the
    // limit on concurrent calls.
    ASSERT_EQ(RpcServerRegisterIf3(DmftRpc_v1_0_s_ifspec, nullptr, nullptr,
                                   RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY, 1234, 0,
                                   AdmitEveryone, nullptr),
              RPC_S_OK);
}

void ControlServerTest::InstallTransformCallbacks()
{
    host_->openCallback = &CMft0::RPC_D_RemoteOpen;
    host_->executeCallback = &CMft0::RPC_D_ExecuteCommand;
    host_->closeCallback = &CMft0::RPC_D_RemoteClose;
}

bool WaitForLog(const MemorySink& log, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        for (const std::string& message : log.messages()) {
            if (message.starts_with(text)) {
                return true;
            }
        }
        // The deadline is tested after the scan, so a record already present is found without
        // sleeping.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace veyra::test
