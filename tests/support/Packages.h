#pragma once
// Staged packages and processes that run in their sandbox, in a test's prefix.

#include "platform/appmodel/PackageStore.h"
#include "tests/support/ChildProcess.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veyra::test {

struct PackageFields {
    std::string name = "Tavrel.VeyraControl";
    std::string publisher = "CN=Tavrel";
    std::string version = "1.0.0.0";
    std::string architecture = "x64";
    std::string origin = "DeveloperUnsigned";  // left out when empty
    std::string command;                       // "bin/<file name>" of a program
};

// The metadata text of a package.
std::string PackageMetadataText(const PackageFields& fields);

// Stages a package in the prefix's package store: its metadata, the programs
// in bin/ and the platform library in lib/, as the install step lays them.
// The folder is named after the full name the metadata gives.
platform::appmodel::PackageIdentity StagePackage(
    const std::filesystem::path& prefix, const PackageFields& fields,
    const std::vector<std::filesystem::path>& programs);

// A program of a staged package run by the package launcher's own sandbox
// command; Pid() is the program's process, not bubblewrap's.
class SandboxedProcess {
public:
    // The launcher's command is changed by `edit`, when given, before it starts.
    SandboxedProcess(const platform::appmodel::PackageIdentity& package,
                     const std::filesystem::path& prefix, const std::vector<std::string>& arguments,
                     const std::function<void(std::vector<std::string>& command)>& edit = {});
    ~SandboxedProcess();

    pid_t Pid() const { return pid_; }
    // bubblewrap, whose standard output is the program's.
    ChildProcess& Launcher() { return *launcher_; }

private:
    int metadataFd_ = -1;
    std::unique_ptr<ChildProcess> launcher_;
    pid_t pid_ = -1;
};

}  // namespace veyra::test
