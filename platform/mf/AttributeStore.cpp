/*
 * Keeps a list of GUID-keyed values of several types behind one lock and serves the attribute
 * calls on it. Getters take the lock with Hold, look the key up through Find or FindTyped, and
 * copy the value out before the lock goes; setters build the value first and pass it to Set. Work
 * that calls into other objects, such as Compare, CopyAllItems and the QueryInterface in
 * GetUnknown, runs on copies taken under the lock. LockStore and UnlockStore let a caller keep the
 * lock across several calls.
 */
#include "platform/mf/AttributeStore.h"

#include "platform/com/TaskMemory.h"
#include "platform/mf/Errors.h"
#include "platform/mf/NoThrow.h"
#include "platform/mf/ScopedLocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// What the platform answers for a caller's string or blob buffer that is too short.
constexpr HRESULT kBufferTooShort = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

}  // namespace

// The capacity is only a starting size; the list grows past it as items are added.
AttributeStore::AttributeStore(std::size_t initialCapacity)
{
    items_.reserve(initialCapacity);
}

// The pointer handed back leads into items_, so the caller must already hold the lock and keep it
// for as long as it uses the pointer. When the key is missing, *value is left as it was.
HRESULT AttributeStore::Find(REFGUID key, const AttributeValue** value) const
{
    const AttributeItem* item = FindAttributeItem(items_, key);
    if (item == nullptr) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    *value = &item->value;
    return S_OK;
}

// Types must match exactly, with no conversion: a stored UINT32 asked for as UINT64 gives
// MF_E_INVALIDTYPE, because get_if returns null for any other alternative. Like Find, it lends a
// pointer that is good only under the lock.
template <class T>
HRESULT AttributeStore::FindTyped(REFGUID key, const T** value) const
{
    const AttributeValue* found = nullptr;
    const HRESULT hr = Find(key, &found);
    if (FAILED(hr)) {
        return hr;
    }
    *value = std::get_if<T>(found);
    return *value == nullptr ? MF_E_INVALIDTYPE : S_OK;
}

// For values that plain assignment copies. The copy is made while the lock is held, and *result
// stays untouched on failure.
template <class T>
HRESULT AttributeStore::GetCopy(REFGUID key, T* result) const
{
    if (result == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const T* value = nullptr;
    const HRESULT hr = FindTyped(key, &value);
    if (SUCCEEDED(hr)) {
        *result = *value;
    }
    return hr;
}

// Adds the item or replaces the value of an existing one, so a key appears once in the list.
// push_back may throw, which is why the setters here call this inside CallNoThrow.
HRESULT AttributeStore::Set(REFGUID key, AttributeValue value)
{
    // A replaced value is released after the lock is gone, so that an object's
    // last Release never runs inside the store.
    AttributeValue replaced;
    // Must stay below `replaced`: locals are destroyed in reverse order, so the lock is dropped
    // first and the old value after it.
    const auto lock = Hold();
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const AttributeItem& item) { return item.key == key; });
    // A new key goes to the end, while a replaced one keeps its place, so the indexes
    // GetItemByIndex uses do not shift on a Set.
    if (found == items_.end()) {
        items_.push_back(AttributeItem{key, std::move(value)});
    } else {
        replaced = std::exchange(found->value, std::move(value));
    }
    return S_OK;
}

// A null value asks only whether the key exists: S_OK if it does, MF_E_ATTRIBUTENOTFOUND if not.
HRESULT AttributeStore::GetItem(REFGUID key, PROPVARIANT* value) const
{
    const auto lock = Hold();
    const AttributeValue* found = nullptr;
    const HRESULT hr = Find(key, &found);
    if (FAILED(hr) || value == nullptr) {
        return hr;
    }
    return AttributeValueToPropVariant(*found, value);
}

HRESULT AttributeStore::GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* type) const
{
    if (type == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const AttributeValue* found = nullptr;
    const HRESULT hr = Find(key, &found);
    if (SUCCEEDED(hr)) {
        *type = AttributeTypeOf(*found);
    }
    return hr;
}

HRESULT AttributeStore::CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* result) const
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = FALSE;
    return CallNoThrow([&] {
        // A missing key, another type or a value no item can hold: no match, not a failure.
        AttributeValue candidate;
        if (FAILED(AttributeValueFromPropVariant(value, &candidate))) {
            return S_OK;
        }
        // Compared as a copy, so that the lock covers only the lookup and neither the comparison
        // nor the release of the copy runs under it.
        AttributeValue stored;
        {
            const auto lock = Hold();
            const AttributeValue* found = nullptr;
            if (FAILED(Find(key, &found))) {
                return S_OK;
            }
            stored = *found;
        }
        *result = AttributeValuesEqual(stored, candidate) ? TRUE : FALSE;
        return S_OK;
    });
}

