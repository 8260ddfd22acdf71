#pragma once
// The report that ends a run: what streamed, how many frames came through and
// how long each stage of the frame road took.

#include "tools/frameserver/FramePump.h"
#include "tools/frameserver/Negotiation.h"
#include "tools/frameserver/Options.h"
#include "tools/frameserver/OverlaySetting.h"

#include <cstdio>

namespace veyra::frameserver {

// `settings` is what the transform made of the stored settings: the summary
// says when they draw the overlay, and when the transform did not apply them.
void PrintSummary(std::FILE* out, const Options& options, const StreamFormat& format,
                  const PumpReport& report, const SettingsInUse& settings);

}  // namespace veyra::frameserver
