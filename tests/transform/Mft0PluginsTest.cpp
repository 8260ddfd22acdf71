/*
 * Constructs CMft0 objects against a temporary install folder and checks what becomes of the
 * plug-in libraries there. Three outcomes are covered: a full set is loaded in a fixed order, an
 * empty folder is tolerated, and a file whose state cannot be determined makes the creation fail.
 * The fixture installs an in-memory logger before any object is built, since the order of loading
 * and announcing is read from its records.
 */
#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/atl/ComObject.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class Mft0PluginsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inventory's thread would log beside the test's records.
        InventoryStarted = 1;
        ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug));
    }
    // The logger stays to the end of the process (each case runs in one of its
    // own): the control server thread a construction starts may still log.

    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(Mft0PluginsTest, ConstructionLoadsTheFourPluginsInPriorityOrder)
{
    veyra::test::InstallModules(prefix_.Path());
    // CreateInstance hands back an object with a reference count of zero. The ComPtr below takes
    // the first reference and so keeps the raw pointer valid for the rest of the test.
    ATL::CComObject<CMft0>* mft = nullptr;
    ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&mft), S_OK);
    const ComPtr<IMFTransform> transform(mft);

    std::vector<std::string> names;
    for (const Transform* plugin : Mft0TestPeer::Plugins(*mft).transforms()) {
        names.push_back(plugin->getName());
        EXPECT_TRUE(plugin->isEnabled()) << plugin->getName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FaceDetectDLL.dll", "AutoFramingDLL.dll",
                                               "AutoScene.dll", "ImageScalingDLL.dll"}));
    // The plug-ins load before the object announces itself.
    const std::vector<std::string> messages = log_->messages();
    // If the load record is missing, the search gives end(), which is not less than any position,
    // so the comparison fails then too.
    const auto loaded = std::find(messages.begin(), messages.end(),
                                  "Load Library succeed, pathC:\\Program Files\\Tavrel\\Veyra\\"
                                  "ImageScalingDLL.dll");
    EXPECT_LT(loaded, std::find(messages.begin(), messages.end(), "Init DMFT0"));
}

TEST_F(Mft0PluginsTest, ConstructionGoesOnWithoutPlugins)
{
    ATL::CComObject<CMft0>* mft = nullptr;
    ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&mft), S_OK);
    const ComPtr<IMFTransform> transform(mft);
    EXPECT_TRUE(Mft0TestPeer::Plugins(*mft).transforms().empty());
}

TEST_F(Mft0PluginsTest, UnknowableLibraryFileFailsTheConstructionAsOutOfMemory)
{
    veyra::test::InstallModules(prefix_.Path(), {"AutoScene.dll"});
    // The link's target is relative to its own folder, so it points at itself and cannot be
    // resolved: the file is neither present nor plainly absent. create_symlink throws if the name
    // is already taken, so the module must not have been installed under it.
    std::filesystem::create_symlink("AutoScene.dll",
                                    veyra::test::InstallFolderIn(prefix_.Path()) / "AutoScene.dll");
    ATL::CComObject<CMft0>* mft = nullptr;
    EXPECT_EQ(ATL::CComObject<CMft0>::CreateInstance(&mft), E_OUTOFMEMORY);
    EXPECT_EQ(mft, nullptr);
    EXPECT_FALSE(log_->contains("Init DMFT0"));
}

}  // namespace
