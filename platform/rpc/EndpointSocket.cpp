#include "platform/rpc/EndpointSocket.h"

#include "platform/prefix/Prefix.h"
#include "platform/text/StringConversion.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veyra::platform::rpc {
namespace {

constexpr char kFolderName[] = "rpc";
// Longer than the short path "/proc/self/fd/NNNNNNNNNN/" leaves room for.
constexpr std::size_t kMaxFileName = sizeof(sockaddr_un::sun_path) - 32;
// Other users must reach an endpoint that lets everyone in.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kEveryoneMode = 0666;
constexpr mode_t kOwnerMode = 0600;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::filesystem::path Folder()
{
    return veyra::platform::PrefixFolder() / kFolderName;
}

// The folder, made when it is missing.
int OpenFolder(bool create)
{
    const std::filesystem::path folder = Folder();
    if (create) {
        std::error_code error;
        if (std::filesystem::create_directories(folder, error)) {
            ::chmod(folder.c_str(), kFolderMode);
        }
    }
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The full path when it fits an address, else the folder's descriptor as the way there.
bool Address(int folder, const std::string& fileName, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    std::string path = (Folder() / fileName).string();
    if (path.size() >= sizeof(address.sun_path)) {
        path = "/proc/self/fd/" + std::to_string(folder) + "/" + fileName;
    }
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string EndpointFileName(std::u16string_view endpoint)
{
    if (endpoint.empty() || endpoint.front() == u'.') {
        return {};
    }
    for (const char16_t unit : endpoint) {
        if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') {
            return {};
        }
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, endpoint.data(),
                            static_cast<int>(endpoint.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxFileName) {
        return {};
    }
    std::string name(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, endpoint.data(),
                        static_cast<int>(endpoint.size()), name.data(), size, nullptr, nullptr);
    return name;
}

RPC_STATUS BindEndpoint(const std::string& fileName, bool everyone, BoundEndpoint& bound)
{
    const Fd folder(OpenFolder(true));
    if (folder.Get() < 0) {
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    // The lock, not the socket file, says whether a process serves the
    // endpoint: the kernel drops it when its holder ends, however it ends.
    const std::string lockName = "." + fileName + ".lock";
    Fd lock(::openat(folder.Get(), lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kOwnerMode));
    if (lock.Get() < 0) {
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? RPC_S_DUPLICATE_ENDPOINT : RPC_S_CANT_CREATE_ENDPOINT;
    }
    struct stat existing {};
    if (::fstatat(folder.Get(), fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a socket left by an ended holder is replaced, never another file.
        if (!S_ISSOCK(existing.st_mode) || ::unlinkat(folder.Get(), fileName.c_str(), 0) != 0) {
            return RPC_S_CANT_CREATE_ENDPOINT;
        }
    }
    sockaddr_un address;
    if (!Address(folder.Get(), fileName, address)) {
        return RPC_S_INVALID_ENDPOINT_FORMAT;
    }
    Fd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0) {
        return RPC_S_OUT_OF_RESOURCES;
    }
    // Nobody can connect before listen(), so the mode is set in between.
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::fchmodat(folder.Get(), fileName.c_str(), everyone ? kEveryoneMode : kOwnerMode, 0) != 0 ||
        ::listen(socket.Get(), SOMAXCONN) != 0) {
        ::unlinkat(folder.Get(), fileName.c_str(), 0);
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    bound.socket = socket.Release();
    bound.lock = lock.Release();
    return RPC_S_OK;
}

RPC_STATUS ConnectEndpoint(const std::string& fileName, int& socketFd)
{
    const Fd folder(OpenFolder(false));
    if (folder.Get() < 0) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    sockaddr_un address;
    if (!Address(folder.Get(), fileName, address)) {
        return RPC_S_INVALID_ENDPOINT_FORMAT;
    }
    Fd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0) {
        return RPC_S_OUT_OF_RESOURCES;
    }
    int result =
        ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A signal may end the wait for a full backlog; the connection goes on being made.
    while (result != 0 && (errno == EINTR || errno == EALREADY)) {
        result =
            ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (result != 0 && errno == EISCONN) {
            result = 0;
        }
    }
    if (result != 0) {
        return errno == EACCES || errno == EPERM ? RPC_S_ACCESS_DENIED : RPC_S_SERVER_UNAVAILABLE;
    }
    socketFd = socket.Release();
    return RPC_S_OK;
}

}  // namespace veyra::platform::rpc
