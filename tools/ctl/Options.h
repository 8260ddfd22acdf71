#pragma once
// veyra-ctl's command line: one command, its arguments and the client text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::ctl {

inline constexpr char kDefaultClient[] = "veyra-ctl";

// Where a settings text comes from.
enum class SettingsSource { None, File, StandardInput, Argument };

struct Command {
    std::int32_t cmd = 0;
    // The message of the command; for set-settings it is read from `source`.
    std::string msg;
    SettingsSource source = SettingsSource::None;
    std::string client = kDefaultClient;
};

struct ParsedCommand {
    std::optional<Command> command;  // none when help or the version was asked for, or on error
    bool help = false;
    bool version = false;
    std::string error;
};

// The command of `arguments` (the command line without the program name).
ParsedCommand ParseCommand(const std::vector<std::string_view>& arguments);

std::string Usage();

}  // namespace veyra::ctl
