// The control client as the install step leaves it: the host programs'
// veyra-ctl starts the packaged client in its sandbox, and the control server,
// registered with the caller admission and the deployment's allow-list,
// answers it. The same client run any other way is refused.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/RpcSecurityCallback.h"
#include "rpc/RpcServerHost.h"
#include "tests/support/ChildProcess.h"
#include "transform/ControlAllowList.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using veyra::test::ChildProcess;

// The build installed into a folder of the test's own (DESTDIR), where the
// configured prefix and install folder lie below that folder.
class ControlClientAdmission : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        image_ = pattern;
        setenv("DESTDIR", image_.c_str(), 1);
        ChildProcess install(VEYRA_CMAKE, {"--install", VEYRA_BUILD_FOLDER});
        ASSERT_EQ(install.WaitForExit(std::chrono::minutes(2)), 0);
        unsetenv("DESTDIR");
        // Kept to the end: the runtime's threads may log until the process ends.
        ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug));
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(image_, ignored);
    }

    void SetUp() override
    {
        prefix_ = image_.string() + VEYRA_CONFIGURED_PREFIX;
        setenv("VEYRA_PREFIX", prefix_.c_str(), 1);
        log_->clear();
        std::vector<std::u16string> allowed(std::begin(kControlAllowList),
                                            std::end(kControlAllowList));
        auto* host = Tavrel::Veyra::RpcServer::CreateOrGetRpcServer(kDmftRpcEndpoint, allowed);
        host->openCallback = &CMft0::RPC_D_RemoteOpen;
        host->executeCallback = &CMft0::RPC_D_ExecuteCommand;
        host->closeCallback = &CMft0::RPC_D_RemoteClose;
        ASSERT_EQ(RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), 10,
                                         const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr),
                  RPC_S_OK);
        ASSERT_EQ(RpcServerRegisterIf3(DmftRpc_v1_0_s_ifspec, nullptr, nullptr,
                                       RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY, 1234, 0,
                                       Tavrel::Veyra::RpcServer::RpcSecurityCallback, nullptr),
                  RPC_S_OK);
    }

    std::filesystem::path HostProgram(const std::string& name) const
    {
        return image_.string() + VEYRA_INSTALLED_PROGRAMS + "/" + name;
    }

    static inline std::filesystem::path image_;
    std::filesystem::path prefix_;
    static inline std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(ControlClientAdmission, TheInstalledClientIsAdmitted)
{
    ChildProcess client(HostProgram("veyra-ctl"), {"status"});
    EXPECT_TRUE(client.WaitForOutput("}")) << client.Output();
    EXPECT_EQ(client.WaitForExit(), 0);
    EXPECT_NE(client.Output().find("\"dmft_status\" : "), std::string::npos) << client.Output();
    EXPECT_FALSE(log_->contains("Security - Checking Security Failed ,veyra-ctl"));
}

TEST_F(ControlClientAdmission, TheSameClientOutsideItsPackageIsRefused)
{
    const std::filesystem::path tools = prefix_ / "drive_c" / "Tools";
    std::filesystem::create_directories(tools);
    const struct {
        const char* what;
        std::filesystem::path copy;
    } copies[] = {
        {"a copy outside the prefix", image_ / "veyra-ctl"},
        {"a copy in the prefix", tools / "veyra-ctl.exe"},
        {"a copy renamed after the package", tools / "Tavrel.VeyraControl_n1e5az4kkwpja.exe"},
    };
    for (const auto& copy : copies) {
        std::filesystem::copy_file(VEYRA_CTL, copy.copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ChildProcess client(copy.copy, {"status"});
        EXPECT_EQ(client.WaitForExit(), 4) << copy.what;
        EXPECT_EQ(client.Output(), "") << copy.what;
    }
}

}  // namespace
