#pragma once
// A control server in a prefix of the test's own: the host of the control
// endpoint, its interface registered as Start registers it but with a
// callback that admits every caller, a memory log, and a client that talks to
// it through the interface's client stubs.

#include "diagnostics/MemorySink.h"
#include "rpc/RpcServerHost.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "veyra/DmftRpc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace veyra::test {

inline const std::u16string kAllowedClient = u"Tavrel.VeyraControl_n1e5az4kkwpja";

// One command's outcome as the client sees it.
struct Executed {
    RPC_STATUS rpcStatus = -1;
    std::int32_t status = -1;
    std::int32_t length = -1;
    bool hasReply = false;
    std::u16string reply;  // the reply's units, the terminator included
};

// A client binding with at most one context.
class ControlClient {
public:
    ControlClient();
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    RPC_STATUS Open(std::int32_t cchBuffer = 16, std::u16string* buffer = nullptr,
                    const std::u16string& client = u"fixture");
    Executed Execute(std::int32_t cmd, const std::u16string& msg = u"",
                     const std::u16string& client = u"fixture");
    RPC_STATUS Close();

    RPC_BINDING_HANDLE Binding() const { return binding_; }
    RpcContextHandle& Context() { return context_; }

private:
    RPC_BINDING_HANDLE binding_ = nullptr;
    RpcContextHandle context_ = nullptr;
};

class ControlServerTest : public ::testing::Test {
protected:
    // Serves the endpoint; the host's callbacks are left for each test to set.
    void SetUp() override;
    // The logger stays: runtime threads may still log until the process ends.
    void TearDown() override {}

    void InstallTransformCallbacks();

    TemporaryPrefix prefix_;
    std::shared_ptr<MemorySink> log_;
    Tavrel::Veyra::RpcServer::RpcServerHost* host_ = nullptr;
};

// Waits (at most 20 s) until the log holds a record that starts with `text`.
bool WaitForLog(const MemorySink& log, const std::string& text);

}  // namespace veyra::test
