// The sample that MFCreateSample hands out: an attribute store with a list of
// buffers, a time, a duration and flags. The sample's own state is kept under
// the store's lock, so that a thread holding LockStore sees none of it change.

#include "platform/mf/AttributesImpl.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"
#include "platform/mf/ScopedLocks.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr HRESULT kArithmeticOverflow = HRESULT_FROM_WIN32(534);  // ERROR_ARITHMETIC_OVERFLOW

using BufferList = std::vector<ComPtr<IMFMediaBuffer>>;

// The methods that read or change the fields first take store_.Hold(); the private helpers
// TotalLength and CopyInto rely on that, while GetTiming takes the lock itself. The lock covers
// the list, not the bytes: buffers are shared by reference, so another holder can still change
// their content or length.
class SampleObject final : public AttributesImpl<IMFSample> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMFAttributes || iid == IID_IMFSample) {
            // The three accepted IDs get the same pointer, which keeps the object's COM identity
            // the same whichever interface is asked for.
            return Answer(static_cast<IMFSample*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE GetSampleFlags(DWORD* flags) override
    {
        if (flags == nullptr) {
            return E_POINTER;
        }
        const auto lock = store_.Hold();
        *flags = flags_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSampleFlags(DWORD flags) override
    {
        const auto lock = store_.Hold();
        flags_ = flags;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSampleTime(LONGLONG* time) override
    {
        return GetTiming(time_, time, MF_E_NO_SAMPLE_TIMESTAMP);
    }

    HRESULT STDMETHODCALLTYPE SetSampleTime(LONGLONG time) override
    {
        const auto lock = store_.Hold();
        // Stored unchecked. Zero and negative times are ordinary values here, because a missing
        // time is an empty optional and not a special number.
        time_ = time;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSampleDuration(LONGLONG* duration) override
    {
        return GetTiming(duration_, duration, MF_E_NO_SAMPLE_DURATION);
    }

    HRESULT STDMETHODCALLTYPE SetSampleDuration(LONGLONG duration) override
    {
        const auto lock = store_.Hold();
        duration_ = duration;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetBufferCount(DWORD* count) override
    {
        if (count == nullptr) {
            return E_POINTER;
        }
        const auto lock = store_.Hold();
        *count = static_cast<DWORD>(buffers_.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetBufferByIndex(DWORD index, IMFMediaBuffer** buffer) override
    {
        if (buffer == nullptr) {
            return E_POINTER;
        }
        *buffer = nullptr;
        const auto lock = store_.Hold();
        // Also covers a sample without buffers, where index 0 already fails.
        if (index >= buffers_.size()) {
            return E_INVALIDARG;
        }
        // The new reference is taken while the lock is held, so the buffer cannot be removed and
        // released between the range check and the copy.
        return buffers_[index].CopyTo(buffer);
    }

    // One buffer is handed out as it is. Several are joined into a new memory
    // buffer holding their current bytes in order, which then replaces them.
    HRESULT STDMETHODCALLTYPE ConvertToContiguousBuffer(IMFMediaBuffer** buffer) override
    {
        if (buffer == nullptr) {
            return E_POINTER;
        }
        *buffer = nullptr;
        return CallNoThrow([&] {
            // Declared before the lock and so destroyed after it: the sample's references to the
            // old buffers are released once the store is unlocked, and no buffer's final Release
            // runs under the lock.
            BufferList replaced;
            const auto lock = store_.Hold();
            if (buffers_.empty()) {
                return E_UNEXPECTED;
            }
            if (buffers_.size() == 1) {
                return buffers_.front().CopyTo(buffer);
            }
            // Measure, allocate, then copy; the first failure skips the steps after it. The
            // lengths are read again during the copy, so a buffer that another holder enlarges in
            // between makes CopyInto return MF_E_BUFFERTOOSMALL instead of writing past the new
            // buffer.
            DWORD total = 0;
            HRESULT hr = TotalLength(&total);
            ComPtr<IMFMediaBuffer> joined;
            if (SUCCEEDED(hr)) {
                hr = MFCreateMemoryBuffer(total, joined.ReleaseAndGetAddressOf());
            }
            if (SUCCEEDED(hr)) {
                hr = CopyInto(joined.Get());
            }
            // Leaving before the exchange keeps the original list intact when a step fails.
            if (FAILED(hr)) {
                return hr;
            }
            // The one-element list is built before the exchange, so a failed allocation here also
            // leaves buffers_ unchanged. Buffers of 100 and 50 current bytes end as one buffer of
            // 150, referenced by both the list and the caller.
            replaced = std::exchange(buffers_, BufferList{joined});
            return joined.CopyTo(buffer);
        });
    }

    HRESULT STDMETHODCALLTYPE AddBuffer(IMFMediaBuffer* buffer) override
    {
        if (buffer == nullptr) {
            return E_INVALIDARG;
        }
        return CallNoThrow([&] {
            const auto lock = store_.Hold();
            // The list takes its own reference. Duplicates are not filtered: a buffer added twice
            // is counted twice in the total length and copied twice.
            buffers_.emplace_back(buffer);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE RemoveBufferByIndex(DWORD index) override
    {
        // Outlives the lock, as in ConvertToContiguousBuffer, so the reference is dropped after
        // unlocking.
        ComPtr<IMFMediaBuffer> removed;
        const auto lock = store_.Hold();
        if (index >= buffers_.size()) {
            return E_INVALIDARG;
        }
        removed = std::move(buffers_[index]);
        // Later buffers move down by one: after index 0 of three is removed, the former 1 and 2
        // answer to 0 and 1. A caller removing several by index should go from the highest down.
        buffers_.erase(buffers_.begin() + index);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RemoveAllBuffers() override
    {
        BufferList removed;
        const auto lock = store_.Hold();
        // The swap empties the list without releasing a buffer; the references go when removed is
        // destroyed, after the lock.
        removed.swap(buffers_);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTotalLength(DWORD* totalLength) override
    {
        if (totalLength == nullptr) {
            return E_POINTER;
        }
        const auto lock = store_.Hold();
        return TotalLength(totalLength);
    }

    // The destination's maximum length must hold every current byte; its
    // current length becomes the number of bytes copied.
    HRESULT STDMETHODCALLTYPE CopyToBuffer(IMFMediaBuffer* destination) override
    {
        if (destination == nullptr) {
            return E_INVALIDARG;
        }
        const auto lock = store_.Hold();
        return CopyInto(destination);
    }

private:
    // The optional comes by reference so that it is read only after the lock below is taken;
    // passing it by value would read it unlocked.
    HRESULT GetTiming(const std::optional<LONGLONG>& stored, LONGLONG* value, HRESULT missing) const
    {
        if (value == nullptr) {
            return E_POINTER;
        }
        const auto lock = store_.Hold();
        if (!stored) {
            return missing;
        }
        *value = *stored;
        return S_OK;
    }

    // Callers hold the store's lock.
    HRESULT TotalLength(DWORD* total) const
    {
        // Summed in 64 bits so that overflow is seen: two buffers of 3,000,000,000 bytes give
        // 6,000,000,000, which would wrap to 1,705,032,704 in a DWORD.
        UINT64 sum = 0;
        for (const ComPtr<IMFMediaBuffer>& buffer : buffers_) {
            DWORD length = 0;
            const HRESULT hr = buffer->GetCurrentLength(&length);
            if (FAILED(hr)) {
                return hr;
            }
            sum += length;
        }
        if (sum > std::numeric_limits<DWORD>::max()) {
            return kArithmeticOverflow;
        }
        *total = static_cast<DWORD>(sum);
        return S_OK;
    }

    // Callers hold the store's lock.
    HRESULT CopyInto(IMFMediaBuffer* destination) const
    {
        DWORD copied = 0;
        {
            // The inner scope ends the destination's lock before its length is set below.
            const ScopedBufferLock target(destination);
            if (FAILED(target.Result())) {
                return target.Result();
            }
            for (const ComPtr<IMFMediaBuffer>& buffer : buffers_) {
                // Held for one pass only. When the source is also the destination, it is locked a
                // second time here, and each guard undoes just its own lock.
                const ScopedBufferLock source(buffer.Get());
                if (FAILED(source.Result())) {
                    return source.Result();
                }
                const DWORD length = source.CurrentLength();
                // copied never exceeds the maximum, so the subtraction cannot wrap, whereas copied
                // + length could. With a maximum of 100 and 60 copied, a length of 50 exceeds the
                // remaining 40 and fails. Bytes from earlier buffers are then already written, but
                // the destination's current length is not updated.
                if (length > target.MaxLength() - copied) {
                    return MF_E_BUFFERTOOSMALL;
                }
                // The destination may be one of our own buffers.
                std::memmove(target.Data() + copied, source.Data(), length);
                copied += length;
            }
        }
        return destination->SetCurrentLength(copied);
    }

    DWORD flags_ = 0;
    // Empty until the setter is called, and no method here empties it again; the getter reports
    // the missing value as an error.
    std::optional<LONGLONG> time_;
    std::optional<LONGLONG> duration_;
    // List order is byte order when buffers are joined or copied.
    BufferList buffers_;
};

}  // namespace

HRESULT MFCreateSample(IMFSample** ppIMFSample)
{
    if (ppIMFSample == nullptr) {
        return E_POINTER;
    }
    *ppIMFSample = nullptr;
    return CallNoThrow([&] {
        *ppIMFSample = new SampleObject();
        return S_OK;
    });
}
