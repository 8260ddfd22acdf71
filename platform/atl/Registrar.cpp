/*
 * Runs registry scripts, given as text or as a module resource, to add or remove keys and values.
 * CRegObject collects the replacements, and both kinds of input end in RunScript, which parses the
 * script into a tree of items and walks it between the Begin and Commit of a registry transaction.
 * Register and Unregister recurse through that tree, each opening a key before handling its
 * children. The first failing status stops the walk, leads to Rollback and is returned as an
 * HRESULT.
 */
#include "platform/atl/Registrar.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/registry/RegistryTransaction.h"
#include "platform/resources/Resources.h"
#include "platform/text/Utf.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <span>

namespace {

using veyra::atl::ScriptItem;
using veyra::atl::ScriptRoot;
using veyra::atl::ScriptValue;

// Folds only A to Z, so the comparison does not depend on the locale; other letters must match
// exactly.
bool SameText(std::u16string_view a, std::u16string_view b)
{
    const auto folded = [](char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

// Lets a deletion succeed when its target is already gone, so removing twice is no error.
LSTATUS IgnoringMissing(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// A null name sets the key's default value. The byte count for text includes the terminator: "abc"
// is stored as (3 + 1) * 2 = 8 bytes.
LSTATUS SetValue(HKEY key, const char16_t* name, const ScriptValue& value)
{
    if (value.type == REG_DWORD) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                              sizeof value.number);
    }
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                          static_cast<DWORD>((value.text.size() + 1) * sizeof(char16_t)));
}

// Any status but ERROR_NO_MORE_ITEMS counts as having subkeys, so when the enumeration itself
// fails, Unregister keeps the key.
bool HasSubkeys(HKEY key)
{
    char16_t name[256];
    DWORD length = static_cast<DWORD>(std::size(name));
    const LSTATUS status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    return status != ERROR_NO_MORE_ITEMS;
}

// Closes a key handle when it goes.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    // Writing through this pointer does not close a handle already held, so each use passes a
    // fresh KeyHandle.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Applies one item below parent, then its children in script order. An item of kind Value must
// carry a value, since it is dereferenced unchecked; for a key the value is optional and becomes
// its default.
LSTATUS Register(HKEY parent, const ScriptItem& item)
{
    const char16_t* name = item.name.c_str();
    switch (item.kind) {
        case ScriptItem::Kind::Delete:
            return IgnoringMissing(RegDeleteTreeW(parent, name));
        case ScriptItem::Kind::Value:
            return SetValue(parent, name, *item.value);
        case ScriptItem::Kind::Key:
            break;
    }
    // The old tree goes before the key is created, so nothing from an earlier registration
    // survives in it. A missing tree is fine.
    if (item.removal == ScriptItem::Removal::ForceRemove) {
        if (const LSTATUS status = IgnoringMissing(RegDeleteTreeW(parent, name));
            status != ERROR_SUCCESS) {
            return status;
        }
    }
    KeyHandle key;
    LSTATUS status = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (status == ERROR_SUCCESS && item.value) {
        status = SetValue(key.Get(), nullptr, *item.value);
    }
    // Testing the status at the top of the loop also covers a failed creation or default value, in
    // which case no child is touched.
    for (const ScriptItem& child : item.children) {
        if (status != ERROR_SUCCESS) {
            break;
        }
        status = Register(key.Get(), child);
    }
    return status;
}

// Undoes one item, children before their key, because a key that still has subkeys is not deleted.
// An item that is already missing counts as success.
LSTATUS Unregister(HKEY parent, const ScriptItem& item)
{
    const char16_t* name = item.name.c_str();
    switch (item.kind) {
        case ScriptItem::Kind::Delete:
            // What a Delete item removed at registration is not brought back.
            return ERROR_SUCCESS;
        case ScriptItem::Kind::Value:
            return item.removal == ScriptItem::Removal::NoRemove
                       ? ERROR_SUCCESS
                       : IgnoringMissing(RegDeleteValueW(parent, name));
        case ScriptItem::Kind::Key:
            break;
    }
    // The whole subtree goes without a look at the children, so a NoRemove mark further down does
    // not protect anything here.
    if (item.removal == ScriptItem::Removal::ForceRemove) {
        return IgnoringMissing(RegDeleteTreeW(parent, name));
    }
    KeyHandle key;
    LSTATUS status = RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, key.Out());
    if (status != ERROR_SUCCESS) {
        return IgnoringMissing(status);
    }
    for (const ScriptItem& child : item.children) {
        if (status = Unregister(key.Get(), child); status != ERROR_SUCCESS) {
            return status;
        }
    }
    // A key keeps what others wrote below it.
    if (item.removal == ScriptItem::Removal::NoRemove || HasSubkeys(key.Get())) {
        return ERROR_SUCCESS;
    }
    // Only subkeys hold a key back. Values still in it, including ones the script did not write,
    // are deleted along with it.
    return IgnoringMissing(RegDeleteKeyW(parent, name));
}

