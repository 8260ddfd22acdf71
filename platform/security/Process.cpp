/*
 * Represents a process by a pidfd together with its open /proc folder, so that later questions
 * reach the same process even if its id is reused. OpenProcess and CurrentProcessObject obtain a
 * pidfd, and ProcessObject::FromPidfd adds the folder and a snapshot of the credentials.
 * OpenProcess stores the object in the handle table with the requested access.
 * K32GetModuleFileNameExW gets it back through UseProcessHandle, which compares that access, and
 * asks it for the executable's path.
 */
#include "platform/security/Process.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/resources/ModuleFile.h"
#include "platform/security/ClientIdentity.h"
#include "platform/security/ProcFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace veyra::platform {
namespace {

// Through the system call: glibc 2.36 declares its wrapper without C linkage.
int OpenPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

DWORD ErrorOfFailedRead(int error)
{
    switch (error) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        default:
            // ENOENT and ESRCH: the process went away under the folder.
            return ERROR_INVALID_HANDLE;
    }
}

// Ended once the pidfd turns readable, which it does only when every thread
// has gone; the process's own state says so as soon as its main thread has
// exited (zombie or dead), or when its folder no longer answers.
bool HasProcessEnded(int pidfd, int procFolder)
{
    pollfd ended{pidfd, POLLIN, 0};
    // The zero timeout makes this a query, not a wait. A poll that fails counts as ended too.
    if (poll(&ended, 1, 0) != 0) {
        return true;
    }
    const std::optional<std::string> stat = ReadSmallFile(procFolder, "stat", 4096);
    // The name in parentheses may itself contain ')', so the last one is searched for. In "42 (a)
    // b) S 1" it is at index 8, and the state S at index 10. A failed read gives npos, which
    // returns before stat is dereferenced.
    const std::size_t nameEnd = stat ? stat->rfind(')') : std::string::npos;
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat->size()) {
        return true;
    }
    const char state = (*stat)[nameEnd + 2];
    return state == 'Z' || state == 'X' || state == 'x';
}

}  // namespace

// Takes ownership of pidfd on every return: the object closes it in its destructor, and the
// failure path closes it here. Callers must not close it themselves.
std::shared_ptr<ProcessObject> ProcessObject::FromPidfd(int pidfd, pid_t pid, DWORD& error)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    const int procFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opened first, checked second: a pidfd that still shows the process alive
    // proves that the id had not been given to another process yet.
    const bool gone = procFolder < 0 || HasProcessEnded(pidfd, procFolder);
    const std::optional<ProcessCredentials> credentials =
        gone ? std::nullopt : ReadProcessCredentials(procFolder);
    if (!credentials) {
        if (procFolder >= 0) {
            close(procFolder);
        }
        close(pidfd);
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return std::shared_ptr<ProcessObject>(new ProcessObject(pidfd, procFolder, pid, *credentials));
}

ProcessObject::ProcessObject(int pidfd, int procFolder, pid_t pid, ProcessCredentials credentials)
    : pidfd_(pidfd), procFolder_(procFolder), pid_(pid), credentials_(credentials)
{
}

ProcessObject::~ProcessObject()
{
    close(procFolder_);
    close(pidfd_);
}

bool ProcessObject::IsCurrentProcess() const
{
    // Compared with the id at the time of the call, so in a forked child an object made for the
    // parent is no longer the current process.
    return pid_ == getpid();
}

bool ProcessObject::HasEnded() const
{
    return HasProcessEnded(pidfd_, procFolder_);
}

// Reads the path from the "exe" link, then confirms that this process finds the running file
// there. If the program was replaced on disk, the path leads to another inode and the result is
// ERROR_FILE_NOT_FOUND.
std::optional<std::filesystem::path> ProcessObject::ExecutableFile(DWORD& error) const
{
    std::string target;
    if (!ReadProcLink(procFolder_, "exe", target)) {
        error = ErrorOfFailedRead(errno);
        return std::nullopt;
    }
    // Opening the link itself reaches the running file even when its path no longer does; O_PATH
    // suffices for fstat and needs no read permission on the file.
    const int running = openat(procFolder_, "exe", O_PATH | O_CLOEXEC);
    if (running < 0) {
        error = ErrorOfFailedRead(errno);
        return std::nullopt;
    }
    struct stat runningFile {};
    const bool known = fstat(running, &runningFile) == 0;
    close(running);
    // The link's text is the path in the process's own view; it counts only
    // where this process finds the same file under it.
    struct stat atPath {};
    if (!known || target.empty() || target.front() != '/' || stat(target.c_str(), &atPath) != 0 ||
        atPath.st_dev != runningFile.st_dev || atPath.st_ino != runningFile.st_ino) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    // Checked last, so a path is returned only if the process was still running after the
    // comparison.
    if (HasEnded()) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    return std::filesystem::path(target);
}

std::shared_ptr<ProcessObject> CurrentProcessObject(DWORD& error)
{
    const pid_t self = getpid();
    const int pidfd = OpenPidfd(self);
    if (pidfd < 0) {
        // The own process certainly exists, so a failure here is reported as a lack of resources
        // and not as a bad id.
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    return ProcessObject::FromPidfd(pidfd, self, error);
}

// Resolves a handle to its process. One matching bit of anyOfAccess is enough: a handle with just
// PROCESS_QUERY_LIMITED_INFORMATION passes the test in K32GetModuleFileNameExW. The returned
// pointer keeps the object alive even if the handle is closed meanwhile.
std::shared_ptr<ProcessObject> UseProcessHandle(HANDLE process, DWORD anyOfAccess, DWORD& error)
{
    // The pseudo handle skips the access test and gets a new object on each call.
    if (process == GetCurrentProcess()) {
        return CurrentProcessObject(error);
    }
    const HandleEntry entry = FindObjectHandle(process);
    auto object = std::dynamic_pointer_cast<ProcessObject>(entry.object);
    if (object == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if ((entry.access & anyOfAccess) == 0) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return object;
}

}  // namespace veyra::platform

extern "C" HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId)
{
    using namespace veyra::platform;
    const auto pid = static_cast<pid_t>(dwProcessId);
    // Ids above the signed range turn negative in the cast, as 4294967295 becomes -1, and are
    // rejected along with 0.
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pidfd held for the RPC caller comes first, because it names the client itself; opening
    // by number could reach a later process that was given the same id.
    int pidfd = DuplicateCallerPidfd(pid);
    if (pidfd < 0) {
        pidfd = OpenPidfd(pid);
    }
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    auto object = ProcessObject::FromPidfd(pidfd, pid, error);
    if (object == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return AddObjectHandle(std::move(object), dwDesiredAccess);
}

extern "C" DWORD K32GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename,
                                         DWORD nSize)
{
    using namespace veyra::platform;
    DWORD error = ERROR_SUCCESS;
    const auto process = UseProcessHandle(
        hProcess, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, error);
    // A null module stands for the process's executable, and no other module is supported. When
    // both arguments are bad, the process's error is the one reported.
    if (process == nullptr || hModule != nullptr) {
        SetLastError(process == nullptr ? error : ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto file = process->ExecutableFile(error);
    if (!file) {
        SetLastError(error);
        return 0;
    }
    const auto path = WindowsPathOfHostFile(*file);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyModulePath(*path, lpFilename, nSize);
}