// Each side is read in full before matching, so the answer describes two moments, one per store. A
// change made to either store after its reading is not seen.
HRESULT AttributeStore::Compare(IMFAttributes* theirs, MF_ATTRIBUTES_MATCH_TYPE matchType,
                                BOOL* result) const
{
    if (theirs == nullptr || result == nullptr) {
        return E_POINTER;
    }
    return CallNoThrow([&] {
        // One store's lock at a time: two threads comparing the same pair in
        // opposite directions cannot deadlock.
        AttributeItems theirItems;
        HRESULT hr = ReadAllAttributeItems(theirs, &theirItems);
        AttributeItems ourItems;
        if (SUCCEEDED(hr)) {
            hr = Snapshot(&ourItems);
        }
        if (SUCCEEDED(hr)) {
            hr = MatchAttributeItems(ourItems, theirItems, matchType, result);
        }
        return hr;
    });
}

// The type of the out pointer picks the alternative that GetCopy looks for, here and in the three
// getters that follow, so it must be the exact type stored.
HRESULT AttributeStore::GetUINT32(REFGUID key, UINT32* value) const
{
    return GetCopy(key, value);
}

HRESULT AttributeStore::GetUINT64(REFGUID key, UINT64* value) const
{
    return GetCopy(key, value);
}

HRESULT AttributeStore::GetDouble(REFGUID key, double* value) const
{
    return GetCopy(key, value);
}

HRESULT AttributeStore::GetGUID(REFGUID key, GUID* value) const
{
    return GetCopy(key, value);
}

// Counts UTF-16 units without the terminating NUL: "abc" gives 3, and GetString then needs a
// buffer of at least 4.
HRESULT AttributeStore::GetStringLength(REFGUID key, UINT32* length) const
{
    if (length == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const std::u16string* text = nullptr;
    const HRESULT hr = FindTyped(key, &text);
    if (SUCCEEDED(hr)) {
        *length = static_cast<UINT32>(text->size());
    }
    return hr;
}

// A buffer that is too short gets nothing, not a cut-off string, and length is not set either.
// length may be null when the caller does not need it.
HRESULT AttributeStore::GetString(REFGUID key, LPWSTR buffer, UINT32 bufferSize,
                                  UINT32* length) const
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const std::u16string* text = nullptr;
    const HRESULT hr = FindTyped(key, &text);
    if (FAILED(hr)) {
        return hr;
    }
    // The buffer size counts the terminating NUL; the length leaves it out.
    if (text->size() >= bufferSize) {
        return kBufferTooShort;
    }
    // The extra unit is the NUL that c_str() guarantees after the text.
    std::memcpy(buffer, text->c_str(), (text->size() + 1) * sizeof(WCHAR));
    if (length != nullptr) {
        *length = static_cast<UINT32>(text->size());
    }
    return S_OK;
}

// On success the caller owns the copy and frees it with CoTaskMemFree. On a failed lookup or
// allocation *text is null and *length unchanged.
HRESULT AttributeStore::GetAllocatedString(REFGUID key, LPWSTR* text, UINT32* length) const
{
    if (text == nullptr || length == nullptr) {
        return E_POINTER;
    }
    *text = nullptr;
    const auto lock = Hold();
    const std::u16string* stored = nullptr;
    const HRESULT hr = FindTyped(key, &stored);
    if (FAILED(hr)) {
        return hr;
    }
    // In bytes with room for the NUL: "abc" takes (3 + 1) * 2 = 8.
    const SIZE_T bytes = (stored->size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, stored->c_str(), bytes);
    *text = copy;
    *length = static_cast<UINT32>(stored->size());
    return S_OK;
}

