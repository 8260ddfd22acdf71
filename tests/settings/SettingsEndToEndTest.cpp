// A transform constructed in a fresh prefix leaves the default record in the
// registry, as the platform's registry tool shows it.

#include "platform/atl/ComObject.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the built veyra-reg with these arguments; its standard output.
std::string RunRegTool(const std::vector<std::string>& arguments,
                       const std::filesystem::path& output, int& exitCode)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv{const_cast<char*>(VEYRA_REG_TOOL)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, VEYRA_REG_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    exitCode = -1;
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status);
    }
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsEndToEndTest, FreshTransformStoresTheDefaultRecord)
{
    veyra::test::TemporaryPrefix prefix;
    {
        ATL::CComObject<CMft0>* created = nullptr;
        ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        const ComPtr<IMFTransform> transform(created);
    }

    // The default record in the tool's hexadecimal: versions 1 and 1, "1.0.0"
    // with 11 NUL units, then each setting's default and status: AutoFraming
    // switch, part of body, multiple people, SuperResolution, AutoScene switch,
    // backlight, low light, rotation, debug.
    std::string record = "0100000001000000";
    record += "31002E0030002E003000" + std::string(44, '0');
    for (const char* pair : {"0000000000000000", "0200000002000000", "0100000001000000",
                             "0100000001000000", "0100000001000000", "0100000001000000",
                             "0100000001000000", "0000000000000000", "0000000000000000"}) {
        record += pair;
    }
    ASSERT_EQ(record.size(), 224u);

    int exitCode = -1;
    const std::string out = RunRegTool({"query", "HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings"},
                                       prefix.Scratch() / "query.txt", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out,
              "\nHKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Veyra\\Settings\n    1.2    REG_BINARY    " +
                  record + "\n");
}

}  // namespace
