/*
 * Reads the machine's files below a root folder, so the same sources can describe this machine or
 * a folder holding a copy of its files. A caller turns a machine path into a host path with Path
 * and passes that to the static readers, which do not add the root themselves. Missing files come
 * back as empty results, while Entries throws SourceFailure for a folder it cannot examine or
 * list.
 */
#include "platform/wmi/MachineRoot.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace veyra::platform::wmi {

MachineRoot MachineRoot::FromEnvironment()
{
    const char* root = std::getenv("VEYRA_MACHINE_ROOT");
    return MachineRoot(root != nullptr && root[0] != '\0' ? root : "/");
}

std::filesystem::path MachineRoot::Path(std::string_view absolute) const
{
    // Joining a path that starts with a slash would replace the root. With root "/srv/copy",
    // "/sys/block" becomes "/srv/copy/sys/block".
    while (absolute.starts_with('/')) {
        absolute.remove_prefix(1);
    }
    return root_ / absolute;
}

std::optional<std::string> MachineRoot::CanonicalBelow(const std::filesystem::path& host,
                                                       std::string_view within) const
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(Path(within), error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path resolved = std::filesystem::canonical(host, error);
    if (error) {
        return std::nullopt;
    }
    // Both sides are canonical by now, so a link in the root itself does not spoil the comparison.
    // With base "/sys", "/sys/devices/x" gives "/devices/x", while "/etc/x" gives "../etc/x" and
    // is refused.
    const std::filesystem::path relative = resolved.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return "/" + relative.generic_string();
}

bool MachineRoot::Exists(const std::filesystem::path& host)
{
    std::error_code error;
    return std::filesystem::exists(host, error);
}

std::optional<std::string> MachineRoot::Contents(const std::filesystem::path& host)
{
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) {
        return std::nullopt;
    }
    return content;
}

std::optional<std::string> MachineRoot::Attribute(const std::filesystem::path& host)
{
    const std::optional<std::string> content = Contents(host);
    if (!content) {
        return std::nullopt;
    }
    const std::string_view firstLine = std::string_view(*content).substr(0, content->find('\n'));
    const std::string_view value = Trimmed(firstLine);
    if (value.empty()) {
        return std::nullopt;
    }
    return std::string(value);
}

std::vector<std::string> MachineRoot::Entries(const std::filesystem::path& host)
{
    std::error_code error;
    // A missing folder leaves error clear and gives an empty list; a set error means its existence
    // could not be determined.
    if (!std::filesystem::exists(host, error)) {
        if (error) {
            throw SourceFailure("cannot look at " + host.string());
        }
        return {};
    }
    std::vector<std::string> names;
    std::filesystem::directory_iterator entries(host, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        names.push_back(entries->path().filename().string());
    }
    // A failed increment also ends the loop, so the error is checked here and a partial list is
    // never returned.
    if (error) {
        throw SourceFailure("cannot list " + host.string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace veyra::platform::wmi