HRESULT AttributeStore::GetBlobSize(REFGUID key, UINT32* size) const
{
    if (size == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const std::vector<UINT8>* blob = nullptr;
    const HRESULT hr = FindTyped(key, &blob);
    if (SUCCEEDED(hr)) {
        *size = static_cast<UINT32>(blob->size());
    }
    return hr;
}

HRESULT AttributeStore::GetBlob(REFGUID key, UINT8* buffer, UINT32 bufferSize, UINT32* size) const
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    const std::vector<UINT8>* blob = nullptr;
    const HRESULT hr = FindTyped(key, &blob);
    if (FAILED(hr)) {
        return hr;
    }
    // A blob has no terminator, so an exact fit is enough: 16 bytes go into a buffer of 16,
    // whereas a string of 16 units needs 17.
    if (blob->size() > bufferSize) {
        return kBufferTooShort;
    }
    std::copy(blob->begin(), blob->end(), buffer);
    if (size != nullptr) {
        *size = static_cast<UINT32>(blob->size());
    }
    return S_OK;
}

// Size and content are read under one hold of the lock, so they belong together; calling
// GetBlobSize and then GetBlob leaves a gap in which another thread may replace the blob.
HRESULT AttributeStore::GetAllocatedBlob(REFGUID key, UINT8** blob, UINT32* size) const
{
    if (blob == nullptr || size == nullptr) {
        return E_POINTER;
    }
    *blob = nullptr;
    const auto lock = Hold();
    const std::vector<UINT8>* stored = nullptr;
    const HRESULT hr = FindTyped(key, &stored);
    if (FAILED(hr)) {
        return hr;
    }
    // An empty blob still gets a block of its own, so that success always
    // hands out memory the caller frees.
    auto* copy = static_cast<UINT8*>(CoTaskMemAlloc(std::max<SIZE_T>(stored->size(), 1)));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(stored->begin(), stored->end(), copy);
    *blob = copy;
    *size = static_cast<UINT32>(stored->size());
    return S_OK;
}

HRESULT AttributeStore::GetUnknown(REFGUID key, REFIID iid, LPVOID* object) const
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // A reference of our own keeps the object alive once the lock is dropped, even if another
    // thread replaces or deletes the item before QueryInterface is called.
    ComPtr<IUnknown> stored;
    {
        const auto lock = Hold();
        const ComPtr<IUnknown>* found = nullptr;
        const HRESULT hr = FindTyped(key, &found);
        if (FAILED(hr)) {
            return hr;
        }
        stored = *found;
    }
    // The stored object's own QueryInterface runs outside the store's lock.
    return stored->QueryInterface(iid, object);
}

HRESULT AttributeStore::SetItem(REFGUID key, REFPROPVARIANT value)
{
    return CallNoThrow([&] {
        // Converted before Set takes the lock; a value that cannot be converted leaves the
        // existing item as it was.
        AttributeValue converted;
        const HRESULT hr = AttributeValueFromPropVariant(value, &converted);
        return FAILED(hr) ? hr : Set(key, std::move(converted));
    });
}

// Deleting a key that is not there also succeeds.
HRESULT AttributeStore::DeleteItem(REFGUID key)
{
    // Declared ahead of the lock, as in Set, so that an object's last Release happens after the
    // lock is gone.
    AttributeValue removed;
    const auto lock = Hold();
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const AttributeItem& item) { return item.key == key; });
    if (found != items_.end()) {
        removed = std::move(found->value);
        // Later items move down by one, so a caller deleting while it walks by index has to
        // account for the shift.
        items_.erase(found);
    }
    return S_OK;
}

HRESULT AttributeStore::DeleteAllItems()
{
    // The swap empties the store in one step, and the old items are released when this local goes,
    // after the lock. The capacity reserved by the constructor leaves with them.
    AttributeItems removed;
    const auto lock = Hold();
    removed.swap(items_);
    return S_OK;
}

// The parameter's type decides which alternative is stored, and the getters ask for that same type
// again: a value set here is not readable through GetUINT64.
HRESULT AttributeStore::SetUINT32(REFGUID key, UINT32 value)
{
    return CallNoThrow([&] { return Set(key, value); });
}

HRESULT AttributeStore::SetUINT64(REFGUID key, UINT64 value)
{
    return CallNoThrow([&] { return Set(key, value); });
}

HRESULT AttributeStore::SetDouble(REFGUID key, double value)
{
    return CallNoThrow([&] { return Set(key, value); });
}

HRESULT AttributeStore::SetGUID(REFGUID key, REFGUID value)
{
    return CallNoThrow([&] { return Set(key, value); });
}

// Copies up to the first NUL, so the caller's buffer may go once this returns. An empty string is
// a valid value.
HRESULT AttributeStore::SetString(REFGUID key, LPCWSTR value)
{
    if (value == nullptr) {
        return E_POINTER;
    }
    return CallNoThrow([&] { return Set(key, std::u16string(value)); });
}

