#pragma once
// One command sent to the transform of this prefix: open a context on its
// control endpoint, execute the command in it, close it.

#include "tools/ctl/Options.h"

#include <string>

namespace veyra::ctl {

inline constexpr int kExitReply = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoTransform = 3;
inline constexpr int kExitAccessDenied = 4;
inline constexpr int kExitServerGone = 5;

struct Outcome {
    int exitCode = kExitFailed;
    std::string reply;  // the JSON reply, UTF-8
    std::string error;  // one line for standard error when there is no reply
};

// `msg` is the message as it is sent (the settings text already read).
Outcome RunCommand(const Command& command, const std::string& msg);

}  // namespace veyra::ctl
