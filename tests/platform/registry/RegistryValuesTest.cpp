/*
 * Checks how values are stored, read, enumerated and deleted: types and bytes come back unchanged,
 * sizes count bytes, and short buffers are refused with the needed size. The fixture opens one key
 * in a prefix of its own, and the tests write through SetBytes. They read through QueryBytes where
 * only the content matters, and call the registry functions directly where buffer sizes, null
 * arguments or error codes are the point.
 */
#include "platform/registry/Registry.h"

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using veyra::test::Code;
using veyra::test::Key;
using veyra::test::kSuccess;
using veyra::test::QueryBytes;
using veyra::test::SetBytes;
using veyra::test::StringBytes;

// Makes test bytes that depend on both position and seed: Pattern(112, 1) starts 1, 8, 15. As 7 is
// odd, the sequence repeats only after 256 bytes, so data that is shifted or cut does not pass for
// the original.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    }
    return bytes;
}

class RegistryValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use key_
        // without checking it.
        ASSERT_EQ(
            veyra::test::CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\Tavrel\\Veyra\\Settings", key_),
            kSuccess);
    }

    veyra::test::TemporaryPrefix prefix_;
    // Declared after prefix_, so it is destroyed first and the handle is closed while the prefix
    // still exists.
    Key key_;
};

struct TypedValue {
    const char* label;
    DWORD type;
    std::string data;
};

// The test framework prints a parameter through this operator, which shows the label in place of
// raw bytes. It is found by argument-dependent lookup, so it must stay in the namespace of
// TypedValue.
std::ostream& operator<<(std::ostream& out, const TypedValue& value)
{
    return out << value.label;
}

class ValueRoundTrip : public RegistryValues, public ::testing::WithParamInterface<TypedValue> {};

TEST_P(ValueRoundTrip, ReadsBackTypeAndBytesExactly)
{
    // The data is compared whole, so an added terminator, a lost trailing NUL or a swapped byte
    // fails the test.
    const TypedValue& value = GetParam();
    ASSERT_EQ(SetBytes(key_.Get(), u"value", value.type, value.data), kSuccess);
    std::string data;
    DWORD type = 0;
    ASSERT_EQ(QueryBytes(key_.Get(), u"value", data, &type), kSuccess);
    EXPECT_EQ(type, value.type);
    EXPECT_EQ(data, value.data);
}

// Data with NULs inside is built with an explicit length, since a plain literal would end at its
// first NUL. The string without a terminator must come back as the same 4 bytes, with none added.
// The last entry shows that an unknown type number is kept and returned as it was given.
INSTANTIATE_TEST_SUITE_P(
    Types, ValueRoundTrip,
    ::testing::Values(
        TypedValue{"settings record", REG_BINARY, Pattern(112, 1)},
        TypedValue{"binary of 100 bytes", REG_BINARY, Pattern(100, 2)},
        TypedValue{"binary of 200 bytes", REG_BINARY, Pattern(200, 3)},
        TypedValue{"empty binary", REG_BINARY, ""},
        TypedValue{"binary with NULs", REG_BINARY, std::string("\0a\0\0", 4)},
        TypedValue{"string", REG_SZ, StringBytes(u"Both")},
        TypedValue{"string without terminator", REG_SZ, std::string("B\0o\0", 4)},
        TypedValue{"expandable string", REG_EXPAND_SZ, StringBytes(u"%SystemRoot%\\x")},
        TypedValue{"multi-string", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)},
        TypedValue{"dword", REG_DWORD, std::string("\x0a\0\0\0", 4)},
        TypedValue{"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        TypedValue{"type the registry has no name for", 0x12345, "raw"}));

TEST_F(RegistryValues, StringSizeCountsBytesWithTheTerminator)
{
    ASSERT_EQ(SetBytes(key_.Get(), u"ThreadingModel", REG_SZ, StringBytes(u"Both")), kSuccess);
    DWORD size = 0;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key_.Get(), u"ThreadingModel", nullptr, &type, nullptr, &size),
              kSuccess);
    EXPECT_EQ(type, REG_SZ);
    // Four letters and the terminator, two bytes each: (4 + 1) * 2 = 10.
    EXPECT_EQ(size, 10u);
}

