// What a peer may send that is no good request: the server refuses it with
// the platform's status, or drops the connection, and serves on.

#include "tests/platform/rpc/RpcTestPrefix.h"

#include "platform/rpc/Message.h"
#include "platform/rpc/Wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

using veyra::platform::rpc::DecodeReplyHeader;
using veyra::platform::rpc::EncodeRequest;
using veyra::platform::rpc::kMaxMessageBytes;
using veyra::platform::rpc::WireWriter;

// A connection that sends bytes as they are.
class RawPeer {
public:
    explicit RawPeer(const std::filesystem::path& socketFile)
    {
        // A sequenced-packet socket keeps message boundaries, so the bytes of one Send reach the
        // server as one message, and one recv in Reply takes one whole reply.
        socket_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of the array, and the address was zeroed, so the path
        // stays terminated. A longer path would be cut off here.
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RawPeer() { ::close(socket_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void Send(const std::vector<std::uint8_t>& bytes)
    {
        // MSG_NOSIGNAL turns a send to a closed connection into an error that this assertion
        // reports; without it SIGPIPE could kill the whole test process.
        ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The status of the next reply; nullopt when the server ended the
    // connection instead.
    std::optional<RPC_STATUS> Reply()
    {
        pollfd readable{socket_, POLLIN, 0};
        // The wait is bounded to 10 s, so a server that neither answers nor hangs up fails the
        // test instead of blocking it. A hang-up also wakes poll, although only POLLIN is asked
        // for.
        if (::poll(&readable, 1, 10000) != 1) {
            ADD_FAILURE() << "no reply and no end";
            return std::nullopt;
        }
        std::vector<std::uint8_t> buffer(kMaxMessageBytes);
        const ssize_t size = ::recv(socket_, buffer.data(), buffer.size(), 0);
        // 0 is an orderly end and -1 an error such as a reset; both count as the server having
        // ended the connection.
        if (size <= 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(size));
        const auto header = DecodeReplyHeader(buffer);
        EXPECT_TRUE(header.has_value());
        // 77 is the call id that Request puts into each header, so a reply must carry it back.
        EXPECT_EQ(header->callId, 77u);
        return header->status;
    }

private:
    int socket_ = -1;
};

// A request whose header claims `claimedLength` bytes of parameters.
std::vector<std::uint8_t> Request(std::uint16_t procedure, const std::vector<std::uint8_t>& payload,
                                  std::uint32_t claimedLength)
{
    std::vector<std::uint8_t> message =
        EncodeRequest({77, procedure, probe::ClientSpec.id, 0}, payload);
    // The length follows the kind, the version, the procedure and the call id.
    for (int i = 0; i < 4; ++i) {
        // Overwrites bytes 8 to 11, lowest byte first: a claim of 4096 (0x1000) becomes 00 10 00
        // 00. The payload itself stays as it was.
        message[8 + i] = static_cast<std::uint8_t>(claimedLength >> (8 * i));
    }
    return message;
}

class Malformed : public RpcTest {
protected:
    void SetUp() override { ASSERT_EQ(probe::Serve(u"Malformed"), RPC_S_OK); }
    // Makes a new binding and a good call, so it shows that the server outlived the bad input and
    // not just that an old connection is still open.
    void ExpectServing()
    {
        const Binding binding(u"Malformed");
        std::u16string echoed;
        EXPECT_EQ(probe::Echo(binding.Get(), u"still here", echoed), RPC_S_OK);
    }
};

TEST_F(Malformed, ParametersTheStubCannotReadAreBadStubData)
{
    // Each case fails at another point of EchoStub's reading: no bytes leave no count to read,
    // "ab" lacks the NUL that the count must include, the two bytes after "ok" fail Complete(),
    // and the huge count has no units behind it.
    WireWriter unterminated;
    unterminated.U32(2);
    unterminated.Units(u"ab");
    WireWriter trailing;
    trailing.String(u"ok");
    trailing.U16(1);
    WireWriter huge;
    huge.U32(0x7FFFFFFF);
    const std::vector<std::uint8_t> cases[] = {
        {}, unterminated.Data(), trailing.Data(), huge.Data()};
    const Binding binding(u"Malformed");
    for (const auto& parameters : cases) {
        std::vector<std::uint8_t> results;
        EXPECT_EQ(probe::Raw(binding.Get(), probe::kEcho, parameters, results),
                  RPC_X_BAD_STUB_DATA);
        EXPECT_TRUE(results.empty());
    }
    ExpectServing();
}

TEST_F(Malformed, AMessageLongerThanTheRuntimeCarriesIsRefusedUnread)
{
    const Binding binding(u"Malformed");
    std::vector<std::uint8_t> results;
    // The parameters alone fill the limit, so the message passes it once a header is added.
    EXPECT_EQ(probe::Raw(binding.Get(), probe::kEcho, std::vector<std::uint8_t>(kMaxMessageBytes),
                         results),
              RPC_X_BAD_STUB_DATA);
    // The raw peer goes around the client code, so the oversized message is put on the socket as
    // it is. Its claimed length is right, which leaves the size as the only fault.
    RawPeer peer(SocketFile("Malformed"));
    const std::vector<std::uint8_t> payload(kMaxMessageBytes + 1024, 0xAB);
    peer.Send(Request(probe::kEcho, payload, static_cast<std::uint32_t>(payload.size())));
    EXPECT_EQ(peer.Reply(), RPC_X_BAD_STUB_DATA);
    ExpectServing();
}

TEST_F(Malformed, ALengthThatDisagreesWithTheMessageIsRefused)
{
    WireWriter text;
    text.String(u"abc");
    RawPeer peer(SocketFile("Malformed"));
    // The string "abc" takes 12 bytes, 4 for the count and 8 for four units with the NUL, so 0 and
    // 9 claim too little and 4096 too much. One peer sends all three, so the connection must
    // survive each refusal.
    for (const std::uint32_t claimed : {0u, 9u, 4096u}) {
        peer.Send(Request(probe::kEcho, text.Data(), claimed));
        EXPECT_EQ(peer.Reply(), RPC_X_BAD_STUB_DATA) << claimed;
    }
    ExpectServing();
}

TEST_F(Malformed, BytesThatAreNoRequestEndTheConnection)
{
    const std::vector<std::uint8_t> cases[] = {
        {'h', 'e', 'l', 'l', 'o'},
        std::vector<std::uint8_t>(64, 0xFF),
    };
    for (const auto& bytes : cases) {
        // Each case needs a connection of its own because the server is expected to end it, unlike
        // after a wrong length, which gets a reply.
        RawPeer peer(SocketFile("Malformed"));
        peer.Send(bytes);
        EXPECT_EQ(peer.Reply(), std::nullopt);
    }
    ExpectServing();
}

}  // namespace
