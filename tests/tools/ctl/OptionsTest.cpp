// veyra-ctl's command line: the command each form sends, and the message for
// what it refuses.

#include "tools/ctl/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veyra::ctl::ParseCommand;
using veyra::ctl::ParsedCommand;
using veyra::ctl::SettingsSource;

// Feeds argument lists to ParseCommand and compares the parsed command, or the error text, with
// tables of expected results. Parse turns the strings into the views that ParseCommand takes;
// those views point into the caller's strings, which in the loops outlive the checks. A result
// holds a command, an error or a request for help or the version, and the tests check that a
// refusal or a help request carries no command.
ParsedCommand Parse(const std::vector<std::string>& arguments)
{
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return ParseCommand(views);
}

TEST(CtlOptions, EachCommandSendsItsNumber)
{
    // For set-settings, source tells how msg is to be read: text that starts with a brace, even
    // after spaces, is the JSON itself, a lone dash means standard input, and other text is a file
    // name. The file is not opened here, so msg holds mine.json and not its content.
    const struct {
        std::vector<std::string> arguments;
        // The number is signed, so 4294967295, which is 0xFFFFFFFF, is expected as -1.
        std::int32_t cmd;
        std::string msg;
        SettingsSource source;
        std::string client;
    } cases[] = {
        {{"status"}, 1004, "", SettingsSource::None, "veyra-ctl"},
        {{"max-resolution"}, 1001, "", SettingsSource::None, "veyra-ctl"},
        {{"settings"}, 1002, "", SettingsSource::None, "veyra-ctl"},
        {{"set-settings", "{\"Rotate\":{\"value\":1}}"},
         1003,
         "{\"Rotate\":{\"value\":1}}",
         SettingsSource::Argument,
         "veyra-ctl"},
        {{"set-settings", "  {}"}, 1003, "  {}", SettingsSource::Argument, "veyra-ctl"},
        {{"set-settings", "-"}, 1003, "-", SettingsSource::StandardInput, "veyra-ctl"},
        {{"set-settings", "mine.json"}, 1003, "mine.json", SettingsSource::File, "veyra-ctl"},
        {{"exec", "1005", "text"}, 1005, "text", SettingsSource::None, "veyra-ctl"},
        {{"exec", "-1"}, -1, "", SettingsSource::None, "veyra-ctl"},
        // Unsigned numbers keep their 32-bit pattern.
        {{"exec", "4294967295"}, -1, "", SettingsSource::None, "veyra-ctl"},
        {{"--client", "studio", "status"}, 1004, "", SettingsSource::None, "studio"},
        {{"status", "--client=scripts"}, 1004, "", SettingsSource::None, "scripts"},
    };
    for (const auto& c : cases) {
        const ParsedCommand parsed = Parse(c.arguments);
        // This has to stop the test on failure, because the lines below dereference the command.
        ASSERT_TRUE(parsed.command.has_value()) << c.arguments[0] << ": " << parsed.error;
        EXPECT_EQ(parsed.command->cmd, c.cmd) << c.arguments[0];
        EXPECT_EQ(parsed.command->msg, c.msg) << c.arguments[0];
        EXPECT_EQ(parsed.command->source, c.source) << c.arguments[0];
        EXPECT_EQ(parsed.command->client, c.client) << c.arguments[0];
    }
}

TEST(CtlOptions, WhatCannotBeSentIsExplained)
{
    // The number 4294967296 is 2 to the power of 32, one more than the largest that fits in 32
    // bits.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "no command given"},
        {{"stat"}, "unknown command stat"},
        {{"status", "now"}, "status takes no arguments"},
        {{"set-settings"}, "set-settings takes one FILE, - or JSON text"},
        {{"exec"}, "exec takes a command number"},
        {{"exec", "ten"}, "not a command number: ten"},
        {{"exec", "4294967296"}, "not a command number"},
        {{"exec", "1", "a", "b"}, "exec takes a command number"},
        {{"--client"}, "--client needs a text"},
        {{"--verbose", "status"}, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        const ParsedCommand parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_FALSE(parsed.help);
        // The expected text may be just a part of the error. The failure output prints the error
        // and not arguments[0], since the first row has no arguments to index.
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
    }
}

TEST(CtlOptions, HelpWinsOverEverythingElse)
{
    // The word bogus alone would be an unknown command, yet the help option after it still decides
    // the result.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"status", "-h"}, {"bogus", "/?"}}) {
        const ParsedCommand parsed = Parse(arguments);
        EXPECT_TRUE(parsed.help);
        EXPECT_FALSE(parsed.command.has_value());
    }
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_NE(veyra::ctl::Usage().find("set-settings FILE|-|JSON"), std::string::npos);
}

}  // namespace
