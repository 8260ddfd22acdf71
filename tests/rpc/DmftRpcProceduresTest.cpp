// The interface's procedures over real sockets: what reaches the host's
// callbacks, what the runtime refuses first, and contexts that outlive their
// client or their host.

#include "tests/rpc/ControlServerFixture.h"

#include "platform/rpc/ClientCall.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/DmftRpcWire.h"
#include "tests/support/ChildProcess.h"
#include "transform/Mft0.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using Tavrel::Veyra::RpcServer::DestoryRpcServer;
using veyra::test::ControlClient;
using veyra::test::Executed;
using veyra::test::WaitForLog;

// A gate that execute callbacks wait at until the test opens it.
struct Gate {
    // Guards the count and the open flag. Callbacks on runtime threads and the test's own thread
    // use them together.
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    int mostInside = 0;
    bool open = false;
};
// The gate lives outside the fixture because the callback below is a free function and gets no
// pointer to the test.
Gate g_gate;

// Keeps a server call inside the execute callback for as long as the test needs. The wait gives up
// the mutex, so further callbacks can enter while earlier ones stand here. After 20 seconds the
// callback goes on even if the gate is still shut, so a failed test ends instead of hanging.
std::int32_t WaitAtTheGate(RpcContextHandle, std::u16string*, std::uint32_t, std::u16string*,
                           std::int32_t*, std::u16string* reply, std::int64_t*)
{
    std::unique_lock lock(g_gate.mutex);
    ++g_gate.inside;
    g_gate.mostInside = std::max(g_gate.mostInside, g_gate.inside);
    // Wakes WaitUntilInside, which checks the count again after every arrival.
    g_gate.changed.notify_all();
    g_gate.changed.wait_for(lock, std::chrono::seconds(20), [] { return g_gate.open; });
    --g_gate.inside;
    *reply = u"passed";
    return 0;
}

// Returns false if fewer than count callbacks have arrived within 20 seconds. Arrivals before this
// call count too, since the predicate is tested before the first wait.
bool WaitUntilInside(int count)
{
    std::unique_lock lock(g_gate.mutex);
    return g_gate.changed.wait_for(lock, std::chrono::seconds(20),
                                   [count] { return g_gate.inside >= count; });
}

void OpenTheGate()
{
    const std::lock_guard lock(g_gate.mutex);
    g_gate.open = true;
    g_gate.changed.notify_all();
}

// Replies with ten units and adds no terminator. The context is left as it was passed in, and the
// status is success.
std::int32_t OpenWithAReply(RPC_BINDING_HANDLE*, std::u16string*, std::int32_t*,
                            std::u16string* reply, RpcContextHandle*)
{
    *reply = u"0123456789";
    return 0;
}

class Procedures : public veyra::test::ControlServerTest {};

// Covers both ends of the accepted range and the smallest buffer with room for one unit. Nothing
// is replied here, so the whole buffer must come back as zeros.
TEST_F(Procedures, OpenTakesEveryCapacityFromZeroTo2048)
{
    InstallTransformCallbacks();
    for (const std::int32_t capacity : {0, 1, 2048}) {
        ControlClient client;
        std::u16string buffer;
        ASSERT_EQ(client.Open(capacity, &buffer), RPC_S_OK) << capacity;
        EXPECT_NE(client.Context(), nullptr);
        EXPECT_EQ(buffer, std::u16string(static_cast<std::size_t>(capacity), u'\0')) << capacity;
    }
    EXPECT_EQ(log_->count("===RPC_D_RemoteOpen::fixture"), 3u);
}

TEST_F(Procedures, ACapacityOutsideTheRangeIsRefusedBeforeOpenRuns)
{
    InstallTransformCallbacks();
    // One past the upper end, one below the lower end, and the most negative value, which would
    // turn into a huge size if it were taken as unsigned.
    for (const std::int32_t capacity : {2049, -1, INT32_MIN}) {
        ControlClient client;
        EXPECT_EQ(client.Open(capacity), RPC_S_INVALID_BOUND) << capacity;
        EXPECT_EQ(client.Context(), nullptr);
    }
    // The error alone does not tell who refused the call. The missing log line shows that the
    // host's callback never ran.
    EXPECT_EQ(log_->count("===RPC_D_RemoteOpen::fixture"), 0u);
}

