#include "transform/FrameRate.h"

#include <mutex>

namespace {

constexpr std::int64_t kEvaluationWindowNs = 1000000000;

// The last evaluation, shared by every object. A mutex keeps the three values
// consistent when several streams update them at once; it is taken once per
// frame, and only while the overlay is on.
struct FrameRateState {
    std::mutex mutex;
    bool started = false;
    double lastRate = 0.0;
    std::uint64_t countAtLastEvaluation = 0;
    std::int64_t timeOfLastEvaluation = 0;
};

FrameRateState& State()
{
    static FrameRateState state;
    return state;
}

}  // namespace

FrameRateReading ReadFrameRate(std::uint64_t frameCount, SteadyClock clock)
{
    FrameRateState& state = State();
    std::lock_guard lock(state.mutex);
    const std::int64_t now = clock();
    if (!state.started) {
        state.started = true;
        state.countAtLastEvaluation = frameCount;
        state.timeOfLastEvaluation = now;
    }
    const std::int64_t elapsed = now - state.timeOfLastEvaluation;
    if (elapsed < kEvaluationWindowNs) {
        return {state.lastRate, false};
    }
    const std::int64_t milliseconds = elapsed / 1000000;
    // Signed: another object's smaller frame count gives a negative rate
    // (no rate line) rather than a wrapped, enormous one.
    const auto frames = static_cast<std::int64_t>(frameCount - state.countAtLastEvaluation);
    state.lastRate = static_cast<double>(frames) * 1000.0 / static_cast<double>(milliseconds);
    state.countAtLastEvaluation = frameCount;
    state.timeOfLastEvaluation = clock();
    return {state.lastRate, true};
}
