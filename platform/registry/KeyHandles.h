#pragma once
// Open key handles: the registry's own table from HKEY to the key it opened.

#include "platform/registry/Registry.h"

#include <cstdint>
#include <optional>

namespace veyra::platform::registry {

constexpr std::int64_t kClassesRootId = 1;
constexpr std::int64_t kCurrentUserId = 2;

struct OpenKey {
    std::int64_t id;
    REGSAM access;
    bool predefined;
};

// The rights a handle is given for the rights asked: generic and
// maximum-allowed requests become the key rights they stand for.
REGSAM GrantedAccess(REGSAM requested);

HKEY AddHandle(std::int64_t keyId, REGSAM access);
// The key of a handle, a predefined one included; none for an unknown handle.
std::optional<OpenKey> FindHandle(HKEY handle);
// False for an unknown handle.
bool RemoveHandle(HKEY handle);

// The handle's key when it has every right in needed: ERROR_INVALID_HANDLE for
// an unknown handle, ERROR_ACCESS_DENIED when a right is missing.
LONG UseHandle(HKEY handle, REGSAM needed, OpenKey& key);

}  // namespace veyra::platform::registry