TEST_F(Procedures, AnOpenReplyIsCutToTheCallersBuffer)
{
    host_->openCallback = &OpenWithAReply;
    // The reply needs 11 units with its terminator. A buffer of 5 keeps four characters and a
    // terminator, 11 fits exactly, and 13 leaves two more zeros at the end. The expected strings
    // are built with explicit lengths because a plain literal would stop at its first zero.
    const struct {
        std::int32_t capacity;
        std::u16string expected;
    } cases[] = {{5, std::u16string(u"0123\0", 5)},
                 {11, std::u16string(u"0123456789\0", 11)},
                 {13, std::u16string(u"0123456789\0\0\0", 13)}};
    for (const auto& c : cases) {
        ControlClient client;
        std::u16string buffer;
        ASSERT_EQ(client.Open(c.capacity, &buffer), RPC_S_OK);
        EXPECT_EQ(buffer, c.expected) << c.capacity;
    }
}

// An unknown command is a successful call with status 0, and the failure is told in the reply
// text. That text has 43 characters, so the reported length is 44.
TEST_F(Procedures, TheReplyLengthCountsTheTerminator)
{
    InstallTransformCallbacks();
    ControlClient client;
    ASSERT_EQ(client.Open(), RPC_S_OK);
    const Executed invalid = client.Execute(0);
    ASSERT_EQ(invalid.rpcStatus, RPC_S_OK);
    EXPECT_EQ(invalid.status, 0);
    EXPECT_EQ(invalid.length, 44);
    EXPECT_EQ(invalid.reply,
              std::u16string(u"{\n\t\"code\" : 2,\n\t\"msg\" : \"Invalid command\"\n}\0", 44));
}

// Removing the host does not stop the interface from being served. Opening and closing still work,
// while a command gets its answer in the procedure's own status, with the RPC status still
// RPC_S_OK.
TEST_F(Procedures, WithoutAHostAContextOpensAndCommandsFindNoHost)
{
    InstallTransformCallbacks();
    DestoryRpcServer();
    // Drops what set-up and the removal logged, so that the last check sees nothing but messages
    // caused by the calls below.
    log_->clear();
    ControlClient client;
    std::u16string buffer;
    ASSERT_EQ(client.Open(4, &buffer), RPC_S_OK);
    EXPECT_NE(client.Context(), nullptr);
    EXPECT_EQ(buffer, std::u16string(4, u'\0'));
    const Executed executed = client.Execute(GetDmftStatus);
    EXPECT_EQ(executed.rpcStatus, RPC_S_OK);
    EXPECT_EQ(executed.status, kNoHostForEndpoint);
    // Pins the number as well as the name, so a changed constant fails here.
    EXPECT_EQ(executed.status, 0x60000001);
    EXPECT_EQ(executed.length, 0);
    EXPECT_FALSE(executed.hasReply);
    EXPECT_EQ(client.Close(), RPC_S_OK);
    EXPECT_EQ(client.Context(), nullptr);
    // No callback ran.
    EXPECT_TRUE(log_->messages().empty());
}

TEST_F(Procedures, ANullContextIsRefusedBeforeAnyProcedure)
{
    InstallTransformCallbacks();
    log_->clear();
    ControlClient client;
    // No Open came before this, so the client still holds a null context.
    const Executed local = client.Execute(GetDmftStatus);
    EXPECT_EQ(local.rpcStatus, RPC_X_SS_IN_NULL_CONTEXT);

    // The same request sent as it is reaches the server, which refuses it.
    veyra::platform::rpc::WireWriter parameters;
    veyra::rpc::ExecuteCommandRequest request;
    request.cmd = GetDmftStatus;
    Encode(request, parameters);
    // The table of server procedures is null because this side just sends. The identifier and the
    // procedure count are enough for a call.
    const veyra::platform::rpc::InterfaceSpec spec{veyra::rpc::kDmftRpcId, nullptr,
                                                   veyra::rpc::kDmftRpcProcedureCount};
    veyra::platform::rpc::ClientReply reply;
    // Both procedures take an existing context, so both must refuse a null one. The execute
    // request keeps its default context, and the close message carries 0.
    for (const auto procedure : {veyra::rpc::kExecuteCommand, veyra::rpc::kRemoteClose}) {
        veyra::platform::rpc::WireWriter sent;
        if (procedure == veyra::rpc::kExecuteCommand) {
            sent = parameters;
        } else {
            Encode(veyra::rpc::RemoteCloseMessage{0}, sent);
        }
        EXPECT_EQ(veyra::platform::rpc::CallOverBinding(client.Binding(), spec, procedure,
                                                        sent.Data(), reply),
                  RPC_X_SS_IN_NULL_CONTEXT);
    }
    EXPECT_TRUE(log_->messages().empty());
}

