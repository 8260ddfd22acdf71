#pragma once
// Process handles: pidfds, so that a handle can never come to mean a later
// process that was given the same id.

#include "platform/com/WinTypes.h"
#include "platform/security/Handles.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>

constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

extern "C" {
// A handle with dwDesiredAccess on the process that holds the id now; null with
// ERROR_INVALID_PARAMETER when no process holds it (or only one that has
// already ended). While the thread serves an RPC call, the caller's own id
// opens the process that the kernel named for the connection, never another
// that took its id after it ended.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);

// The Windows path of the process's executable ("C:\...\name.exe"): the file
// the kernel started it from, as this process sees that path; hModule must be
// null. The handle needs query access. Returns the units written without the
// terminator; a short buffer gets the path cut to nSize - 1 units, the result
// nSize and ERROR_INSUFFICIENT_BUFFER. 0 with the last error:
// ERROR_INVALID_HANDLE (no process handle, a module handle, or a process that
// has ended), ERROR_ACCESS_DENIED (no query right, or the kernel refuses to
// show this process's executable), ERROR_FILE_NOT_FOUND (the path no longer
// holds the file the process runs), ERROR_PATH_NOT_FOUND (a file outside the
// prefix's drives, which has no Windows path).
DWORD K32GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
}

namespace veyra::platform {

// The effective user and group of a process when its handle was opened.
struct ProcessCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
};

class ProcessObject : public KernelObject {
public:
    // Takes the pidfd. The object keeps the process's /proc folder open from a
    // moment when the pidfd showed the process alive, so everything read
    // through it belongs to that process. Null with ERROR_INVALID_PARAMETER
    // when the process has ended.
    static std::shared_ptr<ProcessObject> FromPidfd(int pidfd, pid_t pid, DWORD& error);
    ~ProcessObject() override;

    pid_t Pid() const { return pid_; }
    bool IsCurrentProcess() const;
    // True once the process has exited, also while it is a zombie.
    bool HasEnded() const;
    const ProcessCredentials& Credentials() const { return credentials_; }
    // The process's /proc/PID folder.
    int ProcFolder() const { return procFolder_; }

    // The host path of the process's executable, checked to be the very file
    // the process runs; nullopt with the Windows error otherwise.
    std::optional<std::filesystem::path> ExecutableFile(DWORD& error) const;

private:
    ProcessObject(int pidfd, int procFolder, pid_t pid, ProcessCredentials credentials);

    int pidfd_;
    int procFolder_;
    pid_t pid_;
    ProcessCredentials credentials_;
};

// A fresh object on the current process.
std::shared_ptr<ProcessObject> CurrentProcessObject(DWORD& error);

// The process object of a handle that has one of `anyOfAccess` (the pseudo
// handle of the current process has all); null with ERROR_INVALID_HANDLE or
// ERROR_ACCESS_DENIED.
std::shared_ptr<ProcessObject> UseProcessHandle(HANDLE process, DWORD anyOfAccess, DWORD& error);

}  // namespace veyra::platform
