/*
 * Finds the built modules through one table of names and files, and copies them into the install
 * folder of a prefix. Names are compared exactly, so case and extension count.
 */
#include "tests/support/InstalledModules.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace veyra::test {
namespace {

const std::vector<std::pair<std::string, std::filesystem::path>>& Built()
{
    static const std::vector<std::pair<std::string, std::filesystem::path>> built = {
#include "BuiltModules.inc"
    };
    return built;
}

}  // namespace

std::filesystem::path InstallFolderIn(const std::filesystem::path& prefix)
{
    return prefix / "drive_c" / "Program Files" / "Tavrel" / "Veyra";
}

std::vector<std::string> ModuleNames()
{
    std::vector<std::string> names;
    for (const auto& [name, file] : Built()) {
        names.push_back(name);
    }
    return names;
}

std::filesystem::path BuiltModule(const std::string& name)
{
    for (const auto& [builtName, file] : Built()) {
        if (builtName == name) {
            return file;
        }
    }
    // An unknown name throws here, so a misspelt module does not turn into an empty path.
    throw std::invalid_argument("not a built module: " + name);
}

void InstallModules(const std::filesystem::path& prefix, const std::vector<std::string>& omit)
{
    const std::filesystem::path folder = InstallFolderIn(prefix);
    std::filesystem::create_directories(folder);
    for (const auto& [name, file] : Built()) {
        // A name in `omit` only skips the copy: a module left in the folder by an earlier call
        // stays there.
        if (std::find(omit.begin(), omit.end(), name) == omit.end()) {
            // Without overwriting, a second installation into the same prefix would throw at the
            // first existing file.
            std::filesystem::copy_file(file, folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace veyra::test
