// Several processes sharing one registry, and one killed in the middle of its writes.

#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RacePattern.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;

constexpr unsigned kWrites = 500;

pid_t StartWriter(unsigned writer, unsigned count)
{
    const std::string id = std::to_string(writer);
    const std::string writes = std::to_string(count);
    char* arguments[] = {const_cast<char*>(VEYRA_REGISTRY_WRITER), const_cast<char*>(id.c_str()),
                         const_cast<char*>(writes.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, VEYRA_REGISTRY_WRITER, nullptr, nullptr, arguments, environ), 0);
    return pid;
}

// True once the process has ended; exitCode is then its exit status (-1 for a signal).
bool Ended(pid_t pid, int& exitCode)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) {
        return false;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

class RegistryProcesses : public ::testing::Test {
protected:
    // The value, or an empty text when there is none yet.
    static std::string Read(const std::u16string& name)
    {
        Key key;
        std::string data;
        if (veyra::test::OpenKey(HKEY_CURRENT_USER, u"SOFTWARE\\Race", key, KEY_READ) == kSuccess &&
            veyra::test::QueryBytes(key.Get(), name, data) == kSuccess) {
            return data;
        }
        return {};
    }

    static void ExpectWholeWrite(const std::string& data)
    {
        EXPECT_TRUE(veyra::test::DecodeRacePattern(data).has_value())
            << "a value that no writer wrote, " << data.size() << " bytes";
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RegistryProcesses, TwoWritersOfTheSameValueTearAndLoseNothing)
{
    const pid_t writers[] = {StartWriter(1, kWrites), StartWriter(2, kWrites)};
    int exitCodes[] = {-2, -2};
    bool ended[] = {false, false};
    int reads = 0;
    while (!ended[0] || !ended[1]) {
        for (int i = 0; i < 2; ++i) {
            ended[i] = ended[i] || Ended(writers[i], exitCodes[i]);
        }
        if (const std::string shared = Read(u"shared"); !shared.empty()) {
            ExpectWholeWrite(shared);
            ++reads;
        }
    }
    EXPECT_EQ(exitCodes[0], 0);
    EXPECT_EQ(exitCodes[1], 0);
    EXPECT_GT(reads, 0);

    const std::string last = Read(u"shared");
    EXPECT_TRUE(last == veyra::test::RacePattern(1, kWrites - 1) ||
                last == veyra::test::RacePattern(2, kWrites - 1));
    EXPECT_EQ(Read(u"writer-1"), veyra::test::RacePattern(1, kWrites - 1));
    EXPECT_EQ(Read(u"writer-2"), veyra::test::RacePattern(2, kWrites - 1));
    // Each increment read and wrote the counter in one transaction: none was lost.
    const std::string counter = Read(u"counter");
    ASSERT_EQ(counter.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(counter.data()), 2 * kWrites);
}

TEST_F(RegistryProcesses, WriterKilledMidWriteLeavesAWholeValue)
{
    const pid_t writer = StartWriter(3, 1'000'000);
    int exitCode = 0;
    while (Read(u"shared").empty() && !Ended(writer, exitCode)) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));

    ExpectWholeWrite(Read(u"shared"));
    ExpectWholeWrite(Read(u"writer-3"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((prefix_.Path() / "registry.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    Key key;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, u"SOFTWARE\\Race", key), kSuccess);
    EXPECT_EQ(veyra::test::SetBytes(key.Get(), u"shared", REG_BINARY, "after"), kSuccess);
}

}  // namespace
