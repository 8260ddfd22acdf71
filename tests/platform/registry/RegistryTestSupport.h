/*
 * Wraps the registry calls so that tests pass names as std::u16string and data as std::string, and
 * get back the raw LONG result to assert on. An open handle lives in a Key, which the create and
 * open helpers fill through Out(); the set, query and enumeration helpers then take the plain HKEY
 * from Get(). Data travels as bytes with no conversion, so a test that wants a terminated string
 * builds it with StringBytes first.
 */
#pragma once
// Small helpers over the registry functions for the registry's tests.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra::test {

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);

// Gives an error code the LONG type that the registry calls return, so that EXPECT_EQ compares two
// values of the same signedness.
inline LONG Code(DWORD error)
{
    return static_cast<LONG>(error);
}

// An open key closed at the end of its scope.
class Key {
public:
    Key() = default;
    explicit Key(HKEY handle) : handle_(handle) {}
    ~Key() { Reset(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY Get() const { return handle_; }
    HKEY* Out()
    {
        // Closes a handle still held before the callee overwrites the field, so one Key can serve
        // several opens. The root passed to the same call must therefore not come from this Key:
        // it would be closed before it is used.
        Reset();
        return &handle_;
    }
    // Gives the handle up without closing it.
    HKEY Release()
    {
        const HKEY handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset()
    {
        if (handle_ != nullptr) {
            RegCloseKey(handle_);
            handle_ = nullptr;
        }
    }

private:
    HKEY handle_ = nullptr;
};

inline LONG CreateKey(HKEY root, const std::u16string& path, Key& key, DWORD* disposition = nullptr,
                      REGSAM access = KEY_ALL_ACCESS)
{
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key.Out(), disposition);
}

inline LONG OpenKey(HKEY root, const std::u16string& path, Key& key, REGSAM access = KEY_ALL_ACCESS)
{
    return RegOpenKeyExW(root, path.c_str(), 0, access, key.Out());
}

inline LONG SetBytes(HKEY key, const std::u16string& name, DWORD type, const std::string& data)
{
    return RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

inline std::string StringBytes(const std::u16string& text)
{
    // The count takes in the terminator at the end of c_str(): u"Both" gives (4 + 1) * 2 = 10
    // bytes.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}

// The value's data, read in two steps as callers do: the size, then the bytes.
inline LONG QueryBytes(HKEY key, const std::u16string& name, std::string& data,
                       DWORD* type = nullptr)
{
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size);
    if (result != kSuccess) {
        return result;
    }
    data.assign(size, '\0');
    result = RegQueryValueExW(key, name.c_str(), nullptr, type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    // The second call rewrites size, so the string follows what was reported last. Its contents
    // mean something only when the result is kSuccess.
    data.resize(size);
    return result;
}

inline std::vector<std::u16string> SubkeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // The call overwrites length with the name's length, so it starts from the full capacity
        // again on each round.
        DWORD length = 256;
        const LONG result =
            RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != kSuccess) {
            // An ending other than the end of the list fails the test, yet the names read so far
            // are still returned.
            EXPECT_EQ(result, Code(ERROR_NO_MORE_ITEMS));
            return names;
        }
        names.emplace_back(name, length);
    }
}

inline std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD length = 256;
        const LONG result =
            RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != kSuccess) {
            // A name that does not fit in 256 units with its terminator also ends the loop here,
            // as a failure.
            EXPECT_EQ(result, Code(ERROR_NO_MORE_ITEMS));
            return names;
        }
        names.emplace_back(name, length);
    }
}

}  // namespace veyra::test
