// Several processes sharing one registry, and one killed in the middle of its writes.

#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RacePattern.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;
using veyra::test::RunningTool;

// Writes per process in the race test. They are numbered from 0, so the last one is kWrites - 1.
constexpr unsigned kWrites = 500;

// Starts the writer program as a process of its own, with its number and its count of writes as
// arguments. The number selects the pattern it stores, so a value can be traced to its writer.
std::unique_ptr<RunningTool> StartWriter(const veyra::test::TemporaryPrefix& prefix,
                                         unsigned writer, unsigned count)
{
    return std::make_unique<RunningTool>(
        VEYRA_REGISTRY_WRITER,
        std::vector<std::string>{std::to_string(writer), std::to_string(count)}, prefix.Scratch());
}

class RegistryProcesses : public ::testing::Test {
protected:
    // The value, or an empty text when there is none yet.
    static std::string Read(const std::u16string& name)
    {
        // Opens the key anew for each read. Early on the writer may not have made the key or the
        // value yet, so a failed call counts as "nothing there" and not as a test failure.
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
        // An empty text fails as well, as its size isn't that of a pattern.
        EXPECT_TRUE(veyra::test::DecodeRacePattern(data).has_value())
            << "a value that no writer wrote, " << data.size() << " bytes";
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RegistryProcesses, TwoWritersOfTheSameValueTearAndLoseNothing)
{
    // Both write "shared" and "counter", while "writer-1" and "writer-2" each belong to one of
    // them.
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
            // Never satisfied on purpose: the condition is used as the body of a loop that reads
            // again and again while the writer runs.
            return false;
        },
        veyra::test::kToolTimeLimit);
    EXPECT_EQ(first->Finish().exitCode, 0);
    EXPECT_EQ(second->Finish().exitCode, 0);
    // Without at least one value seen during the race, the checks inside the loop would have
    // proved nothing.
    EXPECT_GT(reads, 0);

    const std::string last = Read(u"shared");
    // Which process finishes last is open, but the value left must be the final write of one of
    // them, number 499.
    EXPECT_TRUE(last == veyra::test::RacePattern(1, kWrites - 1) ||
                last == veyra::test::RacePattern(2, kWrites - 1));
    EXPECT_EQ(Read(u"writer-1"), veyra::test::RacePattern(1, kWrites - 1));
    EXPECT_EQ(Read(u"writer-2"), veyra::test::RacePattern(2, kWrites - 1));
    // Each increment read and wrote the counter in one transaction: none was lost.
    const std::string counter = Read(u"counter");
    // The size has to be right before four bytes are read as a number. The expected total is 2 *
    // 500 = 1000.
    ASSERT_EQ(counter.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(counter.data()), 2 * kWrites);
}

TEST_F(RegistryProcesses, WriterKilledMidWriteLeavesAWholeValue)
{
    // A million writes, far more than fit into the short wait, so the process is still busy when
    // the signal comes.
    const auto writer = StartWriter(prefix_, 3, 1'000'000);
    // Waits for the first stored value, or the kill might come before anything was written.
    ASSERT_TRUE(writer->WaitUntil([] { return !Read(u"shared").empty(); }, 30s));
    std::this_thread::sleep_for(200ms);
    writer->Signal(SIGKILL);
    // Shows that the signal ended the process and that it hadn't finished or failed by itself.
    ASSERT_EQ(writer->Finish().endSignal, SIGKILL);

    ExpectWholeWrite(Read(u"shared"));
    ExpectWholeWrite(Read(u"writer-3"));
    sqlite3* db = nullptr;
    // Opened for writing too, which lets SQLite recover the log that the killed process left
    // behind.
    ASSERT_EQ(sqlite3_open((prefix_.Path() / "registry.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // SQLite answers with the single row "ok" when it finds no damage, and otherwise with a
    // description of it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    Key key;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, u"SOFTWARE\\Race", key), kSuccess);
    // A new write has to go through: the dead process must not leave the registry locked.
    EXPECT_EQ(veyra::test::SetBytes(key.Get(), u"shared", REG_BINARY, "after"), kSuccess);
}

}  // namespace
