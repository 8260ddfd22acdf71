#pragma once
// The package identity of a process, from the sandbox it runs in.

#include "platform/appmodel/PackageStore.h"
#include "platform/security/Process.h"

#include <optional>

namespace veyra::platform::appmodel {

inline constexpr char kSandboxMetadata[] = ".flatpak-info";

// The identity of the process, read through its root as the kernel shows it.
// nullopt with APPMODEL_ERROR_NO_PACKAGE for a process without one,
// ERROR_ACCESS_DENIED when its root cannot be looked into, ERROR_INVALID_HANDLE
// when it has ended.
std::optional<PackageIdentity> ProcessPackage(const ProcessObject& process, LONG& error);

}  // namespace veyra::platform::appmodel