// Roots and their items run in script order in both directions; unregistration does not reverse
// them.
LSTATUS Run(const std::vector<ScriptRoot>& roots, bool registering)
{
    for (const ScriptRoot& root : roots) {
        for (const ScriptItem& item : root.items) {
            const LSTATUS status =
                registering ? Register(root.key, item) : Unregister(root.key, item);
            if (status != ERROR_SUCCESS) {
                return status;
            }
        }
    }
    return ERROR_SUCCESS;
}

// A script is UTF-8; one that is not is refused rather than run with
// replaced characters in its key names.
std::optional<std::u16string> Utf16(std::span<const BYTE> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!veyra::platform::IsValidUtf8(text)) {
        return std::nullopt;
    }
    return veyra::platform::Utf8ToUtf16(text);
}

HRESULT RunScript(std::u16string_view script, const veyra::atl::Replacements& replacements,
                  bool registering)
{
    // Parsing finishes before the transaction begins, so a malformed script fails without a
    // registry call.
    const auto roots = veyra::atl::ParseRegistryScript(script, replacements);
    if (!roots) {
        return DISP_E_EXCEPTION;
    }
    veyra::platform::RegistryTransaction transaction;
    if (const LONG status = transaction.Begin(); status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
    if (const LSTATUS status = Run(*roots, registering); status != ERROR_SUCCESS) {
        transaction.Rollback();
        return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
    const LONG status = transaction.Commit();
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

}  // namespace

namespace ATL {

// Keys are compared without regard to ASCII case, and a later value wins: adding "Module" and then
// "MODULE" leaves one entry, spelled as first added, with the second value.
HRESULT CRegObject::AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem)
{
    if (lpszKey == nullptr || lpszItem == nullptr) {
        return E_INVALIDARG;
    }
    try {
        const std::u16string_view key(lpszKey);
        const auto found =
            std::find_if(replacements_.begin(), replacements_.end(),
                         [&](const auto& entry) { return SameText(entry.first, key); });
        if (found != replacements_.end()) {
            found->second = lpszItem;
        } else {
            replacements_.emplace_back(key, lpszItem);
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::ClearReplacements()
{
    replacements_.clear();
    return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR bstrData)
{
    return RunString(bstrData, true);
}

HRESULT CRegObject::StringUnregister(LPCOLESTR bstrData)
{
    return RunString(bstrData, false);
}

HRESULT CRegObject::ResourceRegister(HMODULE module, UINT nID, LPCOLESTR szType)
{
    return RunResource(module, nID, szType, true);
}

HRESULT CRegObject::ResourceUnregister(HMODULE module, UINT nID, LPCOLESTR szType)
{
    return RunResource(module, nID, szType, false);
}

HRESULT CRegObject::RunString(LPCOLESTR script, bool registering)
{
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    try {
        return RunScript(script, replacements_, registering);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::RunResource(HMODULE module, UINT id, LPCOLESTR type, bool registering)
{
    // Resource ids are 16 bits wide. Without this check the cast below would turn 0x10001 into 1
    // and run a different script.
    if (id == 0 || id > 0xFFFF) {
        return E_INVALIDARG;
    }
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<std::uint16_t>(id)), type);
    if (resource == nullptr) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // The bytes stay owned by the module and carry no promised terminator, so their length is
    // taken from SizeofResource.
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    if (data == nullptr) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    try {
        const std::optional<std::u16string> script =
            Utf16(std::span<const BYTE>(data, SizeofResource(module, resource)));
        if (!script) {
            return DISP_E_EXCEPTION;
        }
        return RunScript(*script, replacements_, registering);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace ATL
