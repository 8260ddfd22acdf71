#pragma once
// Runs an effect's image work on the calling thread alone. Left to itself,
// OpenCV spreads its loops (the cascade search, resizing, table look-ups) over
// a pool of worker threads: the frame server's thread would wait as long as
// before while the effect took several of the host's cores. OpenCV runs every
// loop nested inside one of its parallel regions on the thread that is in the
// region, so the work runs as the only stripe of a region of its own.
//
// OpenCV knows one nested region per process, not per thread: while the work
// runs, OpenCV loops started on other threads run on those threads alone too.

#include <opencv2/core/utility.hpp>

template <class Work>
void RunOnCallingThread(Work&& work)
{
    class OneStripe final : public cv::ParallelLoopBody {
    public:
        explicit OneStripe(Work& body) : body_(body) {}
        void operator()(const cv::Range&) const override { body_(); }

    private:
        Work& body_;
    };
    cv::parallel_for_(cv::Range(0, 1), OneStripe(work));
}
