#pragma once
// The control client as its package runs it: veyra-ctl staged in a test's
// prefix as the package of the allow-list's first entry and started by the
// package launcher in its sandbox, so that the control server admits it.
// The test program defines VEYRA_CTL and VEYRA_RUN, the built programs.

#include "tests/support/Packages.h"
#include "tests/support/ToolRun.h"
#include "transform/ControlAllowList.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veyra::test {

inline void StageControlClient(const std::filesystem::path& prefix)
{
    PackageFields fields;
    fields.command = "bin/veyra-ctl";
    StagePackage(prefix, fields, {VEYRA_CTL});
}

// Runs the staged client with `arguments`; its output is kept in `scratch`.
inline ToolRun RunControlClient(const std::vector<std::string>& arguments,
                                const std::filesystem::path& scratch)
{
    const std::u16string family = kControlAllowList[0];
    std::vector<std::string> command{std::string(family.begin(), family.end())};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunTool(VEYRA_RUN, command, scratch);
}

}  // namespace veyra::test
