// The hardware inventory that the first construction of the process starts.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/atl/ComObject.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/wmi/FakeMachine.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The same text opens and closes an inventory: one record means it has begun, two that it has
// ended.
constexpr const char* kBoundary = " HardwareInfo==========";

class Mft0Inventory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug)); }
    // The inventory's thread has ended its records before the logger goes.
    void TearDown() override { veyra::UninstallLogger(); }

    static ComPtr<IMFTransform> Create()
    {
        ATL::CComObject<CMft0>* created = nullptr;
        EXPECT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        return ComPtr<IMFTransform>(created);
    }

    // Waits up to ten seconds for `count` boundary records.
    bool WaitForBoundaries(std::size_t count)
    {
        // Counts the sleeps, not the clock: at most 2000 rounds of 5 ms, so the real wait can run
        // somewhat over ten seconds.
        for (auto waited = 0ms; waited < 10s; waited += 5ms) {
            if (log_->count(kBoundary) >= count) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(Mft0Inventory, ConstructionLogsTheWholeInventoryOfThisMachineOnAThreadOfItsOwn)
{
    // The inventory starts once per process and the fixture does not reset that, so this test
    // needs a process in which none has started yet.
    const ComPtr<IMFTransform> transform = Create();
    EXPECT_EQ(InventoryStarted, 1);
    ASSERT_TRUE(WaitForBoundaries(2));

    std::vector<std::string> headings;
    for (const veyra::LoggedRecord& record : log_->records()) {
        // Picks the records that mark the structure: the two boundaries, the user's record and the
        // messages that end in a colon. The detail records between them depend on the machine and
        // are left out of the comparison.
        if (record.message.find("HardwareInfo") != std::string::npos ||
            record.message.starts_with("CurrentUser:") || record.message.ends_with(":")) {
            // The user's record carries a value behind the colon; cutting it down to the prefix
            // makes the list the same on every machine.
            headings.push_back(record.message.starts_with("CurrentUser:") ? "CurrentUser:"
                                                                          : record.message);
        }
        if (record.function == "CMft0::RetrieveHardwareInfo") {
            EXPECT_EQ(record.severity, veyra::Severity::Info) << record.message;
            // The record names the inventory's thread, not the constructing one.
            const std::string ownThread = "[" + std::to_string(gettid()) + "]";
            EXPECT_EQ(record.text.find(ownThread), std::string::npos) << record.text;
        }
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{
                  kBoundary, "CurrentUser:", "OperatingSystem:", "VideoController:", "DiskDrive:",
                  "BaseBoard:", "BIOS:", "PhysicalMemory:", "Processor:", kBoundary}));
    // The list above has shown that a record starts with this text, so contains compares whole
    // messages here. The check therefore demands that something follows the colon.
    EXPECT_FALSE(log_->contains("CurrentUser:"));
}

TEST_F(Mft0Inventory, SeveralTransformsShareOneInventory)
{
    const veyra::test::FakeMachine machine;
    {
        const ComPtr<IMFTransform> first = Create();
        const ComPtr<IMFTransform> second = Create();
        // Waiting inside the block lets the inventory end while both transforms are alive; the
        // third is created after they are released.
        ASSERT_TRUE(WaitForBoundaries(2));
    }
    // Also once the first inventory has ended.
    const ComPtr<IMFTransform> third = Create();
    // Records that must not come cannot be waited for, so a second inventory gets 200 ms in which
    // it would show itself.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(log_->count(kBoundary), 2u);
    EXPECT_EQ(log_->count("OperatingSystem:"), 1u);
    // Three constructions were logged, so the single inventory is not due to a transform that
    // failed to start.
    EXPECT_EQ(log_->count("Init DMFT0"), 3u);
}

}  // namespace
