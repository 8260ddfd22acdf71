#pragma once
// The machine the management classes describe: its files read below a root
// folder, "/" for this machine. VEYRA_MACHINE_ROOT names another root (a
// folder holding the same files), the way VEYRA_PREFIX names the prefix.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::platform::wmi {

// A source of a class that exists but cannot be read.
class SourceFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MachineRoot {
public:
    explicit MachineRoot(std::filesystem::path root) : root_(std::move(root)) {}
    // VEYRA_MACHINE_ROOT when set and not empty, else "/".
    static MachineRoot FromEnvironment();

    // The host path of an absolute path of the machine ("/sys/block").
    std::filesystem::path Path(std::string_view absolute) const;
    // The machine's path of a host path below the root, symbolic links resolved
    // ("/devices/pci0000:00/0000:00:02.0" for a link below /sys); nullopt when
    // it does not exist or leads out of `within`.
    std::optional<std::string> CanonicalBelow(const std::filesystem::path& host,
                                              std::string_view within) const;

    // Whether the machine has this file or folder.
    static bool Exists(const std::filesystem::path& host);
    // A whole file; nullopt when it is missing or cannot be read.
    static std::optional<std::string> Contents(const std::filesystem::path& host);
    // The first line of a file without its line end and surrounding spaces, as
    // kernel attributes hold one value; nullopt when missing, unreadable or empty.
    static std::optional<std::string> Attribute(const std::filesystem::path& host);
    // The names in a folder, sorted; none when the folder does not exist.
    // SourceFailure when it exists but cannot be listed (not a folder, no access).
    static std::vector<std::string> Entries(const std::filesystem::path& host);

private:
    std::filesystem::path root_;
};

// Text without leading and trailing white space.
std::string_view Trimmed(std::string_view text);

}  // namespace veyra::platform::wmi
