// RegisterTypeLib and UnRegisterTypeLib: the TypeLib and Interface keys.

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTransaction.h"
#include "platform/text/Utf.h"
#include "platform/typelib/TypeLib.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using veyra::typelib::TypeDescription;
using veyra::typelib::TypeLibrary;

// WriteLibrary tests this mask with & against zero, so either flag is enough: an interface marked
// only dual (0x40) gets its keys, and one with neither flag is skipped.
constexpr WORD kRegisteredInterfaceFlags = TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL;

// Takes the lowest four bits each round and puts the digit in front, so 0x409 grows as "9", "09",
// "409". There is no padding, and the do-while makes zero come out as "0" instead of an empty key
// name.
std::u16string Hex(std::uint32_t value)
{
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Both parts are hexadecimal, so version 10.1 reads "a.1". RemoveInterfaces compares this text
// with the Version value that WriteLibrary stored, so a change of format here would leave earlier
// registrations unmatched.
std::u16string VersionText(WORD major, WORD minor)
{
    return Hex(major) + u"." + Hex(minor);
}

std::u16string VersionKey(REFGUID libid, WORD major, WORD minor)
{
    return u"TypeLib\\" + GuidToWideString(libid) + u"\\" + VersionText(major, minor);
}

const char16_t* SystemName(SYSKIND syskind)
{
    return syskind == SYS_WIN64 ? u"win64" : u"win32";
}

char16_t Folded(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// Folds ASCII letters only, which is enough for the texts compared here: GUIDs, hexadecimal
// versions and the names FLAGS and HELPDIR. Registry key names ignore case, so an exact comparison
// could miss a key written by another program.
bool SameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

// Creates the key and any missing parents on the path, which is why callers need not write the
// levels in between. A null name sets the key's default value.
LSTATUS SetText(const std::u16string& path, const char16_t* name, const std::u16string& text)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The size is in bytes and counts the terminating NUL, so "0" is stored as 4 bytes.
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

// Gives nullopt when the key or value is missing, is not REG_SZ or cannot be read. A value that
// exists but is empty gives an empty string instead.
std::optional<std::u16string> ReadText(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    std::optional<std::u16string> text;
    // The first query fetches only the type and the size in bytes; the second one fills a buffer
    // of that size.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::u16string value(bytes / sizeof(char16_t), u'\0');
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                             &bytes) == ERROR_SUCCESS) {
            // REG_SZ data usually includes its terminator, and SetText writes one: "1.0" comes
            // back as 4 units. Without the trimming, SameText would see different lengths and
            // never match.
            value.resize(bytes / sizeof(char16_t));
            while (!value.empty() && value.back() == u'\0') {
                value.pop_back();
            }
            text = std::move(value);
        }
    }
    RegCloseKey(key);
    return text;
}

