/*
 * Checks the locking of attribute stores: LockStore keeps other threads out, nests on the thread
 * that holds it, and must be paired with UnlockStore. WriteFinishesWhileLocked does the two-thread
 * work for the blocking tests. The last two tests run threads without explicit locks, to show that
 * concurrent writes are not lost and that work on two stores in opposite directions comes to an
 * end.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Starts `write` on another thread while `store` is locked, and reports whether
// it finished before the lock was released.
bool WriteFinishesWhileLocked(IMFAttributes* store, const std::function<void()>& write)
{
    EXPECT_EQ(store->LockStore(), S_OK);
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::thread writer([&] {
        started = true;
        write();
        finished = true;
    });
    // Waits until the writer is really running, so that the pause below measures the write and not
    // the time taken to start a thread.
    while (!started) {
        std::this_thread::yield();
    }
    // Gives an unblocked write ample time to finish. The flag must then be read before the unlock,
    // since the writer may complete at any moment after it.
    std::this_thread::sleep_for(50ms);
    const bool finishedWhileLocked = finished;
    EXPECT_EQ(store->UnlockStore(), S_OK);
    // The writer uses locals of this function by reference, so it must end before they do. Once
    // joined, finished has to be true: the lock delays the write but does not drop it.
    writer.join();
    EXPECT_TRUE(finished);
    return finishedWhileLocked;
}

TEST(AttributeStoreLockTest, LockStoreHoldsOffAWriterOnAnotherThread)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    EXPECT_FALSE(WriteFinishesWhileLocked(store.Get(), [&] { store->SetUINT32(kKeyA, 1); }));
    EXPECT_EQ(store->GetItem(kKeyA, nullptr), S_OK);
}

TEST(AttributeStoreLockTest, LockStoreOfASampleAlsoHoldsOffItsTimesAndBuffers)
{
    ComPtr<IMFSample> sample = NewSample();
    // The sample time and the buffer list are not attributes, yet the same lock has to cover them.
    EXPECT_FALSE(WriteFinishesWhileLocked(sample.Get(), [&] { sample->SetSampleTime(5); }));
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(4);
    EXPECT_FALSE(WriteFinishesWhileLocked(sample.Get(), [&] { sample->AddBuffer(buffer.Get()); }));
}

TEST(AttributeStoreLockTest, TheLockingThreadKeepsUsingTheStore)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    ASSERT_EQ(store->LockStore(), S_OK);
    // The lock counts its holds, so two locks need the two unlocks at the end.
    ASSERT_EQ(store->LockStore(), S_OK);
    EXPECT_EQ(store->SetUINT32(kKeyA, 1), S_OK);
    UINT32 count = 0;
    EXPECT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(store->UnlockStore(), S_OK);
    EXPECT_EQ(store->UnlockStore(), S_OK);
}

TEST(AttributeStoreLockTest, UnlockWithoutLockIsRefused)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    EXPECT_EQ(store->UnlockStore(), MF_E_INVALIDREQUEST);
    store->LockStore();
    EXPECT_EQ(store->UnlockStore(), S_OK);
    // The earlier pair must leave no hold behind, so one unlock too many is refused again.
    EXPECT_EQ(store->UnlockStore(), MF_E_INVALIDREQUEST);
}

TEST(AttributeStoreLockTest, ConcurrentWritersAllLand)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 200;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&, thread] {
            for (int i = 0; i < kKeysPerThread; ++i) {
                GUID key = kKeyA;
                // Gives every write its own key: thread 2 at i = 5 uses 2 * 200 + 5 = 405, and the
                // values run from 0 to 799.
                key.Data1 = static_cast<std::uint32_t>(thread * kKeysPerThread + i);
                store->SetUINT32(key, static_cast<UINT32>(i));
                // All threads also replace this one key, which must still count as a single item:
                // 800 + 1 = 801.
                store->SetUINT32(kKeyB, static_cast<UINT32>(i));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    UINT32 count = 0;
    store->GetCount(&count);
    EXPECT_EQ(count, static_cast<UINT32>(kThreads * kKeysPerThread + 1));
}

// Comparing or copying a pair of stores in both directions at once must not deadlock.
TEST(AttributeStoreLockTest, OppositeComparesAndCopiesFinish)
{
    ComPtr<IMFAttributes> first = NewAttributes();
    ComPtr<IMFAttributes> second = NewAttributes();
    first->SetUINT32(kKeyA, 1);
    second->SetUINT32(kKeyA, 1);
    // Each thread uses the other's destination as its source. If the two stores were locked in
    // argument order, each thread could hold one and wait for the other, and the joins below would
    // never return.
    auto work = [](IMFAttributes* ours, IMFAttributes* theirs) {
        for (int i = 0; i < 500; ++i) {
            BOOL same = FALSE;
            ours->Compare(theirs, MF_ATTRIBUTES_MATCH_ALL_ITEMS, &same);
            ours->CopyAllItems(theirs);
        }
    };
    std::thread forward(work, first.Get(), second.Get());
    std::thread backward(work, second.Get(), first.Get());
    forward.join();
    backward.join();
    BOOL same = FALSE;
    EXPECT_EQ(first->Compare(second.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &same), S_OK);
    EXPECT_TRUE(same);
}

}  // namespace
