// The effects' work stays on the thread that calls them, whatever OpenCV's
// own thread pool could offer.

#include "effects/SerialWork.h"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

class SerialWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        threadsBefore_ = cv::getNumThreads();
        cv::setNumThreads(4);
    }
    void TearDown() override { cv::setNumThreads(threadsBefore_); }

    // The threads that ran the stripes of one OpenCV loop of many stripes.
    static std::set<std::thread::id> ThreadsOfALoop()
    {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        cv::parallel_for_(cv::Range(0, 64), [&](const cv::Range&) {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        return threads;
    }

    int threadsBefore_ = 0;
};

TEST_F(SerialWork, OpenCvLoopsInsideRunOnTheCallingThreadOnly)
{
    std::set<std::thread::id> threads;
    RunOnCallingThread([&] { threads = ThreadsOfALoop(); });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(SerialWork, AnExceptionLeavesTheWorkAndLoopsSpreadAgainAfterIt)
{
    EXPECT_THROW(RunOnCallingThread([] { throw std::runtime_error("failed"); }),
                 std::runtime_error);
    // Nested again only inside a region: a new one starts on the calling thread too.
    std::set<std::thread::id> threads;
    RunOnCallingThread([&] { threads = ThreadsOfALoop(); });
    EXPECT_EQ(threads.size(), 1u);
}

}  // namespace
