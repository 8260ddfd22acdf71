/*
 * Checks when a scoped handle calls its close function, across reset, move and destruction, by
 * recording each closed value in order.
 */
#include "rpc/ScopedHandle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tavrel::Veyra::RpcServer::ScopedHandle;

// Shared by all closes, so it is cleared before each part.
std::vector<HANDLE> closed;

BOOL RecordClose(HANDLE handle)
{
    closed.push_back(handle);
    return TRUE;
}

HANDLE Handle(ULONG_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

TEST(ScopedHandleTest, ClosesWhatItHoldsOnceAndNeverAnEmptyValue)
{
    closed.clear();
    {
        ScopedHandle held(Handle(8), RecordClose);
        // Resetting to the value already held must not close it, or the holder would keep a dead
        // handle.
        held.reset(Handle(8));
        EXPECT_TRUE(closed.empty());
        held.reset(Handle(12));
        EXPECT_EQ(closed, std::vector<HANDLE>{Handle(8)});
        ScopedHandle moved(std::move(held));
        EXPECT_TRUE(held.empty());
        EXPECT_EQ(moved.get(), Handle(12));
    }
    EXPECT_EQ(closed, (std::vector<HANDLE>{Handle(8), Handle(12)}));

    closed.clear();
    {
        ScopedHandle zero(nullptr, RecordClose);
        ScopedHandle invalid(INVALID_HANDLE_VALUE, RecordClose);
        EXPECT_TRUE(zero.empty());
        EXPECT_TRUE(invalid.empty());
        // Replacing an empty value closes nothing; only 16 is recorded, at scope end.
        invalid.reset(Handle(16));
        EXPECT_FALSE(invalid.empty());
    }
    EXPECT_EQ(closed, std::vector<HANDLE>{Handle(16)});
}

}  // namespace
