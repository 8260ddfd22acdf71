// A transform constructed in a fresh prefix leaves the default record in the
// registry, as the platform's registry tool shows it.

#include "platform/atl/ComObject.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ControlServerReady.h"
#include "tests/support/ToolRun.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingsEndToEndTest, FreshTransformStoresTheDefaultRecord)
{
    veyra::test::TemporaryPrefix prefix;
    {
        ATL::CComObject<CMft0>* created = nullptr;
        ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        const ComPtr<IMFTransform> transform(created);
        // Its control server is done with the prefix before the prefix goes.
        ASSERT_TRUE(veyra::test::WaitForControlServer());
    }

    // The default record in the tool's hexadecimal: versions 1 and 1, "1.0.0"
    // with 11 NUL units, then each setting's default and status: AutoFraming
    // switch, part of body, multiple people, SuperResolution, AutoScene switch,
    // backlight, low light, rotation, debug.
    std::string record = "0100000001000000";
    record += "31002E0030002E003000" + std::string(44, '0');
    for (const char* pair : {"0000000000000000", "0200000002000000", "0100000001000000",
                             "0100000001000000", "0100000001000000", "0100000001000000",
                             "0100000001000000", "0000000000000000", "0000000000000000"}) {
        record += pair;
    }
    ASSERT_EQ(record.size(), 224u);

    const veyra::test::ToolRun query = veyra::test::RunTool(
        VEYRA_REG_TOOL, {"query", "HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings"}, prefix.Scratch());
    EXPECT_EQ(query.exitCode, 0);
    EXPECT_EQ(query.out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n    1.2    REG_BINARY    " +
                  record + "\n");
}

}  // namespace
