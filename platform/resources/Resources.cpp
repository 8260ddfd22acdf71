/*
 * Finds resources in loaded modules and hands out pointers into their mapped notes. Nothing is
 * cached: each look-up parses the module's directory afresh through DirectoryOf. A handle is the
 * address of the entry's record in the note, so it stays meaningful after the parsed directory is
 * gone, and DataOf turns it back into data by searching for that address. LoadStringW builds on
 * the same two steps to pick one string out of a bundle.
 */
#include "platform/resources/Resources.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/resources/ElfNotes.h"
#include "platform/resources/ModuleFile.h"
#include "platform/resources/ResourceDirectory.h"

#include <algorithm>
#include <cstring>
#include <optional>

using veyra::resources::ResourceDirectory;
using veyra::resources::ResourceEntry;
using veyra::resources::ResourceId;

namespace {

constexpr std::uint32_t kStringsPerBundle = 16;

// The module's directory, or nullopt with the last error set.
std::optional<ResourceDirectory> DirectoryOf(HMODULE module)
{
    const link_map* loaded = veyra::platform::LoadedModule(module);
    if (loaded == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::nullopt;
    }
    std::optional<ResourceDirectory> directory =
        ResourceDirectory::Parse(veyra::resources::LoadedResourceNote(loaded));
    if (!directory) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    return directory;
}

// Takes the type before the name, as FindResourceExW does; FindResourceW has them the other way
// round. A null type is reported before a null name, and both before the module is looked at.
HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    const std::optional<ResourceId> typeId = ResourceId::FromArgument(type);
    const std::optional<ResourceId> nameId = ResourceId::FromArgument(name);
    if (!typeId) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!nameId) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::optional<ResourceDirectory> directory = DirectoryOf(module);
    if (!directory) {
        return nullptr;
    }
    const veyra::resources::ResourceLookup found = directory->Find(*typeId, *nameId, language);
    if (found.entry == nullptr) {
        SetLastError(found.error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<std::uint8_t*>(found.entry->record));
}

// The entry a resource handle stands for, if it is one of the module's.
std::optional<std::span<const std::uint8_t>> DataOf(HMODULE module, HRSRC resource)
{
    // A null resource gives nullopt without touching the last error, so the error of a failed find
    // survives being passed on to LoadResource or SizeofResource.
    const std::optional<ResourceDirectory> directory = DirectoryOf(module);
    if (!directory || resource == nullptr) {
        return std::nullopt;
    }
    const ResourceEntry* entry = directory->EntryAt(resource);
    if (entry == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    return entry->data;
}

}  // namespace

extern "C" HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    return Find(hModule, lpType, lpName, 0);
}

extern "C" HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage)
{
    return Find(hModule, lpType, lpName, wLanguage);
}

extern "C" HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    const auto data = DataOf(hModule, hResInfo);
    if (!data) {
        return nullptr;
    }
    // No memory is allocated, so there is nothing to free: the handle is the data's address
    // itself, and LockResource can return it unchanged.
    return const_cast<std::uint8_t*>(data->data());
}

extern "C" LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

extern "C" DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    const auto data = DataOf(hModule, hResInfo);
    return data ? static_cast<DWORD>(data->size()) : 0;
}

extern "C" int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Bundles are numbered from 1 and hold 16 strings each. For uID 101, 101 / 16 + 1 gives bundle
    // 7, and 101 % 16 makes it the string at index 5.
    const auto bundleId = static_cast<std::uint16_t>((uID / kStringsPerBundle + 1) & 0xFFFF);
    HRSRC bundle = FindResourceW(hInstance, MAKEINTRESOURCEW(bundleId), RT_STRING);
    // When no bundle was found, the last error set by FindResourceW stays as the reason.
    const auto data = bundle == nullptr ? std::nullopt : DataOf(hInstance, bundle);
    if (!data) {
        return 0;
    }
    // Sixteen counted strings; the wanted one follows those before it.
    std::size_t at = 0;
    // Ends at index 15 at the latest. Both size checks come before `at` moves on, so `at` never
    // passes the end and the unsigned subtractions cannot wrap.
    for (std::uint32_t index = 0;; ++index) {
        if (data->size() - at < 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        std::uint16_t length = 0;
        std::memcpy(&length, data->data() + at, sizeof length);
        at += 2;
        if (data->size() - at < std::size_t{length} * 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        if (index == uID % kStringsPerBundle) {
            const auto* text = reinterpret_cast<const WCHAR*>(data->data() + at);
            if (length == 0) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return 0;
            }
            // Here lpBuffer is really the address of a pointer, not of a character buffer.
            if (cchBufferMax == 0) {
                *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
                return length;
            }
            // One unit is kept for the terminator: 10 units into a buffer of 5 copies 4 and
            // returns 4. A buffer of 1 receives just the terminator and the result is 0.
            const int copied = std::min<int>(length, cchBufferMax - 1);
            std::memcpy(lpBuffer, text, static_cast<std::size_t>(copied) * sizeof(WCHAR));
            lpBuffer[copied] = u'\0';
            return copied;
        }
        at += std::size_t{length} * 2;
    }
}
