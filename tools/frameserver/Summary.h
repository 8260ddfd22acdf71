#pragma once
// The report that ends a run: what streamed, how many frames came through and
// how long each stage of the frame road took.

#include "tools/frameserver/FramePump.h"
#include "tools/frameserver/Negotiation.h"
#include "tools/frameserver/Options.h"

#include <cstdio>

namespace veyra::frameserver {

void PrintSummary(std::FILE* out, const Options& options, const StreamFormat& format,
                  const PumpReport& report);

}  // namespace veyra::frameserver
