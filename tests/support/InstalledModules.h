#pragma once
// The built modules in a test's own prefix, where cmake --install would put them.

#include <filesystem>
#include <string>
#include <vector>

namespace veyra::test {

// <prefix>/drive_c/Program Files/Tavrel/Veyra: C:\Program Files\Tavrel\Veyra\ on the host.
std::filesystem::path InstallFolderIn(const std::filesystem::path& prefix);

// "Veyra.dll", "FaceDetect.dll" and the four plug-in libraries.
std::vector<std::string> ModuleNames();

// The built file of one of ModuleNames().
std::filesystem::path BuiltModule(const std::string& name);

// Copies every built module but those in `omit` into the prefix's install
// folder, creating it. Copies, not links: each prefix holds files of its own,
// as separate installations would.
void InstallModules(const std::filesystem::path& prefix, const std::vector<std::string>& omit = {});

}  // namespace veyra::test
