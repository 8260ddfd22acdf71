// Exhausted memory on the inventory's thread ends the thread, not the process.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/atl/ComObject.h"
#include "platform/security/UserName.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace {
std::atomic<int> g_userNameCalls{0};
}  // namespace

// The inventory's first call after its opening record lands here.
extern "C" BOOL GetUserNameW(LPWSTR, DWORD*)
{
    ++g_userNameCalls;
    throw std::bad_alloc();
}

namespace {

using namespace std::chrono_literals;

TEST(Mft0InventoryOutOfMemory, EndsTheThreadQuietly)
{
    const veyra::test::TemporaryPrefix prefix;
    const auto log = std::make_shared<veyra::MemorySink>();
    ASSERT_TRUE(veyra::InstallLogger({log}, veyra::Severity::Debug));
    {
        ATL::CComObject<CMft0>* created = nullptr;
        ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        const ComPtr<IMFTransform> transform(created);
        for (auto waited = 0ms; waited < 10s && g_userNameCalls == 0; waited += 5ms) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_EQ(g_userNameCalls, 1);
    // The thread has had time to end; the process lives on, and nothing more
    // was written.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(log->count(" HardwareInfo=========="), 1u);
    EXPECT_FALSE(log->contains("Connected to ROOT\\CIMV2 WMI namespace"));
    EXPECT_TRUE(log->contains("CMft0 quit"));
    veyra::UninstallLogger();
}

}  // namespace
