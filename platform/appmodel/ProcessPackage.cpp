/*
 * Decides a process's package in steps that each can only refuse: read the sandbox metadata
 * through the process's root, find the staged package in the folder it names, compare the names,
 * then check that the running executable lies in that folder. An identity is returned only with
 * ERROR_SUCCESS in `error`.
 */
#include "platform/appmodel/ProcessPackage.h"

#include "platform/appmodel/KeyFile.h"
#include "platform/com/HResult.h"
#include "platform/security/ProcFiles.h"
#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace veyra::platform::appmodel {
namespace {

constexpr std::size_t kSandboxMetadataLimit = 64 * 1024;

// The sandbox metadata at the process's root, only from a mount that the
// process cannot write: otherwise the process could have written it itself.
std::optional<std::string> SandboxMetadata(const ProcessObject& process, LONG& error)
{
    const int root = openat(process.ProcFolder(), "root", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error = errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    // With O_NOFOLLOW a symbolic link in place of the file fails to open and ends as "no package".
    const int file = openat(root, kSandboxMetadata, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Saved because close() may overwrite errno.
    const int openError = errno;
    close(root);
    if (file < 0) {
        error = openError == EACCES || openError == EPERM ? ERROR_ACCESS_DENIED
                                                          : APPMODEL_ERROR_NO_PACKAGE;
        return std::nullopt;
    }
    struct statvfs mount {};
    // A failed fstatvfs counts as writable, so the text is then not read.
    const bool readOnly = fstatvfs(file, &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
    std::optional<std::string> text;
    if (readOnly) {
        text = ReadWholeFile(file, kSandboxMetadataLimit);
    }
    close(file);
    if (!text) {
        error = APPMODEL_ERROR_NO_PACKAGE;
    }
    return text;
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    // Purely lexical: for folder /s/app, /s/app/bin/x gives "bin/x" and is inside, /s/app2/x gives
    // "../app2/x" and is not. A plain prefix comparison would let the second pass.
    const std::filesystem::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<PackageIdentity> ProcessPackage(const ProcessObject& process, LONG& error)
{
    const std::optional<std::string> text = SandboxMetadata(process, error);
    if (!text) {
        return std::nullopt;
    }
    // Set once for the refusals below, so an early return needs no error of its own.
    error = APPMODEL_ERROR_NO_PACKAGE;
    const std::optional<KeyFile> metadata = KeyFile::Parse(*text);
    if (!metadata) {
        return std::nullopt;
    }
    const auto name = metadata->Value("Application", "name");
    const auto folder = metadata->Value("Instance", "app-path");
    if (!name || !folder) {
        return std::nullopt;
    }
    std::optional<PackageIdentity> identity = StagedPackageInFolder(*folder);
    if (!identity || Utf16ToUtf8(identity->name) != *name) {
        return std::nullopt;
    }
    // The identity is the package's programs' own: a sandbox that runs
    // something else under the package's name has none.
    DWORD executableError = ERROR_SUCCESS;
    const auto executable = process.ExecutableFile(executableError);
    if (!executable || !IsInside(*executable, identity->folder)) {
        return std::nullopt;
    }
    // Asked after the last read from the process, so that an answer is given only if the process
    // had not ended while it was being examined.
    if (process.HasEnded()) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    error = ERROR_SUCCESS;
    return identity;
}

}  // namespace veyra::platform::appmodel