TEST_F(RegistryValues, ShortBufferIsMoreDataAndIsNotWritten)
{
    const std::string record = Pattern(200, 4);
    ASSERT_EQ(SetBytes(key_.Get(), u"1.2", REG_BINARY, record), kSuccess);
    std::string buffer(112, 'k');
    DWORD size = 112;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key_.Get(), u"1.2", nullptr, &type,
                               reinterpret_cast<BYTE*>(buffer.data()), &size),
              Code(ERROR_MORE_DATA));
    // The refused call still reports what a retry needs: the full 200 bytes in place of the 112
    // offered, and the type. The buffer keeps its fill, so not even the part that would fit is
    // copied.
    EXPECT_EQ(size, 200u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(buffer, std::string(112, 'k'));
}

TEST_F(RegistryValues, ExactAndLargerBuffersGetTheDataAndItsSize)
{
    const std::string record = Pattern(100, 5);
    ASSERT_EQ(SetBytes(key_.Get(), u"1.2", REG_BINARY, record), kSuccess);
    // The first capacity is an exact fit, where an off-by-one in the size check would show as
    // ERROR_MORE_DATA. The second leaves 112 - 100 = 12 bytes, which must keep their fill.
    for (const DWORD capacity : {100u, 112u}) {
        std::string buffer(capacity, 'k');
        DWORD size = capacity;
        ASSERT_EQ(RegQueryValueExW(key_.Get(), u"1.2", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(buffer.data()), &size),
                  kSuccess);
        EXPECT_EQ(size, 100u);
        EXPECT_EQ(buffer.substr(0, 100), record);
        EXPECT_EQ(buffer.substr(100), std::string(capacity - 100, 'k'));
    }
}

