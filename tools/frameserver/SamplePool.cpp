/*
 * Copies each frame into a Media Foundation sample, reusing one whose reference counts show that
 * only the pool still holds it. Fill asks FreeEntry for an entry, copies and stamps the frame, and
 * hands out a further reference, which keeps the entry busy until its holders release it. No call
 * returns a sample to the pool; releasing it is enough.
 */
#include "tools/frameserver/SamplePool.h"

#include "platform/mf/MfApi.h"

#include <cstring>

namespace veyra::frameserver {

namespace {

// COM tells an object's reference count only as the result of AddRef and Release.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

HRESULT MakeEntry(DWORD capacity, ComPtr<IMFSample>& sample, ComPtr<IMFMediaBuffer>& buffer)
{
    HRESULT hr = MFCreateMemoryBuffer(capacity, buffer.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = MFCreateSample(sample.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = sample->AddBuffer(buffer.Get());
    }
    return hr;
}

}  // namespace

// The returned pointer refers into entries_ and holds only until the next growth of the vector, so
// Fill uses it at once.
HRESULT SamplePool::FreeEntry(DWORD capacity, Entry*& entry)
{
    entry = nullptr;
    Entry* tooSmall = nullptr;
    for (Entry& candidate : entries_) {
        // The pool's own references: one on the sample, and on the buffer its
        // own and the sample's.
        if (References(candidate.sample.Get()) != 1 || References(candidate.buffer.Get()) != 2) {
            continue;
        }
        if (candidate.capacity >= capacity) {
            entry = &candidate;
            return S_OK;
        }
        // Remembered so that a larger request replaces this free entry in place and does not
        // lengthen the pool.
        tooSmall = &candidate;
    }
    Entry made;
    const HRESULT hr = MakeEntry(capacity, made.sample, made.buffer);
    if (FAILED(hr)) {
        return hr;
    }
    made.capacity = capacity;
    if (tooSmall != nullptr) {
        *tooSmall = std::move(made);
        entry = tooSmall;
    } else {
        entry = &entries_.emplace_back(std::move(made));
    }
    return S_OK;
}

HRESULT SamplePool::Fill(Bytes frame, DWORD capacity, LONGLONG time, LONGLONG duration,
                         ComPtr<IMFSample>& sample)
{
    // Lets go of the caller's previous sample first, so that its entry may already be free for
    // this very call.
    sample.Reset();
    if (frame.size() > capacity) {
        return E_INVALIDARG;
    }
    Entry* entry = nullptr;
    HRESULT hr = FreeEntry(capacity, entry);
    BYTE* bytes = nullptr;
    if (SUCCEEDED(hr)) {
        hr = entry->buffer->Lock(&bytes, nullptr, nullptr);
    }
    if (SUCCEEDED(hr)) {
        std::memcpy(bytes, frame.data(), frame.size());
        hr = entry->buffer->Unlock();
    }
    if (SUCCEEDED(hr)) {
        // The current length is the frame's own size, which can be below the capacity; readers
        // would otherwise not know where the data ends.
        hr = entry->buffer->SetCurrentLength(static_cast<DWORD>(frame.size()));
    }
    if (SUCCEEDED(hr)) {
        hr = entry->sample->SetSampleTime(time);
    }
    if (SUCCEEDED(hr)) {
        hr = entry->sample->SetSampleDuration(duration);
    }
    if (SUCCEEDED(hr)) {
        // Set only after every step succeeded, so on failure the caller has a null sample.
        sample = entry->sample;
    }
    return hr;
}

}  // namespace veyra::frameserver