TEST_F(Procedures, ACloseReachesTheHostsCloseCallback)
{
    InstallTransformCallbacks();
    ControlClient client;
    ASSERT_EQ(client.Open(), RPC_S_OK);
    ASSERT_EQ(client.Close(), RPC_S_OK);
    EXPECT_EQ(client.Context(), nullptr);
    EXPECT_TRUE(WaitForLog(*log_, "===RPC_D_RemoteClose::"));
}

// The child is killed, so it can send no close. The runtime itself has to notice the loss and run
// the host's close callback for the context left behind.
TEST_F(Procedures, AClientThatEndsWithoutClosingHasItsContextRunDownLikeAClose)
{
    InstallTransformCallbacks();
    veyra::test::ChildProcess client(DMFT_CLIENT_PROBE, {});
    ASSERT_TRUE(client.WaitForOutput("ready\n")) << client.Output();
    EXPECT_TRUE(log_->contains("===RPC_D_RemoteOpen::probe"));
    // No close may be logged yet. Otherwise the line awaited below could come from something other
    // than the kill.
    EXPECT_EQ(log_->count("===RPC_D_RemoteClose::"), 0u);
    client.Kill();
    EXPECT_TRUE(WaitForLog(*log_, "===RPC_D_RemoteClose::"));
}

// All eight commands must stand at the gate together. If the runtime ran commands on one context
// in turn, the first would block there, the count would stay at 1 and WaitUntilInside would fail.
TEST_F(Procedures, CommandsOnOneContextRunAtOnce)
{
    host_->executeCallback = &WaitAtTheGate;
    ControlClient client;
    ASSERT_EQ(client.Open(), RPC_S_OK);
    constexpr int kCommands = 8;
    std::vector<std::future<Executed>> commands;
    for (int i = 0; i < kCommands; ++i) {
        // The async policy is needed: a deferred call would not start before get(), and nobody
        // would reach the gate.
        commands.push_back(std::async(std::launch::async, [&] { return client.Execute(1004); }));
    }
    EXPECT_TRUE(WaitUntilInside(kCommands));
    OpenTheGate();
    for (auto& command : commands) {
        const Executed executed = command.get();
        EXPECT_EQ(executed.rpcStatus, RPC_S_OK);
        // Six characters and the terminator make seven units.
        EXPECT_EQ(executed.reply, std::u16string(u"passed\0", 7));
    }
}

TEST_F(Procedures, ACloseThatOverlapsACommandWaitsForIt)
{
    host_->executeCallback = &WaitAtTheGate;
    host_->closeCallback = &CMft0::RPC_D_RemoteClose;
    ControlClient client;
    ASSERT_EQ(client.Open(), RPC_S_OK);
    auto command = std::async(std::launch::async, [&] { return client.Execute(1004); });
    ASSERT_TRUE(WaitUntilInside(1));
    // The close works on a copy of the handle, because RemoteClose takes its address and the
    // command may still be using the client's own.
    RpcContextHandle closing = client.Context();
    auto close = std::async(std::launch::async,
                            [&] { return Tavrel::Veyra::RpcClient::RemoteClose(&closing); });
    // A timeout is the wanted result here: the close must still be pending while the command
    // stands at the gate.
    EXPECT_EQ(close.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(log_->count("===RPC_D_RemoteClose::"), 0u);
    OpenTheGate();
    EXPECT_EQ(command.get().reply, std::u16string(u"passed\0", 7));
    EXPECT_EQ(close.get(), RPC_S_OK);
    EXPECT_TRUE(WaitForLog(*log_, "===RPC_D_RemoteClose::"));
    // Closing the copy left this handle pointing at a context that no longer exists, so it is
    // cleared by hand.
    client.Context() = nullptr;
}

TEST_F(Procedures, AHostForgottenDuringACommandEndsAfterIt)
{
    host_->executeCallback = &WaitAtTheGate;
    ControlClient client;
    ASSERT_EQ(client.Open(), RPC_S_OK);
    auto command = std::async(std::launch::async, [&] { return client.Execute(1004); });
    ASSERT_TRUE(WaitUntilInside(1));
    // Returns while the command is still inside its callback. The host is dropped at once, but its
    // data must live until the command has finished.
    DestoryRpcServer();
    EXPECT_TRUE(log_->contains("Destory RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"));
    EXPECT_FALSE(log_->contains("delete RpcDataManager"));
    OpenTheGate();
    EXPECT_EQ(command.get().reply, std::u16string(u"passed\0", 7));
    EXPECT_TRUE(WaitForLog(*log_, "delete RpcDataManager"));
    // The context is still open after the host has gone, so the call gets through and is answered
    // with the no-host status.
    EXPECT_EQ(client.Execute(1004).status, kNoHostForEndpoint);
}

}  // namespace
