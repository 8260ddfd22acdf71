#pragma once
// The per-call log of the hot methods: only the first 30 calls of the process
// are logged, so that a long stream does not flood the log.

#include "diagnostics/Log.h"

#include <atomic>
#include <cstdint>

constexpr std::int32_t kLoggedFirstCalls = 30;

// `counter` is the method's own process-wide call counter; it counts every
// call, logged or not. A macro so that the record names the calling method.
#define VEYRA_LOG_FIRST_CALLS(counter, hr)                                           \
    do {                                                                             \
        const std::int32_t callsBefore = (counter).fetch_add(1);                     \
        if (callsBefore < kLoggedFirstCalls) {                                       \
            VEYRA_LOG(::veyra::Severity::Debug) << "cnt:" << callsBefore + 1 << "::" \
                                                << "hr:" << ::veyra::Hex(hr);        \
        }                                                                            \
    } while (false)
