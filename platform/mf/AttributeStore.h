#pragma once
// The attribute store behind every IMFAttributes object of the layer (plain
// attributes, media types, samples). It has the interface's method set without
// being a COM object itself; AttributesImpl.h forwards the interface to it.

#include "platform/mf/AttributeValue.h"

#include <cstddef>
#include <mutex>

class AttributeStore {
public:
    explicit AttributeStore(std::size_t initialCapacity = 0);
    AttributeStore(const AttributeStore&) = delete;
    AttributeStore& operator=(const AttributeStore&) = delete;

    HRESULT GetItem(REFGUID key, PROPVARIANT* value) const;
    HRESULT GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* type) const;
    HRESULT CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* result) const;
    HRESULT Compare(IMFAttributes* theirs, MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL* result) const;
    HRESULT GetUINT32(REFGUID key, UINT32* value) const;
    HRESULT GetUINT64(REFGUID key, UINT64* value) const;
    HRESULT GetDouble(REFGUID key, double* value) const;
    HRESULT GetGUID(REFGUID key, GUID* value) const;
    HRESULT GetStringLength(REFGUID key, UINT32* length) const;
    HRESULT GetString(REFGUID key, LPWSTR buffer, UINT32 bufferSize, UINT32* length) const;
    HRESULT GetAllocatedString(REFGUID key, LPWSTR* text, UINT32* length) const;
    HRESULT GetBlobSize(REFGUID key, UINT32* size) const;
    HRESULT GetBlob(REFGUID key, UINT8* buffer, UINT32 bufferSize, UINT32* size) const;
    HRESULT GetAllocatedBlob(REFGUID key, UINT8** blob, UINT32* size) const;
    HRESULT GetUnknown(REFGUID key, REFIID iid, LPVOID* object) const;

    HRESULT SetItem(REFGUID key, REFPROPVARIANT value);
    HRESULT DeleteItem(REFGUID key);
    HRESULT DeleteAllItems();
    HRESULT SetUINT32(REFGUID key, UINT32 value);
    HRESULT SetUINT64(REFGUID key, UINT64 value);
    HRESULT SetDouble(REFGUID key, double value);
    HRESULT SetGUID(REFGUID key, REFGUID value);
    HRESULT SetString(REFGUID key, LPCWSTR value);
    HRESULT SetBlob(REFGUID key, const UINT8* buffer, UINT32 size);
    HRESULT SetUnknown(REFGUID key, IUnknown* object);

    HRESULT LockStore();
    HRESULT UnlockStore();
    HRESULT GetCount(UINT32* count) const;
    HRESULT GetItemByIndex(UINT32 index, GUID* key, PROPVARIANT* value) const;
    HRESULT CopyAllItems(IMFAttributes* destination) const;

    // A copy of every item, in order.
    HRESULT Snapshot(AttributeItems* items) const;

    // The store's lock, for an owner that keeps state of its own (a sample's
    // buffers and times) under the same lock that LockStore takes.
    std::unique_lock<std::recursive_mutex> Hold() const
    {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }

private:
    // Callers hold the lock; a missing key and a value of another type give
    // the platform's codes.
    HRESULT Find(REFGUID key, const AttributeValue** value) const;
    template <class T>
    HRESULT FindTyped(REFGUID key, const T** value) const;
    template <class T>
    HRESULT GetCopy(REFGUID key, T* result) const;
    HRESULT Set(REFGUID key, AttributeValue value);

    mutable std::recursive_mutex mutex_;
    AttributeItems items_;
    // LockStore calls not yet matched by UnlockStore. Only the thread that owns
    // the mutex changes it, so reading it under the mutex tells whether that
    // thread took the lock through LockStore.
    ULONG storeLocks_ = 0;
};
