// Tokens, elevation, the thread's client identity and the user name.

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/ClientIdentity.h"
#include "platform/security/Process.h"
#include "platform/security/Token.h"
#include "platform/security/UserName.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

constexpr uid_t kNobody = 65534;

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
    CloseHandle(token);
    if (!read || length != sizeof elevation) {
        return std::nullopt;
    }
    return elevation.TokenIsElevated;
}

std::u16string UserName()
{
    DWORD size = 0;
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::u16string name(size, u'\0');
    EXPECT_TRUE(GetUserNameW(name.data(), &size));
    name.resize(size - 1);
    return name;
}

TEST(TokenTest, TheSuperuserIsElevatedAndNobodyElseIs)
{
    if (geteuid() != 0) {
        EXPECT_EQ(ElevationOf(GetCurrentProcess()), 0u);
        GTEST_SKIP() << "processes of another user need the superuser";
    }
    EXPECT_EQ(ElevationOf(GetCurrentProcess()), 1u);
    veyra::test::ChildProcess other("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534",
                                                         "--clear-groups", "/usr/bin/sleep", "30"});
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
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, 3, &length));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, sizeof elevation);
    EXPECT_FALSE(GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(1), &elevation,
                                     sizeof elevation, &length));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(token);

    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(token);

    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(getpid()));
    EXPECT_FALSE(OpenProcessToken(process, TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(process);
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TokenTest, AnImpersonatingThreadActsAsItsClient)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "a client of another user needs a superuser process to compare with";
    }
    EXPECT_EQ(UserName(), u"root");
    veyra::platform::ImpersonateCaller(kNobody, kNobody);
    EXPECT_TRUE(veyra::platform::ThreadIdentity().impersonating);
    EXPECT_EQ(UserName(), u"nobody");
    // The client may not open the token of the superuser's process.
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Other threads keep their own identity.
    std::u16string otherThread;
    std::thread([&] { otherThread = UserName(); }).join();
    EXPECT_EQ(otherThread, u"root");

    EXPECT_TRUE(veyra::platform::EndImpersonation());
    EXPECT_FALSE(veyra::platform::EndImpersonation());
    EXPECT_EQ(UserName(), u"root");
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    CloseHandle(token);
}

TEST(TokenTest, AUserWithoutANameIsNamedByItsNumber)
{
    veyra::platform::ImpersonateCaller(4000123, 4000123);
    EXPECT_EQ(UserName(), u"4000123");
    veyra::platform::EndImpersonation();
}

}  // namespace