// Collects the names before returning, so a caller can delete keys while it walks the list;
// deleting during the enumeration would shift the indexes and skip entries. A key that cannot be
// opened gives an empty list.
std::vector<std::u16string> SubkeyNames(const std::u16string& path)
{
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    // A registry key name has at most 255 characters, so this holds the longest one with its NUL.
    char16_t name[256];
    for (DWORD index = 0;; ++index) {
        // Must be set anew each round: the call takes the buffer's capacity here and replaces it
        // with the length of the name, without the NUL.
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// Accepts either slash and drops it: "C:\lib\a.tlb" gives "C:\lib", and a bare file name gives an
// empty string.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

LSTATUS WriteLibrary(const TypeLibrary& library, const std::u16string& path,
                     const std::u16string& helpFolder)
{
    const std::u16string versionKey =
        VersionKey(library.libid, library.majorVersion, library.minorVersion);
    const std::u16string libid = GuidToWideString(library.libid);
    const std::u16string version = VersionText(library.majorVersion, library.minorVersion);
    LSTATUS status = SetText(versionKey, nullptr, veyra::platform::Utf8ToUtf16(library.name));
    // Once a write has failed, later calls do nothing, so the first error is the one returned and
    // InTransaction can roll back what was written before it.
    const auto write = [&status](const std::u16string& key, const char16_t* name,
                                 const std::u16string& text) {
        if (status == ERROR_SUCCESS) {
            status = SetText(key, name, text);
        }
    };
    write(versionKey + u"\\FLAGS", nullptr, u"0");
    write(versionKey + u"\\HELPDIR", nullptr, helpFolder);
    // The locale and system are levels below the version, as in TypeLib\{id}\1.0\0\win64, so files
    // for several locales and for both systems can be registered side by side under one version.
    write(versionKey + u"\\" + Hex(library.lcid) + u"\\" + SystemName(library.syskind), nullptr,
          path);
    for (const TypeDescription& type : library.types) {
        if (type.kind != TKIND_INTERFACE || (type.flags & kRegisteredInterfaceFlags) == 0) {
            continue;
        }
        const std::u16string interfaceKey = u"Interface\\" + GuidToWideString(type.guid);
        // The automation marshaller works from the type library instead of a proxy of the
        // interface's own, so it needs the TypeLib subkey and Version written below to find that
        // library.
        const std::u16string marshaller = GuidToWideString(CLSID_PSOAInterface);
        write(interfaceKey, nullptr, veyra::platform::Utf8ToUtf16(type.name));
        write(interfaceKey + u"\\ProxyStubClsid", nullptr, marshaller);
        write(interfaceKey + u"\\ProxyStubClsid32", nullptr, marshaller);
        write(interfaceKey + u"\\TypeLib", nullptr, libid);
        write(interfaceKey + u"\\TypeLib", u"Version", version);
    }
    return status;
}

// Interface keys that point at this library version.
LSTATUS RemoveInterfaces(REFGUID libid, const std::u16string& version)
{
    const std::u16string libidText = GuidToWideString(libid);
    for (const std::u16string& name : SubkeyNames(u"Interface")) {
        const std::u16string key = u"Interface\\" + name;
        const auto owner = ReadText(key + u"\\TypeLib", nullptr);
        const auto ownerVersion = ReadText(key + u"\\TypeLib", u"Version");
        // An interface has one key however many library versions describe it. If version 2.0 was
        // registered after 1.0 and rewrote that key, removing 1.0 finds "2.0" here and leaves it
        // alone.
        if (!owner || !ownerVersion || !SameText(*owner, libidText) ||
            !SameText(*ownerVersion, version)) {
            continue;
        }
        if (const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
            status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

// Every subkey of a version other than FLAGS and HELPDIR counts as a locale.
bool HoldsLocales(const std::u16string& versionKey)
{
    for (const std::u16string& name : SubkeyNames(versionKey)) {
        if (!SameText(name, u"FLAGS") && !SameText(name, u"HELPDIR")) {
            return true;
        }
    }
    return false;
}

// Works from the innermost key outwards and removes a level only when nothing else uses it. With
// win32 and win64 registered under one locale, removing win64 deletes just that key and keeps the
// locale, the version and the interfaces.
LSTATUS RemoveLibrary(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind)
{
    const std::u16string libraryKey = u"TypeLib\\" + GuidToWideString(libid);
    const std::u16string versionKey = VersionKey(libid, major, minor);
    const std::u16string localeKey = versionKey + u"\\" + Hex(lcid);
    const std::u16string systemKey = localeKey + u"\\" + SystemName(syskind);
    HKEY registered = nullptr;
    // Opened only to learn whether this registration exists; if it does not, the call fails before
    // anything is deleted.
    if (LSTATUS status =
            RegOpenKeyExW(HKEY_CLASSES_ROOT, systemKey.c_str(), 0, KEY_READ, &registered);
        status != ERROR_SUCCESS) {
        return status;
    }
    RegCloseKey(registered);
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, systemKey.c_str());
    if (status == ERROR_SUCCESS && SubkeyNames(localeKey).empty()) {
        status = RegDeleteTreeW(HKEY_CLASSES_ROOT, localeKey.c_str());
    }
    // The Interface keys belong to the version as a whole, so they go only with its last locale.
    // FLAGS and HELPDIR may still be there, and deleting the version's tree takes them along.
    if (status == ERROR_SUCCESS && !HoldsLocales(versionKey)) {
        status = RemoveInterfaces(libid, VersionText(major, minor));
        if (status == ERROR_SUCCESS) {
            status = RegDeleteTreeW(HKEY_CLASSES_ROOT, versionKey.c_str());
        }
    }
    if (status == ERROR_SUCCESS && SubkeyNames(libraryKey).empty()) {
        status = RegDeleteTreeW(HKEY_CLASSES_ROOT, libraryKey.c_str());
    }
    return status;
}

// Runs the writes in one transaction; any failure leaves the registry as it was.
template <class Writes>
HRESULT InTransaction(Writes writes)
{
    veyra::platform::RegistryTransaction transaction;
    // The registry's own error code stops here: callers get TYPE_E_REGISTRYACCESS whether a key
    // was missing, access was denied or the commit failed.
    if (transaction.Begin() != ERROR_SUCCESS) {
        return TYPE_E_REGISTRYACCESS;
    }
    if (writes() != ERROR_SUCCESS) {
        transaction.Rollback();
        return TYPE_E_REGISTRYACCESS;
    }
    return transaction.Commit() == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

}  // namespace

extern "C" HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCWSTR szFullPath, LPCWSTR szHelpDir)
{
    if (ptlib == nullptr || szFullPath == nullptr) {
        return E_INVALIDARG;
    }
    try {
        const std::u16string path(szFullPath);
        // Only a null help folder falls back to the library's own folder; an empty string is
        // written as given.
        const std::u16string helpFolder = szHelpDir != nullptr ? szHelpDir : FolderOf(path);
        return InTransaction([&] { return WriteLibrary(ptlib->Description(), path, helpFolder); });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                     SYSKIND syskind)
{
    try {
        return InTransaction(
            [&] { return RemoveLibrary(libID, wVerMajor, wVerMinor, lcid, syskind); });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
