#include "plugins/Connection.h"

#include "diagnostics/Log.h"
#include "install/InstallFolder.h"
#include "platform/com/HResult.h"
#include "platform/loader/Loader.h"
#include "platform/prefix/FileAttributes.h"
#include "platform/shell/PathFunctions.h"
#include "veyra/FaceDetect.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <queue>
#include <system_error>
#include <utility>

using veyra::Severity;

namespace {

// The failures of the existence query that mean "no such file"; any other one
// leaves the existence unknown.
bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME;
}

// Whether a file exists at a Windows path; throws when that cannot be told.
bool FileExists(const char* path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    if (IsNotFound(error)) {
        return false;
    }
    throw std::filesystem::filesystem_error(
        "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
}

// Greatest first: by key, then by the object's address.
using QueuedTransform = std::pair<double, Transform*>;
struct QueueOrder {
    bool operator()(const QueuedTransform& a, const QueuedTransform& b) const
    {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return std::less<Transform*>()(a.second, b.second);
    }
};

}  // namespace

std::vector<PluginLibrary> ShippedPluginLibraries()
{
    return {{"FaceDetectDLL.dll", 1},
            {"AutoFramingDLL.dll", 2},
            {"AutoScene.dll", 3},
            {"ImageScalingDLL.dll", 10}};
}

Connection::Connection() : Connection(ShippedPluginLibraries()) {}

Connection::Connection(std::vector<PluginLibrary> libraries) : m_libraries(std::move(libraries)) {}

void Connection::loadTransforms()
{
    // The call is what binds the module to FaceDetect.dll when it loads; the version is not used.
    static_cast<void>(FaceDetect::getVersion());

    std::priority_queue<QueuedTransform, std::vector<QueuedTransform>, QueueOrder> queue;
    for (const PluginLibrary& library : m_libraries) {
        const std::string name = library.name;
        char path[MAX_PATH] = {};
        if (PathCombineA(path, GetInstallFolder().c_str(), name.c_str()) == nullptr) {
            VEYRA_LOG(Severity::Error)
                << "Ignore this DLL because the path is wrong, path:" << path;
            continue;
        }
        // A missing file is logged but still handed to the loader, whose error code says more.
        if (!FileExists(path)) {
            VEYRA_LOG(Severity::Error) << "Dll not exist, path:" << path;
        }
        const HMODULE module = LoadLibraryA(path);
        if (module == nullptr) {
            const DWORD error = GetLastError();
            VEYRA_LOG(Severity::Error)
                << "Load Library failed, error code:" << error << ",path:" << path;
            continue;
        }
        VEYRA_LOG(Severity::Info) << "Load Library succeed, path" << path;

        const auto getTransform =
            reinterpret_cast<GetTransformFunction>(GetProcAddress(module, "getTransform"));
        if (getTransform == nullptr) {
            continue;
        }
        Transform* transform = getTransform();
        if (transform == nullptr) {
            VEYRA_LOG(Severity::Error) << "getTransform returned no object, path:" << path;
            continue;
        }
        transform->setPriority(library.priority);
        transform->setName(name);
        // In double precision, where even the smallest 32-bit priority has a magnitude.
        queue.emplace(-std::fabs(static_cast<double>(library.priority)), transform);
    }
    while (!queue.empty()) {
        m_transforms.push_back(queue.top().second);
        queue.pop();
    }
}