TEST_F(RegistryValues, MissingValueIsFileNotFound)
{
    DWORD size = 112;
    BYTE buffer[112];
    // The buffer is large enough, so the missing name is the only reason left for the failure.
    EXPECT_EQ(RegQueryValueExW(key_.Get(), u"1.2", nullptr, nullptr, buffer, &size),
              Code(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteValueW(key_.Get(), u"1.2"), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryValues, QueryArgumentsAreChecked)
{
    ASSERT_EQ(SetBytes(key_.Get(), u"v", REG_BINARY, "x"), kSuccess);
    BYTE buffer[4];
    DWORD reserved = 0;
    DWORD size = 4;
    // A data buffer without a size is refused, since the call could not know how much may be
    // written.
    EXPECT_EQ(RegQueryValueExW(key_.Get(), u"v", nullptr, nullptr, buffer, nullptr),
              Code(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegQueryValueExW(key_.Get(), u"v", &reserved, nullptr, buffer, &size),
              Code(ERROR_INVALID_PARAMETER));
    // With neither data nor size asked for, the query is a plain test that the value exists.
    EXPECT_EQ(RegQueryValueExW(key_.Get(), u"v", nullptr, nullptr, nullptr, nullptr), kSuccess);
    // Null data with a size of 4 is an error of its own, apart from the invalid parameter that a
    // reserved argument other than zero gives below.
    EXPECT_EQ(RegSetValueExW(key_.Get(), u"v", 0, REG_BINARY, nullptr, 4), Code(ERROR_NOACCESS));
    EXPECT_EQ(RegSetValueExW(key_.Get(), u"v", 1, REG_BINARY, buffer, 4),
              Code(ERROR_INVALID_PARAMETER));
}

TEST_F(RegistryValues, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(SetBytes(key_.Get(), u"ThreadingModel", REG_SZ, StringBytes(u"Apartment")), kSuccess);
    // The second write differs only in case, so it replaces the data of the existing value and
    // adds no second one. The single name listed below still has the first spelling.
    ASSERT_EQ(SetBytes(key_.Get(), u"THREADINGMODEL", REG_SZ, StringBytes(u"Both")), kSuccess);
    std::string data;
    ASSERT_EQ(QueryBytes(key_.Get(), u"threadingmodel", data), kSuccess);
    EXPECT_EQ(data, StringBytes(u"Both"));
    EXPECT_EQ(veyra::test::ValueNames(key_.Get()), std::vector<std::u16string>{u"ThreadingModel"});
    EXPECT_EQ(RegDeleteValueW(key_.Get(), u"threadingMODEL"), kSuccess);
    EXPECT_TRUE(veyra::test::ValueNames(key_.Get()).empty());
}

TEST_F(RegistryValues, EmptyOrNullNameIsTheDefaultValue)
{
    const std::string path = StringBytes(u"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll");
    ASSERT_EQ(
        RegSetValueExW(key_.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.data()),
                       static_cast<DWORD>(path.size())),
        kSuccess);
    std::string data;
    // Written with a null name and read with an empty one: both must reach the same value, which
    // the enumeration lists under an empty name.
    ASSERT_EQ(QueryBytes(key_.Get(), u"", data), kSuccess);
    EXPECT_EQ(data, path);
    EXPECT_EQ(veyra::test::ValueNames(key_.Get()), std::vector<std::u16string>{u""});
}

TEST_F(RegistryValues, PredefinedKeysHoldValuesToo)
{
    // The predefined handle is used as it is, with no open or create call before it.
    ASSERT_EQ(SetBytes(HKEY_CURRENT_USER, u"top", REG_DWORD, std::string(4, '\x7f')), kSuccess);
    std::string data;
    ASSERT_EQ(QueryBytes(HKEY_CURRENT_USER, u"top", data), kSuccess);
    EXPECT_EQ(data, std::string(4, '\x7f'));
}

TEST_F(RegistryValues, EnumerationKeepsTheOrderValuesWereFirstStored)
{
    for (const char16_t* name : {u"zeta", u"Alpha", u"mid"}) {
        ASSERT_EQ(SetBytes(key_.Get(), name, REG_BINARY, "x"), kSuccess);
    }
    // Writing an existing value again, here under another spelling, must neither move it to the
    // end nor rename it.
    ASSERT_EQ(SetBytes(key_.Get(), u"ALPHA", REG_BINARY, "changed"), kSuccess);
    EXPECT_EQ(veyra::test::ValueNames(key_.Get()),
              (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid"}));
}

TEST_F(RegistryValues, EnumerationGivesTypeAndDataWithTheMoreDataRule)
{
    ASSERT_EQ(SetBytes(key_.Get(), u"1.2", REG_BINARY, Pattern(112, 6)), kSuccess);
    WCHAR name[8];
    DWORD nameLength = 3;  // "1.2" needs 4 with its terminator
    DWORD type = 0;
    std::string data(16, 'k');
    DWORD size = 16;
    // The name buffer is one unit short, because the length passed in must leave room for the
    // terminator.
    EXPECT_EQ(RegEnumValueW(key_.Get(), 0, name, &nameLength, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size),
              Code(ERROR_MORE_DATA));
    // The length goes both in and out, so it is set again before each call.
    nameLength = 8;
    // The name fits now and the data does not: 16 bytes are offered for 112. The call reports the
    // needed size and leaves the data buffer as it was.
    EXPECT_EQ(RegEnumValueW(key_.Get(), 0, name, &nameLength, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size),
              Code(ERROR_MORE_DATA));
    EXPECT_EQ(size, 112u);
    EXPECT_EQ(data, std::string(16, 'k'));
    // The size still holds 112 from the refused call, which now matches the enlarged buffer.
    data.assign(112, '\0');
    nameLength = 8;
    ASSERT_EQ(RegEnumValueW(key_.Get(), 0, name, &nameLength, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size),
              kSuccess);
    EXPECT_EQ(std::u16string(name), u"1.2");
    // On success the length leaves the terminator out: 3 for "1.2", although 4 units were needed
    // to receive it.
    EXPECT_EQ(nameLength, 3u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, Pattern(112, 6));
    nameLength = 8;
    // The key holds one value, so index 1 is already past the end.
    EXPECT_EQ(RegEnumValueW(key_.Get(), 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              Code(ERROR_NO_MORE_ITEMS));
}

TEST_F(RegistryValues, ValuesPersistAcrossConnections)
{
    ASSERT_EQ(SetBytes(key_.Get(), u"1.2", REG_BINARY, Pattern(112, 7)), kSuccess);
    // Another thread has a connection of its own.
    std::string seen;
    std::thread reader([&] {
        Key key;
        // The path is spelled in lower case, so the key must also be found without regard to case.
        ASSERT_EQ(veyra::test::OpenKey(HKEY_CURRENT_USER, u"software\\tavrel\\veyra\\settings", key,
                                       KEY_READ),
                  kSuccess);
        // A fatal assertion leaves only the lambda, not the test. The string then stays without
        // the expected bytes, and the comparison after the join fails too.
        ASSERT_EQ(QueryBytes(key.Get(), u"1.2", seen), kSuccess);
    });
    reader.join();
    EXPECT_EQ(seen, Pattern(112, 7));
}

}  // namespace
