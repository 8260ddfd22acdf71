/*
 * Checks that registry writes made between Begin and Commit stay private to the thread until the
 * commit, and vanish on a rollback or when the transaction object is destroyed. The tests pass no
 * transaction to the registry calls: a begun transaction covers whatever the same thread writes
 * next. Most of them write one class key through the fixture, then look at it from the same thread
 * or from a second one.
 */
#include "platform/registry/RegistryTransaction.h"

#include "platform/registry/Registry.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using veyra::platform::RegistryTransaction;
using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;

class RegistryTransactionTest : public ::testing::Test {
protected:
    // The registration writes of a class, as the registrar makes them.
    static void WriteClassKeys()
    {
        Key key;
        ASSERT_EQ(veyra::test::CreateKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", key),
                  kSuccess);
        ASSERT_EQ(veyra::test::SetBytes(key.Get(), u"ThreadingModel", REG_SZ,
                                        veyra::test::StringBytes(u"Both")),
                  kSuccess);
    }

    // What another thread, with its own connection, sees of the class key.
    static LONG SeenByAnotherThread()
    {
        // The join comes before result is read, so the lambda can write it by reference without a
        // lock.
        LONG result = 0;
        std::thread([&] {
            Key key;
            result = veyra::test::OpenKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", key,
                                          KEY_READ);
        }).join();
        return result;
    }

    // The test framework builds a new fixture object for each test, so each test gets a prefix of
    // its own.
    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RegistryTransactionTest, CommitMakesEveryWriteVisibleTogether)
{
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Begin(), kSuccess);
    WriteClassKeys();
    Key own;
    EXPECT_EQ(veyra::test::OpenKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", own),
              kSuccess);
    own.Reset();
    // The other thread must get its answer while the transaction is still open. If the read waited
    // for the commit, the test would hang, because Commit runs only after the join.
    EXPECT_EQ(SeenByAnotherThread(), Code(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(transaction.Commit(), kSuccess);
    EXPECT_EQ(SeenByAnotherThread(), kSuccess);
}

TEST_F(RegistryTransactionTest, RollbackLeavesNothing)
{
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Begin(), kSuccess);
    WriteClassKeys();
    ASSERT_EQ(transaction.Rollback(), kSuccess);
    Key key;
    // Looks for the topmost key of the path, so the keys created on the way to InprocServer32 must
    // be gone as well.
    EXPECT_EQ(veyra::test::OpenKey(HKEY_CLASSES_ROOT, u"CLSID", key), Code(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SeenByAnotherThread(), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTransactionTest, TransactionNotCommittedRollsBackAtItsEnd)
{
    {
        // The inner scope destroys the transaction without a Commit or Rollback, before the key is
        // looked up.
        RegistryTransaction transaction;
        ASSERT_EQ(transaction.Begin(), kSuccess);
        WriteClassKeys();
    }
    Key key;
    EXPECT_EQ(veyra::test::OpenKey(HKEY_CLASSES_ROOT, u"CLSID", key), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTransactionTest, FailedCallInsideUndoesOnlyItself)
{
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Begin(), kSuccess);
    WriteClassKeys();
    Key reader;
    ASSERT_EQ(veyra::test::OpenKey(HKEY_CLASSES_ROOT, u"CLSID", reader, KEY_READ), kSuccess);
    Key refused;
    // The handle was opened with KEY_READ only, so creating below it is refused. The path has two
    // missing levels, so a {Y} left behind by a half-done call would show up in the enumeration at
    // the end.
    EXPECT_EQ(veyra::test::CreateKey(reader.Get(), u"{Y}\\Deeper", refused),
              Code(ERROR_ACCESS_DENIED));
    ASSERT_EQ(transaction.Commit(), kSuccess);
    EXPECT_EQ(SeenByAnotherThread(), kSuccess);
    EXPECT_EQ(veyra::test::SubkeyNames(reader.Get()), std::vector<std::u16string>{u"{X}"});
}

TEST_F(RegistryTransactionTest, OneTransactionAtATimeOnAThread)
{
    RegistryTransaction first;
    RegistryTransaction second;
    ASSERT_EQ(first.Begin(), kSuccess);
    // A begun transaction blocks a second Begin on the thread, whether it comes from the same
    // object or from another one.
    EXPECT_EQ(first.Begin(), Code(ERROR_BUSY));
    EXPECT_EQ(second.Begin(), Code(ERROR_BUSY));
    // An object whose own Begin did not succeed has nothing to end, even though the thread has an
    // open transaction in first.
    EXPECT_EQ(second.Commit(), Code(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(second.Rollback(), Code(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(first.Commit(), kSuccess);
    EXPECT_EQ(first.Commit(), Code(ERROR_INVALID_FUNCTION));
    // The commit of first frees the thread for second, which is left open here and ends with its
    // scope.
    EXPECT_EQ(second.Begin(), kSuccess);
}

TEST_F(RegistryTransactionTest, OtherThreadsWriteAfterTheCommit)
{
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Begin(), kSuccess);
    WriteClassKeys();
    std::thread writer([] {
        // Waits for the write lock, then writes on top of the committed keys.
        ASSERT_EQ(veyra::test::SetBytes(HKEY_CURRENT_USER, u"after", REG_BINARY, "1"), kSuccess);
    });
    // Gives the writer time to reach its write. If it starts late, the check below still passes,
    // so a slow machine cannot make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"after", nullptr, nullptr, nullptr, &size),
              Code(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(transaction.Commit(), kSuccess);
    // Joining has to come after the commit: the writer cannot finish while this thread's
    // transaction holds it back, so the opposite order would never return.
    writer.join();
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"after", nullptr, nullptr, nullptr, &size),
              kSuccess);
}

}  // namespace
