/*
 * Checks that a new thread starts with ERROR_SUCCESS whatever its creator has set, and that what
 * it sets does not reach the creator.
 */
#include "platform/com/LastError.h"

#include "platform/com/HResult.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Differs from both expected values, so a thread that never stored its reading would show.
    DWORD seenByOther = 12345;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
