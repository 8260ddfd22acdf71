#pragma once
// Forced into transform/ProcessorLevel.cpp in this build only, so that the
// fuzzer still runs the frame path's kernels of this processor: clang 14's
// __builtin_cpu_supports takes single features, not the x86-64 levels that g++
// takes. A level reads as those of its features that clang 14 can ask for;
// processors with all of them have the rest of the level too.

#include <string_view>

inline bool VeyraCpuSupportsLevel(std::string_view level)
{
    const bool v2 = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse3") &&
                    __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") &&
                    __builtin_cpu_supports("sse4.2");
    if (level == "x86-64-v2") {
        return v2;
    }
    return level == "x86-64-v3" && v2 && __builtin_cpu_supports("avx") &&
           __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
}

#define __builtin_cpu_supports(level) VeyraCpuSupportsLevel(level)
