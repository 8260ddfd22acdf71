/*
 * Turns the argument list into a Command, or into no command and an error text. ParseCommandLine
 * settles requests for help and the version first, then the operation, then the key or file that
 * must follow it, and leaves the rest to ReadOptions. ReadOptions fills the same Command and
 * relies on its operation being set already, since that decides which options are accepted.
 */
#include "tools/reg/CommandLine.h"

#include "platform/text/Utf.h"
#include "tools/common/Conventions.h"
#include "tools/reg/AsciiCase.h"

namespace veyra::reg {
namespace {

constexpr const char* kInvalidSyntax = "Invalid syntax.";

// The length is compared first, which also keeps argument[0] from being read in an empty argument.
// "/VE" matches "ve" (3 = 2 + 1), while "/v" does not.
bool IsOption(const std::string& argument, std::string_view name)
{
    return argument.size() == name.size() + 1 && (argument[0] == '/' || argument[0] == '-') &&
           EqualsIgnoringCase(std::string_view(argument).substr(1), name);
}

std::optional<Operation> OperationOf(const std::string& name)
{
    const std::pair<const char*, Operation> operations[] = {
        {"query", Operation::Query},   {"add", Operation::Add},       {"delete", Operation::Delete},
        {"export", Operation::Export}, {"import", Operation::Import},
    };
    for (const auto& [text, operation] : operations) {
        if (EqualsIgnoringCase(name, text)) {
            return operation;
        }
    }
    return std::nullopt;
}

// Reads the options after the key (and the file of export). False with error
// set for an option the operation does not take, a repeated one or a missing
// argument.
bool ReadOptions(const std::vector<std::string>& arguments, std::size_t first, Command& command,
                 std::string& error)
{
    const Operation op = command.operation;
    // The separator has a default, so its value cannot show whether /s was given; this flag does.
    bool separatorGiven = false;
    bool forceGiven = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        const bool exportOnly = op == Operation::Export;
        if (!exportOnly && IsOption(argument, "v") && hasNext && !command.valueName) {
            // The next argument is taken whatever it looks like: "/v /f" names a value "/f" and
            // does not set force.
            command.valueName = platform::Utf8ToUtf16(arguments[++i]);
        } else if (!exportOnly && IsOption(argument, "ve") && !command.valueName) {
            // Set but empty, which differs from no name at all. Because it is set, a later /v or
            // /ve matches no branch and is refused.
            command.valueName = u"";
        } else if (op == Operation::Delete && IsOption(argument, "va") && !command.allValues) {
            command.allValues = true;
        } else if (op == Operation::Add && IsOption(argument, "t") && hasNext &&
                   !command.typeText) {
            command.typeText = arguments[++i];
        } else if (op == Operation::Query && IsOption(argument, "s") && !command.subtree) {
            command.subtree = true;
        } else if (op == Operation::Add && IsOption(argument, "s") && hasNext && !separatorGiven &&
                   arguments[i + 1].size() == 1) {
            // Just one byte is accepted: "/s ," works, while "/s ab" falls through to the syntax
            // error.
            command.separator = arguments[++i];
            separatorGiven = true;
        } else if (op == Operation::Add && IsOption(argument, "d") && hasNext && !command.data) {
            command.data = arguments[++i];
        } else if (IsOption(argument, exportOnly ? "y" : "f") && op != Operation::Query &&
                   !forceGiven) {
            command.force = forceGiven = true;
        } else {
            error = kInvalidSyntax;
            return false;
        }
    }
    // Tested after the loop because the two may come in either order. /ve sets valueName too, so
    // it is refused beside /va as well.
    if (command.allValues && command.valueName) {
        error = kInvalidSyntax;
        return false;
    }
    return true;
}

}  // namespace

std::optional<Command> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error)
{
    Command command;
    // A fresh Command already stands for Help with the general usage.
    if (arguments.size() == 1 && tools::AsksForHelp(arguments[0])) {
        return command;
    }
    if (arguments.size() == 1 && tools::AsksForVersion(arguments[0])) {
        command.operation = Operation::Version;
        return command;
    }
    const std::optional<Operation> operation =
        arguments.empty() ? std::nullopt : OperationOf(arguments[0]);
    if (!operation || arguments.size() < 2) {
        error = kInvalidSyntax;
        return std::nullopt;
    }
    // This comes before the key is parsed, or "add /?" would take "/?" for a key name. The
    // operation stays Help; only helpFor changes.
    if (arguments.size() == 2 && tools::AsksForHelp(arguments[1])) {
        command.helpFor = *operation;
        return command;
    }
    command.operation = *operation;
    if (command.operation == Operation::Import) {
        if (arguments.size() != 2 || arguments[1].empty()) {
            error = kInvalidSyntax;
            return std::nullopt;
        }
        command.file = arguments[1];
        return command;
    }
    command.keyText = arguments[1];
    const std::optional<KeyName> key = ParseKeyName(arguments[1]);
    if (!key) {
        error = "Invalid key name.";
        return std::nullopt;
    }
    command.key = *key;
    // Options begin after the command and the key, at index 2, and for export after the file as
    // well, at index 3.
    std::size_t options = 2;
    if (command.operation == Operation::Export) {
        if (arguments.size() < 3 || arguments[2].empty()) {
            error = kInvalidSyntax;
            return std::nullopt;
        }
        command.file = arguments[2];
        options = 3;
    }
    if (!ReadOptions(arguments, options, command, error)) {
        return std::nullopt;
    }
    return command;
}

}  // namespace veyra::reg
