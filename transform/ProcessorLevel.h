#pragma once
// The processor levels that the frame path's hot kernels have forms for. The
// default build stays portable (baseline x86-64, or any other processor); a
// kernel takes the fastest form this processor runs, found at run time, and
// the tests force each form in turn, since every form must give the same bytes.

#include <vector>

enum class ProcessorLevel { Portable, X86_64_V2, X86_64_V3 };

bool ProcessorRuns(ProcessorLevel level);

// The levels this processor runs, lowest first: Portable always.
std::vector<ProcessorLevel> SupportedProcessorLevels();

ProcessorLevel FastestProcessorLevel();

// The level as an identifier, for test and benchmark names.
const char* ProcessorLevelName(ProcessorLevel level);
