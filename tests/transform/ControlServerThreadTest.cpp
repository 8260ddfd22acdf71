// The control server thread that transforms start: one per process however
// many are constructed at once, serving beyond the transform that started it,
// and its end when the server stops or cannot start.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/atl/ComObject.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlClientRun.h"
#include "tests/support/ControlServerReady.h"
#include "tests/support/WaitUntil.h"
#include "transform/ControlServer.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

ComPtr<IMFTransform> Construct()
{
    ATL::CComObject<CMft0>* created = nullptr;
    EXPECT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
    return ComPtr<IMFTransform>(created);
}

class ControlServerThread : public ::testing::Test {
protected:
    // The logger stays: the server's threads may log until the process ends.
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug)); }

    bool Ended()
    {
        return veyra::test::WaitUntil(
            [this] { return log_->count("rpc server exited, status:0") == 1; },
            std::chrono::seconds(20));
    }

    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(ControlServerThread, TheFirstTransformStartsItAndLaterOnesDoNot)
{
    EXPECT_EQ(LiveRpcServerHost.load(), nullptr);
    const ComPtr<IMFTransform> first = Construct();
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    const ComPtr<IMFTransform> second = Construct();
    const ComPtr<IMFTransform> third = Construct();
    EXPECT_EQ(log_->count("Create a new RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"), 1u);
    EXPECT_EQ(log_->count("start rpc , EndPoint:VeyraDMFTRpcEndpoint"), 1u);
    // Later constructions find the live host and start no thread at all.
    EXPECT_EQ(log_->count("rpc server need to create again"), 0u);
}

TEST_F(ControlServerThread, TransformsConstructedTogetherLeaveOneServingThread)
{
    constexpr int kTransforms = 16;
    std::vector<ComPtr<IMFTransform>> transforms(kTransforms);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTransforms; ++i) {
        threads.emplace_back([&transforms, i] { transforms[i] = Construct(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    EXPECT_EQ(log_->count("Init DMFT0"), static_cast<std::size_t>(kTransforms));
    // Threads that started before the first had claimed the server end at once
    // ("rpc server need to create again"); once it is claimed none gets past.
    EXPECT_EQ(log_->count("Create a new RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"), 1u);
    EXPECT_EQ(log_->count("start rpc , EndPoint:VeyraDMFTRpcEndpoint"), 1u);
}

TEST_F(ControlServerThread, OfThreadsStartedTogetherOneServesAndTheOthersEndAtOnce)
{
    ATL::CComObject<CMft0>* created = nullptr;
    ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
    const ComPtr<IMFTransform> transform(created);
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    CMft0::StopRpcServer();
    ASSERT_TRUE(Ended());
    log_->clear();
    // Threads started at once, as constructions that all find no live host
    // start them. The one that claims the server keeps running, so none is joined.
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    for (int i = 0; i < kThreads; ++i) {
        std::thread([&ready] {
            ++ready;
            while (ready < kThreads) {
                std::this_thread::yield();
            }
            CMft0::RpcWorkerThread();
        }).detach();
    }
    EXPECT_TRUE(veyra::test::WaitUntil(
        [this] { return log_->count("rpc server need to create again") == kThreads - 1; },
        std::chrono::seconds(20)));
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    EXPECT_EQ(log_->count("start rpc , EndPoint:VeyraDMFTRpcEndpoint"), 1u);
    EXPECT_EQ(log_->count("Create a new RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"), 1u);
    EXPECT_EQ(log_->count("Get a exist RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"), 0u);
}

TEST_F(ControlServerThread, TheServerOutlivesTheTransformThatStartedIt)
{
    ComPtr<IMFTransform> transform = Construct();
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    veyra::test::StageControlClient(prefix_.Path());
    const veyra::test::ToolRun alive = veyra::test::RunControlClient({"status"}, prefix_.Scratch());
    EXPECT_EQ(alive.out, "{\n\t\"dmft_status\" : 1\n}\n") << alive.err;
    transform.Reset();
    EXPECT_TRUE(log_->contains("CMft0 quit"));
    const veyra::test::ToolRun gone = veyra::test::RunControlClient({"status"}, prefix_.Scratch());
    EXPECT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_EQ(gone.out, "{\n\t\"dmft_status\" : 4\n}\n");
}

TEST_F(ControlServerThread, StoppingItEndsTheThreadAndTheNextTransformStartsAnother)
{
    const ComPtr<IMFTransform> first = Construct();
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    CMft0::StopRpcServer();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(LiveRpcServerHost.load(), nullptr);
    // The stop is logged on this thread, the end on the server's, in either order.
    EXPECT_TRUE(log_->contains("stop rpc server"));
    const std::vector<std::string> messages = log_->messages();
    const auto forgotten = std::find(messages.begin(), messages.end(),
                                     "Destory RpcServerHost, endpoint:VeyraDMFTRpcEndpoint");
    ASSERT_NE(forgotten, messages.end());
    EXPECT_NE(std::find(forgotten, messages.end(), "delete RpcDataManager"), messages.end());

    const ComPtr<IMFTransform> second = Construct();
    ASSERT_TRUE(veyra::test::WaitForControlServer());
    EXPECT_EQ(log_->count("Create a new RpcServerHost, endpoint:VeyraDMFTRpcEndpoint"), 2u);
    veyra::test::StageControlClient(prefix_.Path());
    EXPECT_EQ(veyra::test::RunControlClient({"status"}, prefix_.Scratch()).exitCode, 0);
}

TEST_F(ControlServerThread, StoppingWithoutALiveServerDoesNothing)
{
    CMft0::StopRpcServer();
    EXPECT_TRUE(log_->messages().empty());
}

TEST_F(ControlServerThread, AServerThatCannotStartIsLoggedAndForgotten)
{
    // Another process holds the endpoint: the bind is tried for ten seconds,
    // and listening cannot begin.
    veyra::test::ChildProcess holder(RPC_PROBE, {"serve", "VeyraDMFTRpcEndpoint"});
    ASSERT_TRUE(holder.WaitForOutput("ready\n"));
    const ComPtr<IMFTransform> transform = Construct();
    ASSERT_TRUE(
        veyra::test::WaitUntil([this] { return log_->contains("rpc server exited, status:1715"); },
                               std::chrono::seconds(30)));
    EXPECT_EQ(LiveRpcServerHost.load(), nullptr);
    std::vector<std::string> tail;
    bool failed = false;
    for (const std::string& message : log_->messages()) {
        failed = failed || message == "rpc server already stopped";
        if (failed) {
            tail.push_back(message);
        }
    }
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "rpc server already stopped", "start rpc server failed, status:1715",
                        "Destory RpcServerHost, endpoint:VeyraDMFTRpcEndpoint",
                        "delete RpcDataManager", "rpc server exited, status:1715"}));
}

}  // namespace
