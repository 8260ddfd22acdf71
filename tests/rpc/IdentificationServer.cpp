#include "tests/rpc/IdentificationServer.h"

#include "platform/text/StringConversion.h"
#include "tests/rpc/ProbeInterface.h"
#include "tests/support/ToolRun.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace veyra::test {
namespace {

std::mutex hookMutex;
SecurityHook installedHook;

RPC_STATUS ProbeSecurityCallback(RPC_IF_HANDLE, void* context)
{
    SecurityHook hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = installedHook;
    }
    return hook ? hook(context) : RPC_S_ACCESS_DENIED;
}

RPC_IF_HANDLE ProbeHandle()
{
    return const_cast<platform::rpc::InterfaceSpec*>(&kProbeInterface);
}

}  // namespace

IdentificationServer::IdentificationServer(SecurityHook hook)
{
    {
        const std::lock_guard lock(hookMutex);
        installedHook = std::move(hook);
    }
    std::u16string protocol = u"ncalrpc";
    std::u16string endpoint = kProbeEndpoint;
    status_ = RpcServerUseProtseqEpW(protocol.data(), RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                     endpoint.data(), nullptr);
    if (status_ == RPC_S_OK) {
        status_ = RpcServerRegisterIf3(
            ProbeHandle(), nullptr, nullptr, RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY,
            RPC_C_LISTEN_MAX_CALLS_DEFAULT, 0, ProbeSecurityCallback, nullptr);
    }
}

IdentificationServer::~IdentificationServer()
{
    RpcServerUnregisterIf(ProbeHandle(), nullptr, 1);
    const std::lock_guard lock(hookMutex);
    installedHook = nullptr;
}

std::filesystem::path CallerProbe()
{
    return VEYRA_CALLER_PROBE;
}

std::filesystem::path PlainCallerProbe()
{
    return VEYRA_PLAIN_CALLER_PROBE;
}

std::filesystem::path InstallTool(const std::filesystem::path& prefix,
                                  const std::filesystem::path& program, const std::string& name)
{
    const std::filesystem::path folder = prefix / "drive_c" / "Tools";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(program, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
    return folder / name;
}

int CallStatus(const std::filesystem::path& program, const std::filesystem::path& scratch)
{
    const std::filesystem::path output = scratch / (program.filename().string() + ".out");
    std::filesystem::remove(output);
    ChildProcess caller(program, {platform::Utf8FromWide(kProbeEndpoint)}, output);
    if (caller.WaitForExit(std::chrono::seconds(30)) != 0) {
        return -1;
    }
    std::istringstream printed(FileContent(output));
    std::string word;
    int status = -1;
    printed >> word >> status;
    return word == "status" ? status : -1;
}

}  // namespace veyra::test
