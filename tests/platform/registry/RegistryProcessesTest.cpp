// Several processes sharing one registry, and one killed in the middle of its writes.

#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RacePattern.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;
using veyra::test::RunningTool;

constexpr unsigned kWrites = 500;

std::unique_ptr<RunningTool> StartWriter(const veyra::test::TemporaryPrefix& prefix,
                                         unsigned writer, unsigned count)
{
    return std::make_unique<RunningTool>(
        VEYRA_REGISTRY_WRITER,
        std::vector<std::string>{std::to_string(writer), std::to_string(count)}, prefix.Scratch());
}

// The writes a writer acknowledged on its standard output, one number a line.
std::vector<unsigned> Acknowledged(const std::string& out)
{
    std::vector<unsigned> writes;
    std::size_t start = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos;
         start = end + 1, end = out.find('\n', start)) {
        writes.push_back(static_cast<unsigned>(std::stoul(out.substr(start, end - start))));
    }
    return writes;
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
    const auto first = StartWriter(prefix_, 1, kWrites);
    const auto second = StartWriter(prefix_, 2, kWrites);
    int reads = 0;
    // Reads while the first writer writes; the second is then waited for.
    first->WaitUntil(
        [&] {
            if (const std::string shared = Read(u"shared"); !shared.empty()) {
                ExpectWholeWrite(shared);
                ++reads;
            }
            return false;
        },
        veyra::test::kToolTimeLimit);
    const veyra::test::ToolRun firstRun = first->Finish();
    const veyra::test::ToolRun secondRun = second->Finish();
    EXPECT_EQ(firstRun.exitCode, 0);
    EXPECT_EQ(secondRun.exitCode, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Acknowledged(firstRun.out).size(), kWrites);
    EXPECT_EQ(Acknowledged(secondRun.out).size(), kWrites);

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
    const auto writer = StartWriter(prefix_, 3, 1'000'000);
    ASSERT_TRUE(writer->WaitUntil([] { return !Read(u"shared").empty(); }, 30s));
    std::this_thread::sleep_for(200ms);
    writer->Signal(SIGKILL);
    const veyra::test::ToolRun run = writer->Finish();
    ASSERT_EQ(run.endSignal, SIGKILL);

    const std::vector<unsigned> acknowledged = Acknowledged(run.out);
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
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const veyra::test::TemporaryPrefix prefix;
        std::filesystem::create_directories(prefix.Path());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, prefix.Path().c_str(), IN_CREATE | IN_MOVED_TO), 0);

        const auto writer = StartWriter(prefix, 4, 1000);
        pollfd event{watch, POLLIN, 0};
        const bool appeared = poll(&event, 1, 10'000) == 1;
        writer->Signal(SIGKILL);
        writer->Finish();
        close(watch);
        ASSERT_TRUE(appeared);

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
}

}  // namespace
