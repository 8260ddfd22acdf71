/*
 * Turns the command line into a Command, a request for help or the version, or an error.
 * ParseCommand makes one pass that takes the options out and collects the other arguments as
 * words, so options may stand before or after the command. It then reads the first word as the
 * command name and checks how many words follow. Nothing is opened or sent here: for set-settings
 * only the kind of source is decided, and the caller reads the text.
 */
#include "tools/ctl/Options.h"

#include "tools/common/Conventions.h"
#include "veyra/DmftRpc.h"

#include <charconv>

namespace veyra::ctl {
namespace {

// Commands without arguments, by name.
struct Named {
    std::string_view name;
    std::int32_t cmd;
};
// Matched by exact name in ParseCommand; an entry added here is accepted at once, but Usage lists
// the commands by hand.
constexpr Named kPlainCommands[] = {
    {"status", GetDmftStatus},
    {"max-resolution", GetMaxResolution},
    {"settings", GetSettings},
};

ParsedCommand Accept(const Command& command)
{
    ParsedCommand parsed;
    parsed.command = command;
    return parsed;
}

// Leaves parsed.command empty, which is how the caller tells a usage error from a command to run.
ParsedCommand Fail(std::string error)
{
    ParsedCommand parsed;
    parsed.error = std::move(error);
    return parsed;
}

// Accepts decimal text only if it is used up to its last character, so "12x" and an empty text
// give nullopt. Values above INT32_MAX wrap: 4294967295 becomes -1.
std::optional<std::int32_t> Number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Any 32-bit pattern, so that unsigned command numbers can be given too.
    if (error != std::errc() || end != text.data() + text.size() || value < INT32_MIN ||
        value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A text that starts with "{" is the settings themselves; "-" is standard
// input; anything else names a file.
SettingsSource SourceOf(std::string_view argument)
{
    // Leading blanks are skipped for this test, so " {...}" is still settings text. A file whose
    // name begins with "{" needs a path in front, such as "./{a", and an empty argument counts as
    // a file name.
    const std::size_t first = argument.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && argument[first] == '{') {
        return SettingsSource::Argument;
    }
    return argument == "-" ? SettingsSource::StandardInput : SettingsSource::File;
}

}  // namespace

ParsedCommand ParseCommand(const std::vector<std::string_view>& arguments)
{
    Command command;
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Tested before the other options, so "exec 1004 -h" prints the help and sends nothing.
        // The scan stops at the first argument that settles the matter: "--bogus --help" reports
        // the unknown option.
        if (tools::AsksForHelp(argument) || tools::AsksForVersion(argument)) {
            ParsedCommand parsed;
            parsed.help = tools::AsksForHelp(argument);
            parsed.version = !parsed.help;
            return parsed;
        }
        if (argument == "--client") {
            if (i + 1 == arguments.size()) {
                return Fail("--client needs a text");
            }
            // The next argument is consumed whatever it looks like, so "--client --help" sets the
            // client text to "--help". A repeated option replaces the earlier text.
            command.client = arguments[++i];
        } else if (argument.starts_with("--client=")) {
            command.client = argument.substr(std::string_view("--client=").size());
        } else if (argument.starts_with("--") && argument.size() > 2) {
            return Fail("unknown option " + std::string(argument));
        } else {
            // Arguments with a single dash land here too: "-" must get through for standard input,
            // and "-1" for exec.
            words.push_back(argument);
        }
    }
    if (words.empty()) {
        return Fail("no command given");
    }
    const std::string_view name = words.front();
    const std::size_t extra = words.size() - 1;
    for (const Named& plain : kPlainCommands) {
        if (name == plain.name) {
            if (extra != 0) {
                return Fail(std::string(name) + " takes no arguments");
            }
            command.cmd = plain.cmd;
            return Accept(command);
        }
    }
    if (name == "set-settings") {
        if (extra != 1) {
            return Fail("set-settings takes one FILE, - or JSON text");
        }
        command.cmd = SetSettings;
        command.source = SourceOf(words[1]);
        // Holds the raw argument for now: a file name, "-" or the JSON itself, to be interpreted
        // by source.
        command.msg = words[1];
        return Accept(command);
    }
    if (name == "exec") {
        if (extra < 1 || extra > 2) {
            return Fail("exec takes a command number and an optional message");
        }
        const std::optional<std::int32_t> cmd = Number(words[1]);
        if (!cmd) {
            return Fail("not a command number: " + std::string(words[1]));
        }
        command.cmd = *cmd;
        if (extra == 2) {
            command.msg = words[2];
        }
        return Accept(command);
    }
    return Fail("unknown command " + std::string(name));
}

std::string Usage()
{
    return "Usage: veyra-ctl [--client TEXT] COMMAND\n"
           "Talks to the Veyra transform that runs in the platform prefix (VEYRA_PREFIX)\n"
           "and prints its JSON reply.\n"
           "\n"
           "Commands:\n"
           "  status                 the stream's state: 1 constructed, 2 streaming,\n"
           "                         3 end of stream, 4 destroyed (command 1004)\n"
           "  max-resolution         the camera's largest frame size (command 1001)\n"
           "  settings               the settings in force (command 1002)\n"
           "  set-settings FILE|-|JSON\n"
           "                         applies and stores settings (command 1003), read from\n"
           "                         a file, from standard input (-), or given as the text\n"
           "                         itself (an argument that begins with \"{\")\n"
           "  exec CMD [MSG]         any command number, with an optional message\n"
           "\n"
           "Options:\n"
           "  --client TEXT          the client text the transform logs (default veyra-ctl)\n"
           "  --help, -h, /?         this text\n"
           "  --version              the version\n"
           "\n"
           "Exit status: 0 a reply was printed, 1 the call failed, 2 bad usage, 3 no\n"
           "transform is serving, 4 access denied, 5 the transform went away.\n";
}

}  // namespace veyra::ctl
