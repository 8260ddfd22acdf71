#include "tools/run/Sandbox.h"

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <sys/mman.h>
#include <unistd.h>

namespace veyra::run {

std::string SandboxMetadata(const platform::appmodel::PackageIdentity& package)
{
    return "[Application]\nname=" + platform::Utf16ToUtf8(package.name) +
           "\n\n[Instance]\napp-path=" + package.folder.string() + "\n";
}

std::vector<std::string> SandboxCommand(const platform::appmodel::PackageIdentity& package,
                                        const std::filesystem::path& prefix, int metadataFd,
                                        const std::vector<std::string>& arguments)
{
    const std::string folder = package.folder.string();
    const std::string endpoints = (prefix / "rpc").string();
    // One option with its operands per line.
    // clang-format off
    std::vector<std::string> command{
        kBubblewrap,
        "--tmpfs", "/",
        "--ro-bind", "/usr", "/usr",
        "--symlink", "usr/lib", "/lib",
        "--symlink", "usr/lib64", "/lib64",
        "--symlink", "usr/bin", "/bin",
        "--symlink", "usr/sbin", "/sbin",
        "--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache",
        "--proc", "/proc",
        "--dev", "/dev",
        "--ro-bind", folder, folder,
        // Read-only: connecting to a socket needs no write access to its
        // mount, and the package must not replace another's endpoint. Missing
        // while no server has bound an endpoint in the prefix.
        "--ro-bind-try", endpoints, endpoints,
        "--ro-bind-data", std::to_string(metadataFd), "/.flatpak-info",
        "--setenv", "VEYRA_PREFIX", prefix.string(),
        "--setenv", "LD_LIBRARY_PATH", (package.folder / "lib").string(),
        "--chdir", folder,
        // The program ends with its launcher, as a desktop launcher's does.
        "--die-with-parent",
        "--",
        (package.folder / package.command).string(),
    };
    // clang-format on
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

int MetadataDescriptor(const std::string& metadata)
{
    const int fd = memfd_create("flatpak-info", 0);
    if (fd < 0) {
        return -1;
    }
    if (write(fd, metadata.data(), metadata.size()) != static_cast<ssize_t>(metadata.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace veyra::run
