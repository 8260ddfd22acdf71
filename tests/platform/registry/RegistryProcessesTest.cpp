// Several processes sharing one registry, and one killed in the middle of its writes.

#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RacePattern.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;

constexpr unsigned kWrites = 500;

// A writer process, its standard output (the acknowledged writes) on a pipe.
struct Writer {
    pid_t pid = -1;
    int acknowledgements = -1;
};

Writer StartWriter(unsigned writer, unsigned count)
{
    const std::string id = std::to_string(writer);
    const std::string writes = std::to_string(count);
    char* arguments[] = {const_cast<char*>(VEYRA_REGISTRY_WRITER), const_cast<char*>(id.c_str()),
                         const_cast<char*>(writes.c_str()), nullptr};
    int pipe[2] = {-1, -1};
    EXPECT_EQ(pipe2(pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    Writer started;
    EXPECT_EQ(
        posix_spawn(&started.pid, VEYRA_REGISTRY_WRITER, &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe[1]);
    started.acknowledgements = pipe[0];
    return started;
}

// The writes the writer acknowledged, read once it has ended.
std::vector<unsigned> Acknowledged(Writer& writer)
{
    std::string text;
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(writer.acknowledgements, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(count));
    }
    close(writer.acknowledgements);
    writer.acknowledgements = -1;
    std::vector<unsigned> writes;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        writes.push_back(static_cast<unsigned>(std::stoul(text.substr(start, end - start))));
    }
    return writes;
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
    Writer writers[] = {StartWriter(1, kWrites), StartWriter(2, kWrites)};
    int exitCodes[] = {-2, -2};
    bool ended[] = {false, false};
    int reads = 0;
    while (!ended[0] || !ended[1]) {
        for (int i = 0; i < 2; ++i) {
            ended[i] = ended[i] || Ended(writers[i].pid, exitCodes[i]);
        }
        if (const std::string shared = Read(u"shared"); !shared.empty()) {
            ExpectWholeWrite(shared);
            ++reads;
        }
    }
    EXPECT_EQ(exitCodes[0], 0);
    EXPECT_EQ(exitCodes[1], 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Acknowledged(writers[0]).size(), kWrites);
    EXPECT_EQ(Acknowledged(writers[1]).size(), kWrites);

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

// Whatever a killed writer had acknowledged is stored, and its last write is
// there whole or not at all.
TEST_F(RegistryProcesses, WriterKilledMidWriteLeavesAWholeValueAndLosesNothingAcknowledged)
{
    Writer writer = StartWriter(3, 1'000'000);
    int exitCode = 0;
    while (Read(u"shared").empty() && !Ended(writer.pid, exitCode)) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(writer.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer.pid, &status, 0), writer.pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<unsigned> acknowledged = Acknowledged(writer);
    ASSERT_FALSE(acknowledged.empty());
    const unsigned lastAcknowledged = acknowledged.back();
    ExpectWholeWrite(Read(u"shared"));
    ExpectWholeWrite(Read(u"writer-3"));
    const std::optional<veyra::test::RaceWrite> stored =
        veyra::test::DecodeRacePattern(Read(u"writer-3"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_GE(stored->write, lastAcknowledged);
    const std::string counter = Read(u"counter");
    ASSERT_EQ(counter.size(), 4u);
    EXPECT_GE(*reinterpret_cast<const std::uint32_t*>(counter.data()), lastAcknowledged + 1);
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

// A writer killed while it makes the prefix's database leaves nothing but a
// database that works. The kill lands as soon as the first file appears in the
// prefix, which is while the database is being made.
TEST(RegistryCreationKilled, LeavesNoFileBehindButAWorkingDatabase)
{
    constexpr int kRuns = 5;
    int killedInTime = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const veyra::test::TemporaryPrefix prefix;
        std::filesystem::create_directories(prefix.Path());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, prefix.Path().c_str(), IN_CREATE | IN_MOVED_TO), 0);

        Writer writer = StartWriter(4, 1000);
        pollfd event{watch, POLLIN, 0};
        const bool appeared = poll(&event, 1, 10'000) == 1;
        kill(writer.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer.pid, &status, 0), writer.pid);
        close(watch);
        Acknowledged(writer);
        ASSERT_TRUE(appeared);
        killedInTime += WIFSIGNALED(status) ? 1 : 0;

        const std::set<std::string> allowed = {"registry.db", "registry.db-wal", "registry.db-shm"};
        for (const auto& entry : std::filesystem::directory_iterator(prefix.Path())) {
            EXPECT_TRUE(allowed.count(entry.path().filename().string()) == 1)
                << entry.path().filename();
        }
        // The next process makes or opens the database and writes to it.
        Key key;
        ASSERT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\Race", key), kSuccess);
        EXPECT_EQ(veyra::test::SetBytes(key.Get(), u"after", REG_BINARY, "after"), kSuccess);
    }
    EXPECT_GT(killedInTime, 0);
}

}  // namespace
