/*
 * Stands in for a Media Foundation media type wherever code takes an IMFMediaType pointer. Nothing
 * here has behaviour of its own: a call without an action set by the test gets gMock's default,
 * which for an HRESULT is zero, the same as S_OK, and leaves the out parameters untouched. A test
 * that needs a value must therefore set both the result and the out parameter.
 */
#pragma once
// A media type whose every method is a mock, so that a test can say exactly which reads
// may happen; as a StrictMock any other call fails the test.

#include "platform/mf/MediaType.h"

#include <gmock/gmock.h>

// The override on each method makes the build fail if a signature here and one in the interface
// drift apart.
class MockMediaType : public IMFMediaType {
public:
    // Virtual, so that deleting a StrictMock through a MockMediaType pointer also runs the
    // wrapper's destructor.
    virtual ~MockMediaType() = default;

    // The reference count is mocked as well: Release does not delete the object, so the test that
    // creates the mock owns it and must keep it alive while the code under test holds a pointer.
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));

    MOCK_METHOD(HRESULT, GetItem, (REFGUID, PROPVARIANT*), (override));
    MOCK_METHOD(HRESULT, GetItemType, (REFGUID, MF_ATTRIBUTE_TYPE*), (override));
    MOCK_METHOD(HRESULT, CompareItem, (REFGUID, REFPROPVARIANT, BOOL*), (override));
    MOCK_METHOD(HRESULT, Compare, (IMFAttributes*, MF_ATTRIBUTES_MATCH_TYPE, BOOL*), (override));
    MOCK_METHOD(HRESULT, GetUINT32, (REFGUID, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetUINT64, (REFGUID, UINT64*), (override));
    MOCK_METHOD(HRESULT, GetDouble, (REFGUID, double*), (override));
    MOCK_METHOD(HRESULT, GetGUID, (REFGUID, GUID*), (override));
    MOCK_METHOD(HRESULT, GetStringLength, (REFGUID, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetString, (REFGUID, LPWSTR, UINT32, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetAllocatedString, (REFGUID, LPWSTR*, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetBlobSize, (REFGUID, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetBlob, (REFGUID, UINT8*, UINT32, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetAllocatedBlob, (REFGUID, UINT8**, UINT32*), (override));
    MOCK_METHOD(HRESULT, GetUnknown, (REFGUID, REFIID, LPVOID*), (override));
    MOCK_METHOD(HRESULT, SetItem, (REFGUID, REFPROPVARIANT), (override));
    MOCK_METHOD(HRESULT, DeleteItem, (REFGUID), (override));
    MOCK_METHOD(HRESULT, DeleteAllItems, (), (override));
    MOCK_METHOD(HRESULT, SetUINT32, (REFGUID, UINT32), (override));
    MOCK_METHOD(HRESULT, SetUINT64, (REFGUID, UINT64), (override));
    MOCK_METHOD(HRESULT, SetDouble, (REFGUID, double), (override));
    MOCK_METHOD(HRESULT, SetGUID, (REFGUID, REFGUID), (override));
    MOCK_METHOD(HRESULT, SetString, (REFGUID, LPCWSTR), (override));
    MOCK_METHOD(HRESULT, SetBlob, (REFGUID, const UINT8*, UINT32), (override));
    MOCK_METHOD(HRESULT, SetUnknown, (REFGUID, IUnknown*), (override));
    MOCK_METHOD(HRESULT, LockStore, (), (override));
    MOCK_METHOD(HRESULT, UnlockStore, (), (override));
    MOCK_METHOD(HRESULT, GetCount, (UINT32*), (override));
    MOCK_METHOD(HRESULT, GetItemByIndex, (UINT32, GUID*, PROPVARIANT*), (override));
    MOCK_METHOD(HRESULT, CopyAllItems, (IMFAttributes*), (override));

    // From here on come the methods that IMFMediaType adds to IMFAttributes.
    MOCK_METHOD(HRESULT, GetMajorType, (GUID*), (override));
    MOCK_METHOD(HRESULT, IsCompressedFormat, (BOOL*), (override));
    MOCK_METHOD(HRESULT, IsEqual, (IMFMediaType*, DWORD*), (override));
    MOCK_METHOD(HRESULT, GetRepresentation, (GUID, LPVOID*), (override));
    MOCK_METHOD(HRESULT, FreeRepresentation, (GUID, LPVOID), (override));
};
