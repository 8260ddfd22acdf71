// Win32_OperatingSystem: the distribution's os-release record and the kernel.

#include "platform/wmi/CimDateTime.h"
#include "platform/wmi/ManagementClasses.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <sstream>

namespace veyra::platform::wmi {
namespace {

constexpr std::array kProperties = {
    PropertyDefinition{u"Caption", CIM_STRING},
    PropertyDefinition{u"BuildNumber", CIM_STRING},
    PropertyDefinition{u"Version", CIM_STRING},
    PropertyDefinition{u"InstallDate", CIM_DATETIME},
    PropertyDefinition{u"OSArchitecture", CIM_STRING},
    PropertyDefinition{u"RegisteredUser", CIM_STRING},
    PropertyDefinition{u"SerialNumber", CIM_STRING},
};

// One value of os-release: shell-style, quoted or not, with backslash escapes
// inside double quotes.
std::string Unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string text;
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        text += value[i];
    }
    return text;
}

// The distribution's name for people. The format says a record without one
// stands for "Linux"; a machine without the record has no name to give.
std::optional<std::string> PrettyName(const MachineRoot& machine)
{
    std::optional<std::string> record = MachineRoot::Contents(machine.Path("/etc/os-release"));
    if (!record) {
        record = MachineRoot::Contents(machine.Path("/usr/lib/os-release"));
    }
    if (!record) {
        return std::nullopt;
    }
    std::istringstream lines(*record);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view entry = Trimmed(line);
        if (entry.starts_with("PRETTY_NAME=")) {
            const std::string name = Unquoted(entry.substr(sizeof "PRETTY_NAME=" - 1));
            return name.empty() ? std::nullopt : std::optional(name);
        }
    }
    return "Linux";
}

// Debian's installer leaves its logs in /var/log/installer when it sets a
// machine up; other systems keep no install date.
std::optional<std::string> InstallDate(const MachineRoot& machine)
{
    struct stat status {};
    if (stat(machine.Path("/var/log/installer").c_str(), &status) != 0) {
        return std::nullopt;
    }
    const std::string date = CimDateTimeFromTime(status.st_mtime);
    return date.empty() ? std::nullopt : std::optional(date);
}

std::optional<unsigned long> LoginDefinition(const std::string& definitions, std::string_view name)
{
    std::istringstream lines(definitions);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        if (words >> key >> value && key == name) {
            unsigned long number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            if (error == std::errc() && end == value.data() + value.size()) {
                return number;
            }
        }
    }
    return std::nullopt;
}

// The machine's owner: the first account made for a person, the lowest user
// id in the range login.defs gives people (Debian's 1000 to 60000 when it
// gives none).
std::optional<std::string> RegisteredUser(const MachineRoot& machine)
{
    const std::string definitions =
        MachineRoot::Contents(machine.Path("/etc/login.defs")).value_or("");
    const unsigned long first = LoginDefinition(definitions, "UID_MIN").value_or(1000);
    const unsigned long last = LoginDefinition(definitions, "UID_MAX").value_or(60000);
    const std::optional<std::string> accounts = MachineRoot::Contents(machine.Path("/etc/passwd"));
    if (!accounts) {
        return std::nullopt;
    }
    std::optional<std::string> owner;
    unsigned long ownerId = 0;
    std::istringstream lines(*accounts);
    std::string line;
    while (std::getline(lines, line)) {
        // name:password:uid:...
        const std::size_t nameEnd = line.find(':');
        const std::size_t idStart = line.find(':', nameEnd == std::string::npos ? 0 : nameEnd + 1);
        if (nameEnd == 0 || nameEnd == std::string::npos || idStart == std::string::npos) {
            continue;
        }
        unsigned long id = 0;
        const char* digits = line.data() + idStart + 1;
        const char* end = line.data() + line.size();
        const auto [stop, error] = std::from_chars(digits, end, id);
        if (error != std::errc() || stop == digits || (stop != end && *stop != ':')) {
            continue;
        }
        if (id >= first && id <= last && (!owner || id < ownerId)) {
            owner = line.substr(0, nameEnd);
            ownerId = id;
        }
    }
    return owner;
}

std::vector<ManagementObject> Read(const MachineRoot& machine)
{
    ManagementObject system(kProperties);
    system.SetText(u"Caption", PrettyName(machine));
    system.SetText(u"BuildNumber",
                   MachineRoot::Attribute(machine.Path("/proc/sys/kernel/version")));
    system.SetText(u"Version", MachineRoot::Attribute(machine.Path("/proc/sys/kernel/osrelease")));
    system.SetText(u"InstallDate", InstallDate(machine));
    system.SetText(u"OSArchitecture",
                   MachineRoot::Attribute(machine.Path("/proc/sys/kernel/arch")));
    system.SetText(u"RegisteredUser", RegisteredUser(machine));
    // A Linux system carries no product serial number; the property stays NULL.
    std::vector<ManagementObject> objects;
    objects.push_back(std::move(system));
    return objects;
}

}  // namespace

const ManagementClass& OperatingSystemClass()
{
    static constexpr ManagementClass kClass{u"Win32_OperatingSystem", kProperties, Read};
    return kClass;
}

}  // namespace veyra::platform::wmi
