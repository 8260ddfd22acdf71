// The registry's database file: its journal, damaged files, a prefix that
// cannot hold one, and several threads sharing it.

#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;

// The tests reach below the registry functions to the file itself: they damage it, replace it or
// open it with SQLite, then look at what the functions answer.
class RegistryDatabase : public ::testing::Test {
protected:
    std::filesystem::path File() const { return prefix_.Path() / "registry.db"; }

    // Fills the database from a thread of its own, whose connection closes when it ends.
    void Populate(int keys)
    {
        // The join below means that the writer is done before a test touches the file. When the
        // last connection to a database with a write-ahead log closes, SQLite moves the log into
        // the main file, which is where Overwrite does its damage. An ASSERT in the lambda leaves
        // only the lambda, but the failure still counts.
        std::thread writer([keys] {
            for (int i = 0; i < keys; ++i) {
                Key key;
                // The two letters are i % 26 and i / 26, so 0 gives Kaa, 26 gives Kab and 199
                // gives Krh. Names stay distinct and within a to z for up to 676 keys.
                ASSERT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER,
                                                 u"Keys\\K" + std::u16string(1, u'a' + i % 26) +
                                                     std::u16string(1, u'a' + i / 26),
                                                 key),
                          kSuccess);
                ASSERT_EQ(veyra::test::SetBytes(key.Get(), u"v", REG_BINARY, std::string(64, 'v')),
                          kSuccess);
            }
        });
        writer.join();
    }

    void Overwrite(std::size_t offset, std::size_t size)
    {
        // Opening for both reading and writing keeps the present contents; writing alone would cut
        // the file to nothing.
        std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        for (std::size_t i = 0; i < size; ++i) {
            // A fixed pattern (17, 148, 23, ...) and not random bytes, so each run damages the
            // file in the same way.
            file.put(static_cast<char>((i * 131 + 17) & 0xFF));
        }
    }

    // Every registry call answers one of codes, and none crashes.
    static void ExpectRegistryErrors(const std::vector<LONG>& codes)
    {
        // These are EXPECTs, so a wrong answer to one call doesn't keep the later ones from
        // running. Between them they open, create, store, query and delete.
        Key key;
        EXPECT_THAT(veyra::test::OpenKey(HKEY_CURRENT_USER, u"Keys", key, KEY_READ),
                    ::testing::AnyOfArray(codes));
        EXPECT_THAT(veyra::test::CreateKey(HKEY_CURRENT_USER, u"New", key),
                    ::testing::AnyOfArray(codes));
        EXPECT_THAT(veyra::test::SetBytes(HKEY_CURRENT_USER, u"v", REG_BINARY, "x"),
                    ::testing::AnyOfArray(codes));
        DWORD size = 0;
        EXPECT_THAT(RegQueryValueExW(HKEY_CURRENT_USER, u"v", nullptr, nullptr, nullptr, &size),
                    ::testing::AnyOfArray(codes));
        EXPECT_THAT(RegDeleteTreeW(HKEY_CURRENT_USER, u"Keys"), ::testing::AnyOfArray(codes));
    }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RegistryDatabase, UsesAWriteAheadLog)
{
    Populate(1);
    sqlite3* db = nullptr;
    // Asks through a separate SQLite connection. The write-ahead mode is recorded in the database
    // file, so this connection sees what the registry chose without setting it.
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    // The text belongs to the statement, so it has to be compared before the statement is
    // finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

TEST_F(RegistryDatabase, GarbageFileGivesRegistryErrorsAndIsLeftAlone)
{
    std::filesystem::create_directories(prefix_.Path());
    // 4096 equal bytes lack the header that every SQLite database starts with.
    std::ofstream(File(), std::ios::binary) << std::string(4096, '\x5a');
    ExpectRegistryErrors({Code(ERROR_BADDB)});
    // The create and set calls just made must not have replaced the file with a new database.
    EXPECT_EQ(std::filesystem::file_size(File()), 4096u);
}

TEST_F(RegistryDatabase, DamagedSchemaGivesRegistryErrors)
{
    Populate(200);
    // The first 100 bytes are SQLite's file header. They stay, so the file still passes for a
    // database and the damage shows only when the schema is read: 100 + 3996 = 4096.
    Overwrite(100, 3996);  // the rest of the first page: the table of tables
    ExpectRegistryErrors({Code(ERROR_BADDB), Code(ERROR_REGISTRY_CORRUPT)});
}

TEST_F(RegistryDatabase, DamagedTablesAnswerWithCodesAndNeverCrash)
{
    Populate(200);
    const auto size = std::filesystem::file_size(File());
    // The reverse of the schema test: the first 4096 bytes stay whole and everything behind them
    // is overwritten.
    Overwrite(4096, size - 4096);
    // A search through damaged pages may still succeed or simply miss the key, so success and "not
    // found" are accepted beside the codes for damage.
    const std::vector<LONG> codes = {kSuccess, Code(ERROR_BADDB), Code(ERROR_REGISTRY_CORRUPT),
                                     Code(ERROR_CANTREAD), Code(ERROR_FILE_NOT_FOUND)};
    Key key;
    EXPECT_THAT(veyra::test::OpenKey(HKEY_CURRENT_USER, u"Keys\\Kab", key, KEY_READ),
                ::testing::AnyOfArray(codes));
    std::string data;
    // There is a value to ask for only if the open gave a handle in spite of the damage.
    if (key.Get() != nullptr) {
        EXPECT_THAT(veyra::test::QueryBytes(key.Get(), u"v", data), ::testing::AnyOfArray(codes));
    }
}

TEST_F(RegistryDatabase, EmptyFileIsAnEmptyRegistry)
{
    std::filesystem::create_directories(prefix_.Path());
    // SQLite takes a file of zero bytes as a database without tables, so this must behave like a
    // new registry and not like a damaged one.
    std::ofstream(File(), std::ios::binary).close();
    Key key;
    EXPECT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, u"SOFTWARE", key, KEY_READ),
              Code(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER, u"SOFTWARE", key), kSuccess);
}

