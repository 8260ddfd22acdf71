// Listening, stopping and unregistering, as a server's owner drives them.

#include "tests/platform/rpc/RpcTestPrefix.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

RPC_STATUS UseEndpoint(const char16_t* endpoint)
{
    return RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), 10,
                                  const_cast<RPC_WSTR>(endpoint), nullptr);
}

// Registers without a security callback and leaves the flags to the test, as they decide whether
// the interface depends on RpcServerListen.
RPC_STATUS RegisterProbe(unsigned flags)
{
    return RpcServerRegisterIf3(probe::ServerInterface(), nullptr, nullptr, flags, 1234, 0, nullptr,
                                nullptr);
}

// Makes a new binding each time, so that the status reflects the server's present state and not a
// connection kept from before.
RPC_STATUS EchoOver(const char16_t* endpoint)
{
    const Binding binding(endpoint);
    std::u16string echoed;
    return probe::Echo(binding.Get(), u"hi", echoed);
}

class Listen : public RpcTest {};

TEST_F(Listen, NeedsAnEndpointAndHappensOnce)
{
    EXPECT_EQ(RpcServerListen(1, 1234, 1), RPC_S_NO_PROTSEQS_REGISTERED);
    ASSERT_EQ(UseEndpoint(u"Listening"), RPC_S_OK);
    // Asks for at least two threads but at most one call, which cannot be met. The failed attempts
    // leave nothing behind, as the next one succeeds.
    EXPECT_EQ(RpcServerListen(2, 1, 1), RPC_S_MAX_CALLS_TOO_SMALL);
    // The last argument asks the call to return at once instead of blocking until the stop.
    EXPECT_EQ(RpcServerListen(1, 1234, 1), RPC_S_OK);
    EXPECT_EQ(RpcServerListen(1, 1234, 1), RPC_S_ALREADY_LISTENING);
    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_OK);
    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_NOT_LISTENING);
}

TEST_F(Listen, WaitingReturnsAtOnceWhenNotListeningAndAfterTheStopOtherwise)
{
    EXPECT_EQ(RpcMgmtWaitServerListen(), RPC_S_NOT_LISTENING);
    ASSERT_EQ(UseEndpoint(u"Waiting"), RPC_S_OK);
    ASSERT_EQ(RpcServerListen(1, 1234, 1), RPC_S_OK);
    // On a thread of its own, because the wait blocks until this one stops the listening.
    auto waiting = std::async(std::launch::async, [] { return RpcMgmtWaitServerListen(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_OK);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), RPC_S_OK);
}

TEST_F(Listen, AnInterfaceWithoutAutoListenIsServedOnlyWhileListening)
{
    ASSERT_EQ(UseEndpoint(u"Manual"), RPC_S_OK);
    ASSERT_EQ(RegisterProbe(0), RPC_S_OK);
    // The endpoint exists and the interface is registered, but without the flag that is not
    // enough.
    EXPECT_EQ(EchoOver(u"Manual"), RPC_S_SERVER_UNAVAILABLE);
    ASSERT_EQ(RpcServerListen(1, 1234, 1), RPC_S_OK);
    EXPECT_EQ(EchoOver(u"Manual"), RPC_S_OK);
    ASSERT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_OK);
    EXPECT_EQ(EchoOver(u"Manual"), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(Listen, AnAutoListenInterfaceIsServedUntilItIsUnregistered)
{
    ASSERT_EQ(UseEndpoint(u"Auto"), RPC_S_OK);
    ASSERT_EQ(RegisterProbe(RPC_IF_AUTOLISTEN), RPC_S_OK);
    // A second registration is refused and the first stays in force, as the echo below shows.
    EXPECT_EQ(RegisterProbe(RPC_IF_AUTOLISTEN), RPC_S_TYPE_ALREADY_REGISTERED);
    EXPECT_EQ(EchoOver(u"Auto"), RPC_S_OK);
    ASSERT_EQ(RpcServerListen(1, 1234, 1), RPC_S_OK);
    ASSERT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_OK);
    // Stopping ends only the manual listening; an auto-listen interface does not depend on it.
    EXPECT_EQ(EchoOver(u"Auto"), RPC_S_OK);
    ASSERT_EQ(RpcServerUnregisterIf(probe::ServerInterface(), nullptr, 0), RPC_S_OK);
    // The endpoint still answers, so the status names the interface as unknown instead of the
    // server as unavailable.
    EXPECT_EQ(EchoOver(u"Auto"), RPC_S_UNKNOWN_IF);
    EXPECT_EQ(RpcServerUnregisterIf(probe::ServerInterface(), nullptr, 0), RPC_S_UNKNOWN_IF);
    // Registered again, it is served again.
    ASSERT_EQ(RegisterProbe(RPC_IF_AUTOLISTEN), RPC_S_OK);
    EXPECT_EQ(EchoOver(u"Auto"), RPC_S_OK);
}

TEST_F(Listen, UnregisteringCanWaitForTheCallsThatRun)
{
    ASSERT_EQ(probe::Serve(u"Draining"), RPC_S_OK);
    const Binding binding(u"Draining");
    auto held = std::async(std::launch::async, [&] {
        std::uint32_t seen = 0;
        // A count that one caller never reaches keeps the call running until ReleaseHolders.
        return probe::Hold(binding.Get(), 1000, seen);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (probe::HoldersInside() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without a call inside, unregistering would have nothing to wait for and the test would prove
    // nothing.
    ASSERT_EQ(probe::HoldersInside(), 1u);
    auto unregistering = std::async(std::launch::async, [] {
        // The final 1 asks to wait for running calls; the test above passes 0.
        return RpcServerUnregisterIf(probe::ServerInterface(), nullptr, 1);
    });
    // Still pending after 200 ms, held up by the one call inside.
    EXPECT_EQ(unregistering.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    probe::ReleaseHolders();
    ASSERT_EQ(unregistering.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(unregistering.get(), RPC_S_OK);
    // The running call ends normally: unregistering waited for it and did not cut it off.
    EXPECT_EQ(held.get(), RPC_S_OK);
}

}  // namespace
