#pragma once
// The options every tool answers the way ffmpeg, gst-launch, reg and regsvr32
// do: --help, -h and /? print the usage on standard output and exit 0;
// --version prints the tool's name and version.

#include <string>
#include <string_view>

namespace veyra::tools {

bool AsksForHelp(std::string_view argument);
bool AsksForVersion(std::string_view argument);

// "veyra-reg 1.0.0", the version of the build, with its line end.
std::string VersionText(std::string_view program);

}  // namespace veyra::tools
