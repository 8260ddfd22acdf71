// One call at a time: what reaches the procedure, what the client gets back,
// and the runtime's view of the caller.

#include "tests/platform/rpc/RpcTestPrefix.h"

#include "platform/rpc/CallAttributes.h"
#include "platform/rpc/ClientCall.h"
#include "platform/rpc/CurrentCall.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

class Call : public RpcTest {};

TEST_F(Call, TextsTravelBothWaysUnchanged)
{
    ASSERT_EQ(probe::Serve(u"Calls"), RPC_S_OK);
    const Binding binding(u"Calls");
    // Covers the empty text, a character outside the basic plane, which takes two UTF-16 units,
    // and control characters.
    for (const std::u16string text : {u"", u"plain", u"\u00e9t\u00e9 \U0001F600", u"x\ny\tz"}) {
        // Filled beforehand, so that a call which leaves the output alone cannot pass, not even
        // for the empty text.
        std::u16string echoed = u"not this";
        ASSERT_EQ(probe::Echo(binding.Get(), text, echoed), RPC_S_OK);
        EXPECT_EQ(echoed, text);
    }
}

TEST_F(Call, AServerThatIsNotThereIsUnavailableAtOnce)
{
    const Binding noFolder(u"Nobody");
    std::u16string echoed;
    EXPECT_EQ(probe::Echo(noFolder.Get(), u"hi", echoed), RPC_S_SERVER_UNAVAILABLE);
    ASSERT_EQ(probe::Serve(u"Somebody"), RPC_S_OK);
    // Now a server is running, but under another name, so the look-up fails at a different point
    // than before.
    const Binding noSocket(u"Nobody");
    EXPECT_EQ(probe::Echo(noSocket.Get(), u"hi", echoed), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(Call, AServerThatGoesAwayDuringACallFailsIt)
{
    // A process of its own, since the test has to kill the server without ending itself.
    auto server = StartProbe({"serve", "Vanishing"});
    const Binding binding(u"Vanishing");
    std::u16string echoed;
    ASSERT_EQ(probe::Echo(binding.Get(), u"first", echoed), RPC_S_OK);
    auto held = std::async(std::launch::async, [&] {
        std::uint32_t seen = 0;
        // One caller can't bring the count to a million, so the call stays inside the procedure
        // until the server dies.
        return probe::Hold(binding.Get(), 1000000, seen);
    });
    // The call is on its way; the server will never answer it by itself.
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    server->Kill();
    ASSERT_EQ(held.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(held.get(), RPC_S_CALL_FAILED);
    // The binding connects again for its next call, and finds nobody.
    EXPECT_EQ(probe::Echo(binding.Get(), u"again", echoed), RPC_S_SERVER_UNAVAILABLE);
}

// What RecordingCallback saw, written on the server's thread. The plain fields carry no lock:
// tests read them after the call has returned. version1 and version2 start with values other than
// the expected ones, so a callback that never ran cannot pass for a good one.
struct CallbackSeen {
    std::atomic<std::uint64_t> thread{0};
    std::atomic<int> calls{0};
    std::u16string binding;
    RPC_STATUS version1 = 0;
    RPC_STATUS version2 = -1;
    std::int64_t version2Pid = 0;
    // Set by the test before its call; the callback returns it as its verdict.
    RPC_STATUS answer = RPC_S_OK;
    bool pidOfCaller = false;
};
CallbackSeen g_seen;

// Stands between the arrival of a call and its procedure. It puts its questions to the runtime
// through the context it is given, stores the answers in g_seen, and lets the call through or
// refuses it by its return value.
RPC_STATUS RecordingCallback(RPC_IF_HANDLE interfaceHandle, void* context)
{
    g_seen.thread = static_cast<std::uint64_t>(pthread_self());
    ++g_seen.calls;
    RPC_WSTR text = nullptr;
    if (interfaceHandle == probe::ServerInterface() &&
        RpcBindingToStringBindingW(context, &text) == RPC_S_OK) {
        // Copied before the runtime's string is freed on the next line.
        g_seen.binding = text;
        RpcStringFreeW(&text);
    }
    RPC_CALL_ATTRIBUTES_V2_W attributes{};
    // Version tells the runtime which layout it was handed. Version 1 is refused, and the same
    // structure is then asked again as version 2.
    attributes.Version = 1;
    g_seen.version1 = RpcServerInqCallAttributesW(context, &attributes);
    attributes.Version = 2;
    attributes.Flags = RPC_QUERY_CLIENT_PID;
    g_seen.version2 = RpcServerInqCallAttributesW(context, &attributes);
    // ClientPID has a handle's type but carries a number, hence the conversion by way of an
    // integer.
    g_seen.version2Pid = reinterpret_cast<std::intptr_t>(attributes.ClientPID);
    // Client and server share the test's process here, so the caller's pid has to be our own.
    g_seen.pidOfCaller = RpcCurrentCaller() != nullptr && RpcCurrentCaller()->pid == ::getpid();
    return g_seen.answer;
}

TEST_F(Call, TheSecurityCallbackRunsOnTheCallsThreadBeforeItsProcedure)
{
    ASSERT_EQ(probe::Serve(u"Guarded", 1234, RecordingCallback), RPC_S_OK);
    const Binding binding(u"Guarded");
    std::u16string echoed;
    ASSERT_EQ(probe::Echo(binding.Get(), u"in", echoed), RPC_S_OK);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.thread, probe::Record().procedureThread);
    // The client's thread only waits for the reply; callback and procedure run on another one.
    EXPECT_NE(g_seen.thread, static_cast<std::uint64_t>(pthread_self()));
    EXPECT_EQ(g_seen.binding, u"ncalrpc:[Guarded]");
    EXPECT_TRUE(g_seen.pidOfCaller);
    EXPECT_EQ(g_seen.version1, RPC_S_INVALID_ARG);
    EXPECT_EQ(g_seen.version2, RPC_S_OK);
    EXPECT_EQ(g_seen.version2Pid, ::getpid());
}

TEST_F(Call, ARefusalReachesTheClientAsTheCallbacksStatusAndNothingRuns)
{
    ASSERT_EQ(probe::Serve(u"Refusing", 1234, RecordingCallback), RPC_S_OK);
    const Binding binding(u"Refusing");
    // One of the runtime's own codes and one arbitrary number, to show that the status is passed
    // on unchanged.
    for (const RPC_STATUS answer : {RPC_S_ACCESS_DENIED, RPC_STATUS(1234)}) {
        g_seen.answer = answer;
        std::u16string echoed = u"untouched";
        EXPECT_EQ(probe::Echo(binding.Get(), u"in", echoed), answer);
        // A refused call leaves the output as the caller set it.
        EXPECT_EQ(echoed, u"untouched");
        // Zero means that no procedure has recorded its thread, so the refusal came before it.
        EXPECT_EQ(probe::Record().procedureThread, 0u);
    }
}

RPC_STATUS ThrowingCallback(RPC_IF_HANDLE, void*)
{
    throw std::runtime_error("identification failed");
}

// The exception must not leave the runtime's thread, where it would end the process. The client
// sees it as a denial, and the second call shows that the server still answers.
TEST_F(Call, ACallbackThatThrowsRefusesTheCall)
{
    ASSERT_EQ(probe::Serve(u"Throwing", 1234, ThrowingCallback), RPC_S_OK);
    const Binding binding(u"Throwing");
    std::u16string echoed;
    EXPECT_EQ(probe::Echo(binding.Get(), u"in", echoed), RPC_S_ACCESS_DENIED);
    // The server lives on.
    EXPECT_EQ(probe::Echo(binding.Get(), u"in", echoed), RPC_S_ACCESS_DENIED);
}

TEST_F(Call, TheCallerIsTheClientProcessAsTheKernelNamedIt)
{
    ASSERT_EQ(probe::Serve(u"WhoCalls"), RPC_S_OK);
    const Binding binding(u"WhoCalls");
    // Filled in by the procedure on the server's side and sent back. It holds the pid twice, from
    // the caller record and from the call attributes, and both have to agree.
    probe::Caller caller;
    ASSERT_EQ(probe::WhoCalls(binding.Get(), caller), RPC_S_OK);
    EXPECT_EQ(caller.pid, ::getpid());
    EXPECT_EQ(caller.uid, static_cast<std::int32_t>(::getuid()));
    EXPECT_EQ(caller.hasPidfd, 1) << "the caller's pidfd names its process";
    EXPECT_EQ(caller.attributesPid, ::getpid());
    EXPECT_EQ(caller.stringBinding, u"ncalrpc:[WhoCalls]");
}

TEST_F(Call, OutsideACallThereIsNoCaller)
{
    EXPECT_EQ(RpcCurrentCaller(), nullptr);
    RPC_CALL_ATTRIBUTES_V3_W attributes{};
    // Version and structure match, so the refusal can only be due to the missing call.
    attributes.Version = 3;
    EXPECT_EQ(RpcServerInqCallAttributesW(nullptr, &attributes), RPC_S_NO_CALL_ACTIVE);
    RPC_BINDING_HANDLE binding = nullptr;
    EXPECT_EQ(RpcServerInqBindingHandle(&binding), RPC_S_NO_CALL_ACTIVE);
}

TEST_F(Call, UnknownInterfacesAndProceduresAreRefused)
{
    ASSERT_EQ(probe::Serve(u"Known"), RPC_S_OK);
    const Binding binding(u"Known");
    std::vector<std::uint8_t> results;
    // Procedures count from zero, so the count itself is the first number out of range.
    EXPECT_EQ(probe::Raw(binding.Get(), probe::kProcedureCount, {}, results),
              RPC_S_PROCNUM_OUT_OF_RANGE);
    veyra::platform::rpc::InterfaceSpec other = probe::ClientSpec;
    // One flipped bit makes it another interface, although the procedure number would be valid.
    other.id.uuid.Data1 ^= 1;
    veyra::platform::rpc::ClientReply reply;
    EXPECT_EQ(veyra::platform::rpc::CallOverBinding(binding.Get(), other, probe::kEcho, {}, reply),
              RPC_S_UNKNOWN_IF);
    // Starts over from the real identifier, so that the major version is all that differs.
    other = probe::ClientSpec;
    other.id.majorVersion = 2;
    EXPECT_EQ(veyra::platform::rpc::CallOverBinding(binding.Get(), other, probe::kEcho, {}, reply),
              RPC_S_UNKNOWN_IF);
}

}  // namespace
