/*
 * Keeps the process's open registry keys in one table, guarded by a mutex that each function takes
 * for itself. AddHandle stores a key with its rights already translated by GrantedAccess, and
 * UseHandle looks it up through FindHandle and compares those rights with the ones needed. Lookups
 * give out copies, so a key already fetched stays usable when another thread removes its handle.
 */
#include "platform/registry/KeyHandles.h"

#include "platform/com/HResult.h"

#include <mutex>
#include <unordered_map>

namespace veyra::platform::registry {
namespace {

constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;

// Handles are numbers counted up from here, never reused in a process, so a
// closed handle stays invalid; the step keeps them looking like aligned pointers.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, OpenKey> keys;
    std::uintptr_t next = kFirstHandle;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

}  // namespace

REGSAM GrantedAccess(REGSAM requested)
{
    // The generic bits are taken out and replaced by key rights, since UseHandle compares bit by
    // bit: kGenericRead | KEY_SET_VALUE becomes KEY_READ | KEY_SET_VALUE. Specific rights pass
    // through unchanged.
    REGSAM granted = requested & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll |
                                   kMaximumAllowed);
    if ((requested & (kGenericRead | kGenericExecute)) != 0) {
        granted |= KEY_READ;
    }
    if ((requested & kGenericWrite) != 0) {
        granted |= KEY_WRITE;
    }
    if ((requested & (kGenericAll | kMaximumAllowed)) != 0) {
        granted |= KEY_ALL_ACCESS;
    }
    return granted;
}

HKEY AddHandle(std::int64_t keyId, REGSAM access)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // The first handle is 0x1000, the next 0x1004; removing one does not move the counter back.
    const std::uintptr_t value = table.next;
    table.next += kHandleStep;
    table.keys.emplace(value, OpenKey{keyId, GrantedAccess(access), false});
    return reinterpret_cast<HKEY>(value);
}

std::optional<OpenKey> FindHandle(HKEY handle)
{
    // Predefined keys have no table entry: they are answered without the lock, with full access.
    if (handle == HKEY_CLASSES_ROOT) {
        return OpenKey{kClassesRootId, KEY_ALL_ACCESS, true};
    }
    if (handle == HKEY_CURRENT_USER) {
        return OpenKey{kCurrentUserId, KEY_ALL_ACCESS, true};
    }
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto found = table.keys.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.keys.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool RemoveHandle(HKEY handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // False for a second removal of the same handle, and for a predefined one.
    return table.keys.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
}

LONG UseHandle(HKEY handle, REGSAM needed, OpenKey& key)
{
    const std::optional<OpenKey> found = FindHandle(handle);
    if (!found) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    // Every needed bit must be there, not just one of them. A needed of 0 accepts any known
    // handle. key is written only on success.
    if ((found->access & needed) != needed) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    key = *found;
    return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace veyra::platform::registry
