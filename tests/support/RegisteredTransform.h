#pragma once
// The transform installed in a test's own prefix and registered there, as its
// installer does on a user's machine.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

namespace veyra::test {

// `regsvr` is the built veyra-regsvr. A failed registration is a fatal test
// failure: call it from SetUp, or through ASSERT_NO_FATAL_FAILURE.
inline void InstallAndRegisterTransform(const TemporaryPrefix& prefix, const char* regsvr)
{
    InstallModules(prefix.Path());
    const ToolRun registration =
        RunTool(regsvr, {"/s", "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"}, prefix.Scratch());
    ASSERT_EQ(registration.exitCode, 0) << registration.out << registration.err;
}

}  // namespace veyra::test
