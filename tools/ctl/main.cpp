// veyra-ctl: the companion control client. It sends one command to the Veyra
// transform of the platform prefix and prints the JSON reply.

#include "tools/common/Conventions.h"
#include "tools/ctl/ControlClient.h"
#include "tools/ctl/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using namespace veyra::ctl;

// Hands exitCode back after printing, so that main can report and return in one statement.
int Complain(int exitCode, const std::string& message)
{
    std::fprintf(stderr, "veyra-ctl: %s\n", message.c_str());
    return exitCode;
}

// The message as it is sent: for set-settings, the text from where it comes.
bool ReadMessage(const Command& command, std::string& msg, std::string& error)
{
    switch (command.source) {
        case SettingsSource::File: {
            std::ifstream file(command.msg, std::ios::binary);
            if (!file) {
                error = "cannot read " + command.msg + ": " + std::strerror(errno);
                return false;
            }
            msg.assign(std::istreambuf_iterator<char>(file), {});
            if (file.bad()) {
                error = "cannot read " + command.msg;
                return false;
            }
            return true;
        }
        case SettingsSource::StandardInput: {
            std::ostringstream text;
            text << std::cin.rdbuf();
            msg = text.str();
            return true;
        }
        // For exec this is the message as typed, and for the plain commands it is empty.
        case SettingsSource::Argument:
        case SettingsSource::None:
            msg = command.msg;
            return true;
    }
    return false;
}

}  // namespace

// Runs in stages that can each end the program: parse, read the message, run the command, print
// the reply. Help and version are answered before the error check because they too leave
// parsed.command empty. An exception derived from std::exception in any stage ends in the handler
// with kExitFailed.
int main(int argc, char** argv)
{
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const ParsedCommand parsed = ParseCommand(arguments);
        if (parsed.help) {
            std::fputs(Usage().c_str(), stdout);
            return kExitReply;
        }
        if (parsed.version) {
            std::fputs(veyra::tools::VersionText("veyra-ctl").c_str(), stdout);
            return kExitReply;
        }
        if (!parsed.command) {
            return Complain(kExitUsage, parsed.error + "\nTry \"veyra-ctl --help\".");
        }
        std::string msg;
        std::string error;
        // Done before the transform is contacted, so a settings file that cannot be opened ends
        // with status 2 and nothing sent.
        if (!ReadMessage(*parsed.command, msg, error)) {
            return Complain(kExitUsage, error);
        }
        const Outcome outcome = RunCommand(*parsed.command, msg);
        if (outcome.exitCode != kExitReply) {
            return Complain(outcome.exitCode, outcome.error);
        }
        // Written by size, so a zero character inside the reply would not cut it short.
        std::fwrite(outcome.reply.data(), 1, outcome.reply.size(), stdout);
        std::fputc('\n', stdout);
        // stdout is buffered, so a full disk may show only at the flush; the exit status then
        // reports failure although the transform has carried out the command.
        return std::fflush(stdout) == 0 ? kExitReply : kExitFailed;
    } catch (const std::exception& failure) {
        return Complain(kExitFailed, failure.what());
    }
}
