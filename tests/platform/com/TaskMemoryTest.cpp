/*
 * Checks the task allocator at its edges: a block can be written to its last byte, size zero still
 * gives a pointer to free, and null may be freed.
 */
#include "platform/com/TaskMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TaskMemory, AllocatesWritableMemory)
{
    auto* bytes = static_cast<unsigned char*>(CoTaskMemAlloc(256));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0xA5, 256);
    EXPECT_EQ(bytes[255], 0xA5);
    CoTaskMemFree(bytes);
}

TEST(TaskMemory, SizeZeroGivesAPointerToFree)
{
    void* pointer = CoTaskMemAlloc(0);
    EXPECT_NE(pointer, nullptr);
    CoTaskMemFree(pointer);
}

TEST(TaskMemory, FreeingNullDoesNothing)
{
    CoTaskMemFree(nullptr);
}

}  // namespace
