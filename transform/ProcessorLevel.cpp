/*
 * Determines at run time which processor levels this machine can execute and lists them from
 * lowest to highest. FastestProcessorLevel takes the last entry, so the candidate order in
 * SupportedProcessorLevels decides its answer. Builds for other processors than x86-64 offer
 * Portable alone.
 */
#include "transform/ProcessorLevel.h"

bool ProcessorRuns(ProcessorLevel level)
{
#if defined(__x86_64__)
    switch (level) {
        case ProcessorLevel::Portable:
            return true;
        case ProcessorLevel::X86_64_V2:
            return __builtin_cpu_supports("x86-64-v2");
        case ProcessorLevel::X86_64_V3:
            return __builtin_cpu_supports("x86-64-v3");
    }
    // Reached only by a value outside the enumeration.
    return false;
#else
    return level == ProcessorLevel::Portable;
#endif
}

std::vector<ProcessorLevel> SupportedProcessorLevels()
{
    std::vector<ProcessorLevel> levels;
    for (ProcessorLevel level :
         {ProcessorLevel::Portable, ProcessorLevel::X86_64_V2, ProcessorLevel::X86_64_V3}) {
        if (ProcessorRuns(level)) {
            levels.push_back(level);
        }
    }
    return levels;
}

ProcessorLevel FastestProcessorLevel()
{
    // back() needs a non-empty list, which Portable guarantees.
    return SupportedProcessorLevels().back();
}

const char* ProcessorLevelName(ProcessorLevel level)
{
    switch (level) {
        case ProcessorLevel::Portable:
            return "Portable";
        case ProcessorLevel::X86_64_V2:
            return "X86_64_V2";
        case ProcessorLevel::X86_64_V3:
            return "X86_64_V3";
    }
    return "Unknown";
}
