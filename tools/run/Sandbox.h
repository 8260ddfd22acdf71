#pragma once
// How a staged package runs: in an application sandbox made by bubblewrap,
// whose root holds the sandbox metadata that gives its processes the
// package's identity.

#include "platform/appmodel/PackageStore.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veyra::run {

inline constexpr char kBubblewrap[] = "/usr/bin/bwrap";

// The sandbox metadata (/.flatpak-info) of a process of the package.
std::string SandboxMetadata(const platform::appmodel::PackageIdentity& package);

// The bubblewrap command line, program name first, that runs the package's
// command with `arguments`. The sandbox sees the system's /usr, the package's
// folder and the prefix's RPC endpoint folder (both read-only), each at its host
// path, so that the package's executable and the endpoints keep their paths;
// its metadata comes from the descriptor `metadataFd`.
std::vector<std::string> SandboxCommand(const platform::appmodel::PackageIdentity& package,
                                        const std::filesystem::path& prefix, int metadataFd,
                                        const std::vector<std::string>& arguments);

// A descriptor holding the metadata text, open across exec; -1 on failure.
int MetadataDescriptor(const std::string& metadata);

}  // namespace veyra::run
