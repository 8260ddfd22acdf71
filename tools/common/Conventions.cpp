/*
 * Compares one argument with exact, case-sensitive spellings, and builds a version line that
 * already ends in a newline for direct printing.
 */
#include "tools/common/Conventions.h"

namespace veyra::tools {

bool AsksForHelp(std::string_view argument)
{
    return argument == "--help" || argument == "-h" || argument == "/?" || argument == "-?";
}

bool AsksForVersion(std::string_view argument)
{
    return argument == "--version";
}

std::string VersionText(std::string_view program)
{
    return std::string(program) + " " + VEYRA_VERSION + "\n";
}

}  // namespace veyra::tools
