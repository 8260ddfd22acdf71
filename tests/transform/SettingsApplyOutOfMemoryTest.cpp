// Memory that runs out while a settings record is applied can cost its log rows, never
// the application itself.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "tests/transform/FailingAllocation.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

bool SameRecord(const DmftSettings& a, const DmftSettings& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every allocation of one application (its records included) fails once, in turn.
TEST(SettingsApplyOutOfMemory, RecordIsStoredAndAnnouncedWhateverLoggingLoses)
{
    const auto sink = std::make_shared<veyra::MemorySink>();
    ASSERT_TRUE(veyra::InstallLogger({sink}, veyra::Severity::Debug));
    DmftSettings applied;
    applied.ulRotate_Status = 2;
    applied.ulDebug_Status = 1;
    bool failed = true;
    for (std::size_t nth = 0; failed; ++nth) {
        SCOPED_TRACE(nth);
        CurrentSettings.store(DmftSettings{});
        EnableEffects = 0;
        SettingsChanged = 0;
        sink->clear();
        {
            const ArmedAllocationFailure failure(nth);
            EXPECT_NO_THROW(CMft0::SetSettingsFromStructure(applied));
            failed = failure.failed();
        }
        EXPECT_TRUE(SameRecord(CurrentSettings.load(), applied));
        EXPECT_EQ(EnableEffects, 1);
        EXPECT_EQ(SettingsChanged, 1);
    }
    veyra::UninstallLogger();
}

}  // namespace
