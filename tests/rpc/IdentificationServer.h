#pragma once
// The runtime tests' probe interface served in the test's own prefix, its
// security callback handed to the test, and callers started as real processes.

#include "platform/rpc/Rpc.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <functional>
#include <string>

namespace veyra::test {

inline constexpr char16_t kProbeEndpoint[] = u"VeyraIdentificationProbe";

// What the security callback of the probe interface does for each call.
using SecurityHook = std::function<RPC_STATUS(void* context)>;

class IdentificationServer {
public:
    // Binds the endpoint in the current prefix and registers the interface.
    explicit IdentificationServer(SecurityHook hook);
    ~IdentificationServer();
    IdentificationServer(const IdentificationServer&) = delete;
    IdentificationServer& operator=(const IdentificationServer&) = delete;

    RPC_STATUS Status() const { return status_; }

private:
    RPC_STATUS status_ = RPC_S_OK;
};

// The built probes: with a version resource (file 1.2, product 7.8) and without.
std::filesystem::path CallerProbe();
std::filesystem::path PlainCallerProbe();

// Copies a program to C:\Tools\<name> of the prefix and returns its host path.
std::filesystem::path InstallTool(const std::filesystem::path& prefix,
                                  const std::filesystem::path& program, const std::string& name);

// Runs a caller to the end (bounded) and returns the status it printed, or -1.
int CallStatus(const std::filesystem::path& program);

}  // namespace veyra::test
