// Starting and stopping the control server on a host: the endpoint bound with
// the host's descriptor, the interface registered with the caller admission,
// and the listening that Start waits in.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "rpc/RpcServerHost.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/rpc/ControlServerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlClientRun.h"
#include "tests/support/WaitUntil.h"
#include "transform/ControlAllowList.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <iterator>

namespace {

using Tavrel::Veyra::RpcServer::CreateOrGetRpcServer;
using Tavrel::Veyra::RpcServer::RpcServerHost;

class Start : public ::testing::Test {
protected:
    // The logger stays: runtime threads may log until the process ends.
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug)); }

    RpcServerHost* Host()
    {
        RpcServerHost* host = CreateOrGetRpcServer(
            kDmftRpcEndpoint, std::vector<std::u16string>(std::begin(kControlAllowList),
                                                          std::end(kControlAllowList)));
        host->openCallback = &CMft0::RPC_D_RemoteOpen;
        host->executeCallback = &CMft0::RPC_D_ExecuteCommand;
        host->closeCallback = &CMft0::RPC_D_RemoteClose;
        return host;
    }

    static bool Listening(RpcServerHost* host)
    {
        return veyra::test::WaitUntil([host] { return host->listening.load() == 1; },
                                      std::chrono::seconds(20));
    }

    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(Start, StopBeforeStartHasNothingToStop)
{
    RpcServerHost* host = Host();
    log_->clear();
    EXPECT_EQ(host->Stop(), RPC_S_OK);
    EXPECT_EQ(log_->messages(), std::vector<std::string>{"rpc server already stopped"});
}

TEST_F(Start, ServesTheEndpointToAdmittedCallersUntilStopped)
{
    RpcServerHost* host = Host();
    auto started = std::async(std::launch::async, [host] { return host->Start(); });
    ASSERT_TRUE(Listening(host));
    // The Everyone entry of the host's descriptor opens the socket to every user.
    struct stat socket {};
    ASSERT_EQ(::stat((prefix_.Path() / "rpc" / "VeyraDMFTRpcEndpoint").c_str(), &socket), 0);
    EXPECT_EQ(socket.st_mode & 0777, 0666u);

    veyra::test::StageControlClient(prefix_.Path());
    const veyra::test::ToolRun admitted =
        veyra::test::RunControlClient({"status"}, prefix_.Scratch());
    EXPECT_EQ(admitted.exitCode, 0) << admitted.err;
    EXPECT_EQ(admitted.out, "{\n\t\"dmft_status\" : 0\n}\n");
    // This test program is no companion application.
    {
        veyra::test::ControlClient client;
        EXPECT_EQ(client.Open(), RPC_S_ACCESS_DENIED);
    }

    EXPECT_EQ(started.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(host->Stop(), RPC_S_OK);
    EXPECT_TRUE(log_->contains("stop rpc server"));
    ASSERT_EQ(started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(started.get(), RPC_S_OK);
    EXPECT_EQ(host->listening, 0);

    // After Start has returned there is nothing to stop, and the interface is gone.
    log_->clear();
    EXPECT_EQ(host->Stop(), RPC_S_OK);
    EXPECT_TRUE(log_->contains("rpc server already stopped"));
    const veyra::test::ToolRun after = veyra::test::RunControlClient({"status"}, prefix_.Scratch());
    EXPECT_EQ(after.exitCode, 3) << after.err;
}

TEST_F(Start, AnEndpointThatStaysTakenIsTriedAHundredTimes)
{
    // Another process serves the endpoint for the whole of Start.
    veyra::test::ChildProcess holder(RPC_PROBE, {"serve", "VeyraDMFTRpcEndpoint"});
    ASSERT_TRUE(holder.WaitForOutput("ready\n"));
    RpcServerHost* host = Host();
    log_->clear();
    const auto began = std::chrono::steady_clock::now();
    // Nothing could be bound, so listening cannot begin and the wait ends at once.
    EXPECT_EQ(host->Start(), RPC_S_NOT_LISTENING);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(9900));
    EXPECT_EQ(log_->count("RpcServerUseProtseqEp status:1740"), 101u);
    for (const veyra::LoggedRecord& record : log_->records()) {
        EXPECT_EQ(record.severity, veyra::Severity::Error);
        EXPECT_EQ(record.function, "Tavrel::Veyra::RpcServer::RpcServerHost::Start");
    }
}

TEST_F(Start, AHostWithoutDataServesNothing)
{
    RpcServerHost* host = CreateOrGetRpcServer(u"", {kControlAllowList[0]});
    EXPECT_EQ(host->Start(), RPC_S_INVALID_ARG);
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path() / "rpc"));
    EXPECT_EQ(host->Stop(), RPC_S_OK);
}

}  // namespace
