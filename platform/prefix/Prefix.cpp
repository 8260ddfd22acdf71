#include "platform/prefix/Prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veyra::platform {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path HomeFolder()
{
    if (std::string home = Environment("HOME"); !home.empty()) {
        return home;
    }
    // A service started without HOME still has an account entry.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

// Without a trailing separator, so that the prefix compares equal however it was written.
std::filesystem::path Normalized(const std::filesystem::path& path)
{
    std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

}  // namespace

// Read on every call rather than cached: the environment is the prefix's only
// configuration, and tests give each case a prefix of its own.
std::filesystem::path PrefixFolder()
{
    if (std::string prefix = Environment("VEYRA_PREFIX"); !prefix.empty()) {
        return Normalized(prefix);
    }
    // XDG base directories must be absolute: a relative value is ignored.
    if (std::filesystem::path data = Environment("XDG_DATA_HOME"); data.is_absolute()) {
        return Normalized(data / "veyra" / "prefix");
    }
    return Normalized(HomeFolder() / ".local" / "share" / "veyra" / "prefix");
}

}  // namespace veyra::platform
