// Context handles: bound to their connection, refused when null or unknown,
// closed while other calls hold them, and run down when their client goes away.

#include "tests/platform/rpc/RpcTestPrefix.h"

#include "platform/rpc/ClientCall.h"
#include "platform/rpc/Wire.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using veyra::platform::rpc::WireWriter;

// Returns a copy taken under the lock, since the server's threads may add a rundown while a test
// polls.
std::vector<std::int32_t> Rundowns()
{
    const std::lock_guard lock(probe::Record().mutex);
    return probe::Record().rundowns;
}

// A read of the context `id`, sent as is.
RPC_STATUS RawRead(RPC_BINDING_HANDLE binding, std::uint64_t id)
{
    // The id goes first, then the second argument of ReadContext, here zero. Unlike the stub, this
    // takes any id over any binding, which lets tests send what a proper client would not.
    WireWriter in;
    in.U64(id);
    in.I32(0);
    std::vector<std::uint8_t> results;
    return probe::Raw(binding, probe::kReadContext, in.Data(), results);
}

class Context : public RpcTest {
protected:
    // The server runs in the test's own process, so that its record can be read directly, while
    // probe processes reach it under the same name.
    void SetUp() override { ASSERT_EQ(probe::Serve(u"Contexts"), RPC_S_OK); }
};

TEST_F(Context, IsOpenedReadAndClosed)
{
    const Binding binding(u"Contexts");
    void* context = nullptr;
    ASSERT_EQ(probe::OpenContext(binding.Get(), 7, context), RPC_S_OK);
    ASSERT_NE(context, nullptr);
    std::int32_t value = 0;
    ASSERT_EQ(probe::ReadContext(context, 0, value), RPC_S_OK);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(probe::CloseContext(context), RPC_S_OK);
    // Closing also clears the caller's handle.
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(probe::Events(), (std::vector<std::string>{"read 7", "close 7"}));
}

TEST_F(Context, ANullOrUnknownContextIsRefusedBeforeTheProcedure)
{
    const Binding binding(u"Contexts");
    void* context = nullptr;
    ASSERT_EQ(probe::OpenContext(binding.Get(), 8, context), RPC_S_OK);
    const std::uint64_t id = veyra::platform::rpc::ClientContextId(context);
    // An id of zero stands for the null context and has a status of its own; an id that was not
    // handed out is a mismatch.
    EXPECT_EQ(RawRead(binding.Get(), 0), RPC_X_SS_IN_NULL_CONTEXT);
    EXPECT_EQ(RawRead(binding.Get(), id + 1), RPC_X_SS_CONTEXT_MISMATCH);
    ASSERT_EQ(probe::CloseContext(context), RPC_S_OK);
    // Once closed, a formerly valid id is as unknown as any other.
    EXPECT_EQ(RawRead(binding.Get(), id), RPC_X_SS_CONTEXT_MISMATCH);
    // No "read 8" appears, so none of the refused reads got to the procedure.
    EXPECT_EQ(probe::Events(), (std::vector<std::string>{"close 8"}));
    // The client stub refuses a null handle itself.
    std::int32_t value = 0;
    EXPECT_EQ(probe::ReadContext(nullptr, 0, value), RPC_X_SS_IN_NULL_CONTEXT);
}

TEST_F(Context, BelongsToTheConnectionItWasOpenedOn)
{
    const Binding first(u"Contexts");
    const Binding second(u"Contexts");
    void* context = nullptr;
    ASSERT_EQ(probe::OpenContext(first.Get(), 9, context), RPC_S_OK);
    // The id is valid, but only on the first connection. The close that follows shows that the
    // attempt from the second did the context no harm.
    EXPECT_EQ(RawRead(second.Get(), veyra::platform::rpc::ClientContextId(context)),
              RPC_X_SS_CONTEXT_MISMATCH);
    EXPECT_EQ(probe::CloseContext(context), RPC_S_OK);
}

TEST_F(Context, OutlivesTheBindingItWasOpenedOver)
{
    // A bare handle instead of a Binding, as it is given up in the middle of the test.
    RPC_BINDING_HANDLE binding = probe::Bind(u"Contexts");
    void* context = nullptr;
    ASSERT_EQ(probe::OpenContext(binding, 10, context), RPC_S_OK);
    probe::Unbind(binding);
    std::int32_t value = 0;
    EXPECT_EQ(probe::ReadContext(context, 0, value), RPC_S_OK);
    EXPECT_EQ(value, 10);
    // Forgetting it on the client closes the connection, and the server runs it down.
    EXPECT_EQ(RpcSsDestroyClientContext(&context), RPC_S_OK);
    EXPECT_EQ(context, nullptr);
    // Polled, because the server notices the closed connection in its own time.
    EXPECT_TRUE(WaitUntil([] { return Rundowns() == std::vector<std::int32_t>{10}; }));
}

TEST_F(Context, AClientThatEndsWithoutClosingHasItsContextRunDown)
{
    auto client = StartProbe({"open", "Contexts", "42"});
    EXPECT_TRUE(Rundowns().empty());
    client->Kill();
    EXPECT_TRUE(WaitUntil([] { return Rundowns() == std::vector<std::int32_t>{42}; }));
    // A rundown is not recorded as a close; the two stay distinguishable.
    EXPECT_TRUE(probe::Record().closed.empty());
}

TEST_F(Context, ACloseWaitsForTheCallsThatHoldTheContext)
{
    const Binding binding(u"Contexts");
    void* context = nullptr;
    ASSERT_EQ(probe::OpenContext(binding.Get(), 11, context), RPC_S_OK);
    // Captured by value: the reader keeps its own pointer while the test closes the context.
    auto reading = std::async(std::launch::async, [context] {
        std::int32_t value = 0;
        const RPC_STATUS status = probe::ReadContext(context, 500, value);
        return status == RPC_S_OK ? value : -1;
    });
    // Time for the read to get inside, yet well short of the 500 ms it stays there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A copy, since closing sets its argument to null.
    void* closing = context;
    ASSERT_EQ(probe::CloseContext(closing), RPC_S_OK);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reading.get(), 11);
    // The order is the proof: the close was requested during the read but took effect after it.
    EXPECT_EQ(probe::Events(), (std::vector<std::string>{"read 11", "close 11"}));
}

TEST_F(Context, ARundownWaitsForTheCallsThatHoldTheContext)
{
    auto client = StartProbe({"read", "Contexts", "12"});
    // The probe's read holds the context for two seconds; its client goes
    // away in the middle of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client->Kill();
    EXPECT_TRUE(WaitUntil([] { return Rundowns() == std::vector<std::int32_t>{12}; }));
    // The read finishes although its client is gone, and only then is the context run down.
    EXPECT_EQ(probe::Events(), (std::vector<std::string>{"read 12", "rundown 12"}));
}

}  // namespace
