// Tokens, elevation, the thread's client identity and the user name.

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/ClientIdentity.h"
#include "platform/security/Process.h"
#include "platform/security/Token.h"
#include "platform/security/UserName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

// Returns no value when the token cannot be opened or read, so a failed query is not mistaken for
// "not elevated", which is 0.
std::optional<DWORD> ElevationOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    const BOOL read =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length);
    // Closed before the result is looked at, so the token is released on both paths.
    CloseHandle(token);
    if (!read || length != sizeof elevation) {
        return std::nullopt;
    }
    return elevation.TokenIsElevated;
}

// Asks twice: the first call fails and reports the size needed, the second fills a buffer of that
// size.
std::u16string UserName()
{
    WCHAR tooShort[1];
    DWORD size = 1;
    // On failure size becomes the number of units needed, including the terminator.
    EXPECT_FALSE(GetUserNameW(tooShort, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::u16string name(size, u'\0');
    EXPECT_TRUE(GetUserNameW(name.data(), &size));
    // After success size still counts the terminator, so "root" gives 5 and is trimmed to 4.
    name.resize(size - 1);
    return name;
}

TEST(TokenTest, TheSuperuserIsElevatedAndNobodyElseIs)
{
    // An ordinary user can check only its own process here; starting a child under another user id
    // needs the superuser, so the rest is skipped.
    if (geteuid() != 0) {
        EXPECT_EQ(ElevationOf(GetCurrentProcess()), 0u);
        GTEST_SKIP() << "processes of another user need the superuser";
    }
    EXPECT_EQ(ElevationOf(GetCurrentProcess()), 1u);
    // setpriv drops to user 65534 and then runs sleep in the same process, so the child's id does
    // not change.
    veyra::test::ChildProcess other("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534",
                                                         "--clear-groups", "/usr/bin/sleep", "30"});
    // Until the executable is sleep, the child may still be running as the superuser and would
    // count as elevated.
    ASSERT_TRUE(veyra::test::WaitUntil(
        [&] {
            std::error_code error;
            return std::filesystem::read_symlink("/proc/" + std::to_string(other.Pid()) + "/exe",
                                                 error) == "/usr/bin/sleep";
        },
        std::chrono::seconds(10)));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, other.Pid());
    EXPECT_EQ(ElevationOf(process), 0u);
    CloseHandle(process);
}

TEST(TokenTest, TokenQueriesCheckTheirArguments)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    // Three bytes are too few for the structure, and the length then reports the size that is
    // needed.
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, 3, &length));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, sizeof elevation);
    EXPECT_FALSE(GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(1), &elevation,
                                     sizeof elevation, &length));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(token);

    // This token can be duplicated but not queried, so the same request that works with
    // TOKEN_QUERY is denied.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(token);

    // A real handle to this very process, opened without a query right. The refusal therefore
    // comes from the handle's rights, not from who owns the process.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(getpid()));
    EXPECT_FALSE(OpenProcessToken(process, TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(process);
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TokenTest, TheUserNameIsTheEffectiveUsers)
{
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // The system's user entry holds bytes, so it is converted to UTF-16 before comparing.
    EXPECT_EQ(UserName(), veyra::platform::Utf8ToUtf16(user->pw_name));
}

// With no remote call in progress both functions report that fact, and the thread's identity falls
// back to the effective user of the process.
TEST(TokenTest, OutsideACallThereIsNoClientToActAs)
{
    EXPECT_EQ(RpcImpersonateClient(nullptr), RPC_S_NO_CALL_ACTIVE);
    EXPECT_EQ(RpcRevertToSelf(), RPC_S_NO_CALL_ACTIVE);
    EXPECT_FALSE(veyra::platform::ThreadIdentity().impersonating);
    EXPECT_EQ(veyra::platform::ThreadIdentity().uid, geteuid());
}

}  // namespace