HRESULT AttributeStore::SetBlob(REFGUID key, const UINT8* buffer, UINT32 size)
{
    // Null with size 0 is allowed and stores an empty blob, for which GetBlobSize then gives 0.
    if (buffer == nullptr && size != 0) {
        return E_POINTER;
    }
    return CallNoThrow([&] { return Set(key, std::vector<UINT8>(buffer, buffer + size)); });
}

HRESULT AttributeStore::SetUnknown(REFGUID key, IUnknown* object)
{
    // Null must not get in here: GetUnknown calls QueryInterface through the stored pointer.
    if (object == nullptr) {
        return E_POINTER;
    }
    return CallNoThrow([&] { return Set(key, ComPtr<IUnknown>(object)); });
}

// Returns with the mutex still locked, so each call needs an UnlockStore on the same thread. That
// thread goes on calling the other methods meanwhile, which needs a mutex its owner can lock
// again. The count is raised after locking because the mutex guards it.
HRESULT AttributeStore::LockStore()
{
    mutex_.lock();
    ++storeLocks_;
    return S_OK;
}

HRESULT AttributeStore::UnlockStore()
{
    // Makes the count readable: a thread that does not own the store waits here until the owner is
    // done, then finds 0 and is refused, instead of unlocking a mutex it does not hold.
    const auto lock = Hold();
    if (storeLocks_ == 0) {
        return MF_E_INVALIDREQUEST;
    }
    --storeLocks_;
    // Gives back one lock taken by LockStore; the one from Hold goes at the return. After two
    // LockStore calls, the first UnlockStore leaves storeLocks_ at 1 and the store still locked.
    mutex_.unlock();
    return S_OK;
}

// The count may be out of date as soon as this returns. A caller that walks the items with
// GetItemByIndex keeps them steady by calling LockStore first and UnlockStore after the walk.
HRESULT AttributeStore::GetCount(UINT32* count) const
{
    if (count == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    *count = static_cast<UINT32>(items_.size());
    return S_OK;
}

HRESULT AttributeStore::GetItemByIndex(UINT32 index, GUID* key, PROPVARIANT* value) const
{
    if (key == nullptr) {
        return E_POINTER;
    }
    const auto lock = Hold();
    if (index >= items_.size()) {
        return E_INVALIDARG;
    }
    const AttributeItem& item = items_[index];
    // A null value asks for the key alone. The key is written last, so a failed conversion leaves
    // *key unchanged.
    if (value != nullptr) {
        const HRESULT hr = AttributeValueToPropVariant(item.value, value);
        if (FAILED(hr)) {
            return hr;
        }
    }
    *key = item.key;
    return S_OK;
}

// Replaces what the destination holds rather than adding to it. A failure partway is returned at
// once and leaves the destination with the items copied so far. Since the items are copied out
// before anything is deleted, a store can also be copied onto itself.
HRESULT AttributeStore::CopyAllItems(IMFAttributes* destination) const
{
    if (destination == nullptr) {
        return E_POINTER;
    }
    return CallNoThrow([&] {
        // Our items are read first and our lock dropped before the destination's
        // is taken, so copying in both directions at once cannot deadlock.
        AttributeItems items;
        HRESULT hr = Snapshot(&items);
        if (FAILED(hr)) {
            return hr;
        }
        // Lives until the lambda returns, so it spans the deletion and every SetItem.
        const ScopedStoreLock lock(destination);
        hr = lock.Result();
        if (FAILED(hr)) {
            return hr;
        }
        hr = destination->DeleteAllItems();
        for (const AttributeItem& item : items) {
            // Also catches a failed DeleteAllItems on the first pass, before any item is set.
            if (FAILED(hr)) {
                break;
            }
            PROPVARIANT value;
            hr = AttributeValueToPropVariant(item.value, &value);
            if (SUCCEEDED(hr)) {
                hr = destination->SetItem(item.key, value);
            }
            // Reached after a failed SetItem too, so whatever the conversion put into value is not
            // leaked.
            PropVariantClear(&value);
        }
        return hr;
    });
}

// Copies the whole list under the lock, so it shows one consistent state; objects are shared by
// reference, not cloned. Callers pass an empty list, since anything already in it would be
// released by the assignment while the lock is held.
HRESULT AttributeStore::Snapshot(AttributeItems* items) const
{
    return CallNoThrow([&] {
        const auto lock = Hold();
        *items = items_;
        return S_OK;
    });
}
