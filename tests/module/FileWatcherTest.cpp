// The file watcher polling a file in a prefix of the test's own.

#include "module/FileWatcher.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kWatched = "C:\\Windows\\Temp\\watched.txt";

// What the callback reported, with a bounded wait for the next report.
class Reports {
public:
    std::function<void(FileStatus)> Callback()
    {
        return [this](FileStatus status) {
            const std::lock_guard lock(mutex_);
            statuses_.push_back(status);
            changed_.notify_all();
        };
    }
    // Waits up to five seconds for `count` reports; returns them.
    std::vector<FileStatus> WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return statuses_.size() >= count; });
        return statuses_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileStatus> statuses_;
};

// Whether waitUntilStopped returns within `limit` without a stop request. A
// worker still running then is stopped, so that the wait ends either way.
bool EndsByItself(FileWatcher& watcher, std::chrono::milliseconds limit = 5s)
{
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        watcher.waitUntilStopped();
        returned = true;
    });
    for (auto waited = 0ms; waited < limit && !returned; waited += 10ms) {
        std::this_thread::sleep_for(10ms);
    }
    const bool ended = returned;
    watcher.stop();
    waiter.join();
    return ended;
}

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(file_.parent_path()); }

    void Write(std::filesystem::file_time_type writeTime)
    {
        std::ofstream(file_) << "x";
        std::filesystem::last_write_time(file_, writeTime);
    }

    veyra::test::TemporaryPrefix prefix_;
    const std::filesystem::path file_ = prefix_.Path() / "drive_c/Windows/Temp/watched.txt";
    const std::filesystem::file_time_type base_ = std::filesystem::file_time_type::clock::now();
    Reports reports_;
};

TEST_F(FileWatcherTest, ReportsCreatedModifiedAndErasedEachOnce)
{
    FileWatcher watcher(kWatched, 100);
    ASSERT_TRUE(watcher.start(reports_.Callback()));

    Write(base_);
    EXPECT_EQ(reports_.WaitFor(1), (std::vector{FileStatus::created}));
    Write(base_ + 10s);
    EXPECT_EQ(reports_.WaitFor(2), (std::vector{FileStatus::created, FileStatus::modified}));
    Write(base_ + 20s);
    const auto modifiedTwice = reports_.WaitFor(3);
    EXPECT_EQ(modifiedTwice.back(), FileStatus::modified);
    std::filesystem::remove(file_);
    EXPECT_EQ(reports_.WaitFor(4), (std::vector{FileStatus::created, FileStatus::modified,
                                                FileStatus::modified, FileStatus::erased}));

    // A write that restores the same time, and a missing file, are no news.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports_.WaitFor(4).size(), 4u);
    watcher.stop();
    watcher.waitUntilStopped();
}

TEST_F(FileWatcherTest, FileThatExistsAtTheStartIsNotCreated)
{
    Write(base_);
    FileWatcher watcher(kWatched, 100);
    ASSERT_TRUE(watcher.start(reports_.Callback()));
    std::this_thread::sleep_for(350ms);
    Write(base_);
    std::this_thread::sleep_for(250ms);
    Write(base_ + 5s);
    EXPECT_EQ(reports_.WaitFor(1), (std::vector{FileStatus::modified}));
}

TEST_F(FileWatcherTest, StopEndsTheWorkerAndAStoppedWatcherReturnsAtOnce)
{
    FileWatcher watcher(kWatched, 60 * 60 * 1000);
    ASSERT_TRUE(watcher.start(reports_.Callback()));
    const auto before = std::chrono::steady_clock::now();
    watcher.stop();
    watcher.waitUntilStopped();
    // The hour-long interval did not have to pass.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    const auto again = std::chrono::steady_clock::now();
    watcher.waitUntilStopped();
    EXPECT_LT(std::chrono::steady_clock::now() - again, 1s);
}

TEST_F(FileWatcherTest, StartsOnceAndAnUnstartedWatcherDoesNotWait)
{
    FileWatcher unstarted(kWatched, 100);
    unstarted.waitUntilStopped();

    FileWatcher watcher(kWatched, 100);
    ASSERT_TRUE(watcher.start(reports_.Callback()));
    Reports second;
    EXPECT_FALSE(watcher.start(second.Callback()));
    Write(base_);
    EXPECT_EQ(reports_.WaitFor(1), (std::vector{FileStatus::created}));
    EXPECT_TRUE(second.WaitFor(0).empty());
    // The destructor stops and joins the worker.
}

TEST_F(FileWatcherTest, EmptyCallbackIsNeverCalled)
{
    FileWatcher watcher(kWatched, 10);
    ASSERT_TRUE(watcher.start(std::function<void(FileStatus)>()));
    Write(base_);
    std::this_thread::sleep_for(100ms);
    std::filesystem::remove(file_);
    // Calling it would have raised and ended the worker.
    EXPECT_FALSE(EndsByItself(watcher, 300ms));
}

TEST_F(FileWatcherTest, FileThatCannotBeLookedAtEndsTheWorker)
{
    FileWatcher watcher(kWatched, 20);
    ASSERT_TRUE(watcher.start(reports_.Callback()));
    // A link to itself: every look now fails, also for the administrator.
    std::filesystem::create_symlink("watched.txt", file_);
    EXPECT_TRUE(EndsByItself(watcher));
    EXPECT_TRUE(reports_.WaitFor(0).empty());
}

TEST_F(FileWatcherTest, FileThatCannotBeLookedAtFailsTheConstruction)
{
    std::filesystem::create_symlink("watched.txt", file_);
    EXPECT_THROW(FileWatcher(kWatched, 100), std::filesystem::filesystem_error);
}

TEST_F(FileWatcherTest, PathOutsideThePrefixIsRefused)
{
    EXPECT_THROW(FileWatcher("C:\\..\\..\\etc\\passwd", 100), std::filesystem::filesystem_error);
    EXPECT_THROW(FileWatcher("C:\\Windows\\bad|name", 100), std::filesystem::filesystem_error);
}

}  // namespace