TEST_F(RegistryDatabase, PrefixThatCannotHoldADatabaseCannotOpen)
{
    std::filesystem::create_directories(prefix_.Path().parent_path());
    // With a plain file at the prefix path, no folder can be made there and registry.db has no
    // place to go.
    std::ofstream(prefix_.Path()) << "a file where the prefix folder should be";
    Key key;
    EXPECT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER, u"SOFTWARE", key), Code(ERROR_CANTOPEN));
}

TEST_F(RegistryDatabase, ThreadsWriteSideBySide)
{
    constexpr int kThreads = 8;
    constexpr int kWrites = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own key and handle, so what they share is the database. The number
        // is captured by value because the loop goes on changing it.
        threads.emplace_back([t] {
            Key key;
            ASSERT_EQ(veyra::test::CreateKey(HKEY_CURRENT_USER,
                                             u"Threads\\T" + std::u16string(1, u'0' + t), key),
                      kSuccess);
            for (int i = 0; i < kWrites; ++i) {
                // Write i stores the byte i four times, the size of a REG_DWORD. The last write
                // leaves four bytes of 49, which the check after the joins expects.
                const std::string data(4, static_cast<char>(i));
                ASSERT_EQ(veyra::test::SetBytes(key.Get(), u"count", REG_DWORD, data), kSuccess);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        Key key;
        ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER,
                                       u"Threads\\T" + std::u16string(1, u'0' + t), key),
                  kSuccess);
        std::string data;
        ASSERT_EQ(veyra::test::QueryBytes(key.Get(), u"count", data), kSuccess);
        EXPECT_EQ(data, std::string(4, static_cast<char>(kWrites - 1)));
    }
}

TEST_F(RegistryDatabase, ChangingThePrefixChangesTheDatabase)
{
    ASSERT_EQ(veyra::test::SetBytes(HKEY_CURRENT_USER, u"here", REG_BINARY, "1"), kSuccess);
    {
        // While this second prefix is in force the same root handle must lead to another database,
        // where the value was never stored.
        veyra::test::TemporaryPrefix other;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"here", nullptr, nullptr, nullptr, &size),
                  Code(ERROR_FILE_NOT_FOUND));
    }
    // Selects the first prefix again, whatever the end of the inner block left in the variable.
    // The value must still be there.
    setenv("VEYRA_PREFIX", prefix_.Path().c_str(), 1);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"here", nullptr, nullptr, nullptr, &size),
              kSuccess);
}

}  // namespace
