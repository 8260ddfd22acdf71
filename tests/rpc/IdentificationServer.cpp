/*
 * Serves the probe interface with a security callback supplied by the test, and runs real programs
 * that call it. The runtime gets a plain function, which forwards to a hook kept in one global
 * under a mutex. Tests therefore keep one server alive at a time: a second constructor would
 * replace the hook, and either destructor clears it. CallStatus starts a caller on the endpoint
 * and turns its printed line into a number.
 */
#include "tests/rpc/IdentificationServer.h"

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "tests/platform/rpc/ProbeInterface.h"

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
        // The hook is copied under the lock and run outside it, so a slow hook does not hold up
        // other callers.
        const std::lock_guard lock(hookMutex);
        hook = installedHook;
    }
    return hook ? hook(context) : RPC_S_ACCESS_DENIED;
}

}  // namespace

IdentificationServer::IdentificationServer(SecurityHook hook)
{
    {
        const std::lock_guard lock(hookMutex);
        installedHook = std::move(hook);
    }
    status_ = probe::Serve(kProbeEndpoint, RPC_C_LISTEN_MAX_CALLS_DEFAULT, ProbeSecurityCallback);
}

IdentificationServer::~IdentificationServer()
{
    // Unregistering comes first and waits for running calls, so none of them finds the hook
    // already cleared.
    RpcServerUnregisterIf(probe::ServerInterface(), nullptr, 1);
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

int CallStatus(const std::filesystem::path& program)
{
    ChildProcess caller(program, {platform::Utf16ToUtf8(kProbeEndpoint)});
    caller.WaitForOutput("\n");
    if (caller.WaitForExit() != 0) {
        return -1;
    }
    std::istringstream printed(caller.Output());
    std::string word;
    int status = -1;
    printed >> word >> status;
    return word == "status" ? status : -1;
}

}  // namespace veyra::test
