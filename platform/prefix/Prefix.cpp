#include "platform/prefix/Prefix.h"

#include "platform/com/HResult.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::platform {
namespace {

// Where the environment puts the prefix: a folder and the path below it.
struct PrefixSetting {
    std::string_view folder;
    std::string_view below;
};

std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

// A service started without HOME still has an account entry. Looked up once:
// the account database allocates and takes locks.
std::string_view AccountHome()
{
    static const std::string home = [] {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            return std::string(found->pw_dir);
        }
        return std::string("/");
    }();
    return home;
}

// Read on every call rather than cached: the environment is the prefix's only
// configuration, and tests give each case a prefix of its own.
PrefixSetting CurrentSetting()
{
    if (const std::string_view prefix = Environment("VEYRA_PREFIX"); !prefix.empty()) {
        return {prefix, ""};
    }
    // XDG base directories must be absolute: a relative value is ignored.
    if (const std::string_view data = Environment("XDG_DATA_HOME"); IsAbsolute(data)) {
        return {data, "veyra/prefix"};
    }
    const std::string_view home = Environment("HOME");
    return {home.empty() ? AccountHome() : home, ".local/share/veyra/prefix"};
}

// Adds the components of text the way std::filesystem's lexically_normal
// treats them: empty ones and "." drop out, ".." takes the one before it away
// and stays at the root.
bool AppendNormal(PathText& path, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('/');
        const std::string_view component = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            path.RemoveLast();
        } else if (!path.Append(component)) {
            return false;
        }
    }
    return true;
}

// Absolute, lexically normal and without a trailing separator, so that the
// prefix compares equal however it was written.
bool Compose(const PrefixSetting& setting, std::string_view workingFolder, PathText& folder)
{
    folder.Truncate(0);
    const bool fits = (IsAbsolute(setting.folder) || AppendNormal(folder, workingFolder)) &&
                      AppendNormal(folder, setting.folder) && AppendNormal(folder, setting.below);
    return fits && (!folder.Empty() || folder.Assign("/"));
}

DWORD ComposeCurrent(PathText& folder)
{
    const PrefixSetting setting = CurrentSetting();
    char working[PATH_MAX];
    std::string_view workingFolder;
    if (!IsAbsolute(setting.folder)) {
        // The system call itself: the library's getcwd may allocate.
        const long length = ::syscall(SYS_getcwd, working, sizeof working);
        if (length <= 0 || working[0] != '/') {
            return ERROR_PATH_NOT_FOUND;
        }
        workingFolder = working;
    }
    return Compose(setting, workingFolder, folder) ? ERROR_SUCCESS : ERROR_FILENAME_EXCED_RANGE;
}

// Written once, before g_keptError is published; read by the handler after.
char g_keptFolder[PATH_MAX];
std::size_t g_keptSize = 0;
std::atomic<DWORD> g_keptError{ERROR_PATH_NOT_FOUND};
std::once_flag g_keepOnce;
// The thread that gets the kept folder; 0 for none.
std::atomic<long> g_keptFolderThread{0};

bool KeptFolderServesThisThread()
{
    const long thread = g_keptFolderThread.load(std::memory_order_acquire);
    return thread != 0 && thread == ::gettid();
}

}  // namespace

std::filesystem::path PrefixFolder()
{
    const PrefixSetting setting = CurrentSetting();
    const std::string working =
        IsAbsolute(setting.folder) ? std::string() : std::filesystem::current_path().string();
    // Room for every component and a separator before each: the result is never longer.
    std::string storage(working.size() + setting.folder.size() + setting.below.size() + 4, '\0');
    PathText folder(storage.data(), storage.size());
    Compose(setting, working, folder);
    return std::string(folder.View());
}

DWORD PrefixFolderText(PathText& folder)
{
    if (KeptFolderServesThisThread()) {
        const DWORD error = g_keptError.load(std::memory_order_acquire);
        if (error != ERROR_SUCCESS) {
            return error;
        }
        return folder.Assign(std::string_view(g_keptFolder, g_keptSize))
                   ? ERROR_SUCCESS
                   : ERROR_FILENAME_EXCED_RANGE;
    }
    return ComposeCurrent(folder);
}

void KeepPrefixFolderForCrashes()
{
    std::call_once(g_keepOnce, [] {
        PathText kept(g_keptFolder, sizeof g_keptFolder);
        const DWORD error = ComposeCurrent(kept);
        g_keptSize = error == ERROR_SUCCESS ? kept.Size() : 0;
        g_keptError.store(error, std::memory_order_release);
    });
}

ScopedKeptPrefixFolder::ScopedKeptPrefixFolder()
{
    g_keptFolderThread.store(::gettid(), std::memory_order_release);
}

ScopedKeptPrefixFolder::~ScopedKeptPrefixFolder()
{
    g_keptFolderThread.store(0, std::memory_order_release);
}

}  // namespace veyra::platform
