// Endpoints as socket files in the prefix: their mode, their names, long
// paths, and who may hold them.

#include "tests/platform/rpc/RpcTestPrefix.h"
#include "tests/support/ToolRun.h"

#include <sys/stat.h>

#include <fstream>

namespace {

RPC_STATUS UseEndpoint(const char16_t* endpoint, void* descriptor = nullptr,
                       const char16_t* protocolSequence = u"ncalrpc")
{
    // The casts only satisfy the signature, as RPC_WSTR points to characters that are not const.
    return RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(protocolSequence), 10,
                                  const_cast<RPC_WSTR>(endpoint), descriptor);
}

// Looks at the file itself without following a link, and requires a socket. The mask drops the
// file type: 0140600 becomes 0600.
mode_t ModeOf(const std::filesystem::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    EXPECT_TRUE(S_ISSOCK(status.st_mode)) << file;
    return status.st_mode & 07777;
}

void ExpectEcho(const std::u16string& endpoint)
{
    const Binding binding(endpoint);
    std::u16string echoed;
    EXPECT_EQ(probe::Echo(binding.Get(), u"hello", echoed), RPC_S_OK);
    EXPECT_EQ(echoed, u"hello");
}

class Endpoint : public RpcTest {};

TEST_F(Endpoint, AnEveryoneEntryOpensTheSocketToEveryUser)
{
    TestDescriptor everyone(true);
    TestDescriptor containerOnly(false);
    ASSERT_EQ(UseEndpoint(u"Everyone", everyone.Get()), RPC_S_OK);
    ASSERT_EQ(UseEndpoint(u"Owner", containerOnly.Get()), RPC_S_OK);
    ASSERT_EQ(UseEndpoint(u"NoDescriptor"), RPC_S_OK);
    // Connecting to a socket file takes write permission on Linux, so access for everyone needs
    // 0666. Any other descriptor here, or none, leaves the endpoint to its owner.
    EXPECT_EQ(ModeOf(SocketFile("Everyone")), 0666u);
    EXPECT_EQ(ModeOf(SocketFile("Owner")), 0600u);
    EXPECT_EQ(ModeOf(SocketFile("NoDescriptor")), 0600u);
}

TEST_F(Endpoint, APathTooLongForASocketAddressIsReachedThroughItsFolder)
{
    // The two folder names alone make 120 characters, more than the 108 bytes a Linux socket
    // address has for its path.
    const std::filesystem::path deep =
        prefix_.Scratch() / std::string(60, 'd') / std::string(60, 'e') / "prefix";
    // Set before the server starts, so that server and client both look below the deep folder.
    setenv("VEYRA_PREFIX", deep.c_str(), 1);
    ASSERT_GT((deep / "rpc" / "LongWayEndpoint").string().size(), 108u);
    ASSERT_EQ(probe::Serve(u"LongWayEndpoint"), RPC_S_OK);
    EXPECT_EQ(ModeOf(deep / "rpc" / "LongWayEndpoint"), 0600u);
    ExpectEcho(u"LongWayEndpoint");
}

TEST_F(Endpoint, NamesThatCannotBeAFileNameAreRefused)
{
    // In turn: empty, hidden, with a separator, the parent folder, with a backslash, with a
    // control character, and too long.
    const std::u16string names[] = {
        u"", u".hidden", u"a/b", u"..", u"a\\b", u"tab\there", std::u16string(100, u'n')};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(UseEndpoint(names[i].c_str()), RPC_S_INVALID_ENDPOINT_FORMAT) << "name " << i;
    }
    EXPECT_EQ(UseEndpoint(nullptr), RPC_S_INVALID_ENDPOINT_FORMAT);
    EXPECT_EQ(UseEndpoint(u"E", nullptr, u"ncacn_ip_tcp"), RPC_S_PROTSEQ_NOT_SUPPORTED);
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path() / "a"));
}

TEST_F(Endpoint, NonAsciiNamesAreFileNamesInUtf8)
{
    ASSERT_EQ(probe::Serve(u"Caf\u00e9"), RPC_S_OK);
    // The character U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(ModeOf(SocketFile("Caf\xc3\xa9")), 0600u);
    ExpectEcho(u"Caf\u00e9");
}

TEST_F(Endpoint, BindingItAgainInTheSameProcessChangesNothing)
{
    ASSERT_EQ(probe::Serve(u"Twice"), RPC_S_OK);
    // Within one process a repeated request succeeds, unlike one for an endpoint that another
    // process serves.
    EXPECT_EQ(UseEndpoint(u"Twice"), RPC_S_OK);
    ExpectEcho(u"Twice");
}

TEST_F(Endpoint, AnEndpointThatALiveProcessServesCannotBeTaken)
{
    const auto holder = StartProbe({"serve", "Taken"});
    // The refusal must also leave the holder's socket in place, which the echo below confirms.
    EXPECT_EQ(UseEndpoint(u"Taken"), RPC_S_DUPLICATE_ENDPOINT);
    // The holder goes on serving.
    ExpectEcho(u"Taken");
}

TEST_F(Endpoint, TheSocketOfAProcessThatEndedIsTakenOver)
{
    auto holder = StartProbe({"serve", "Stale"});
    holder->Kill();
    // A killed process cannot clean up, so its socket file stays behind. The test depends on that
    // leftover.
    ASSERT_TRUE(std::filesystem::exists(SocketFile("Stale")));
    {
        // The file alone does not make a server: with nobody behind it, the call fails as
        // unavailable.
        const Binding binding(u"Stale");
        std::u16string echoed;
        EXPECT_EQ(probe::Echo(binding.Get(), u"anyone?", echoed), RPC_S_SERVER_UNAVAILABLE);
    }
    ASSERT_EQ(probe::Serve(u"Stale"), RPC_S_OK);
    ExpectEcho(u"Stale");
}

TEST_F(Endpoint, AFileThatIsNoSocketIsNeverReplaced)
{
    prefix_.WriteFile("rpc/Precious", "keep me");
    // Only a leftover socket may be replaced. An ordinary file blocks the endpoint and keeps its
    // content.
    EXPECT_EQ(UseEndpoint(u"Precious"), RPC_S_CANT_CREATE_ENDPOINT);
    EXPECT_EQ(veyra::test::FileContent(SocketFile("Precious")), "keep me");
}

}  // namespace
