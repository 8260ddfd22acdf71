#pragma once
// The frame rate the overlay shows, measured once a second over the frames of
// the process. Every streaming transform object of the process shares it.

#include <cstdint>

// A steady-clock reading in nanoseconds.
using SteadyClock = std::int64_t (*)();

struct FrameRateReading {
    double rate;
    // A new evaluation was made on this call.
    bool evaluated;
};

// The rate at `frameCount`: re-evaluated when a second or more has passed since
// the last evaluation, else the last rate (0 before the first evaluation).
// Safe to call from several objects' threads at once.
FrameRateReading ReadFrameRate(std::uint64_t frameCount, SteadyClock clock);
