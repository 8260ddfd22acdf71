#include "platform/mf/BufferMemory.h"

#include "platform/mf/Errors.h"

namespace {

// What the platform answers for an unlock that no lock precedes (ERROR_WAS_UNLOCKED).
constexpr HRESULT kNotLocked = HRESULT_FROM_WIN32(158);

}  // namespace

BufferMemory::BufferMemory(DWORD maxLength, DWORD currentLength)
    : data_(std::make_unique<BYTE[]>(maxLength)),
      maxLength_(maxLength),
      currentLength_(currentLength)
{
}

// A buffer that is locked as rows cannot also be handed out flat, nor the
// other way round: the two views would disagree on where the rows are.
HRESULT BufferMemory::Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength)
{
    if (data == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard lock(mutex_);
    if (locks2D_ != 0) {
        return MF_E_INVALIDREQUEST;
    }
    ++locks_;
    *data = data_.get();
    if (maxLength != nullptr) {
        *maxLength = maxLength_;
    }
    if (currentLength != nullptr) {
        *currentLength = currentLength_;
    }
    return S_OK;
}

HRESULT BufferMemory::Unlock()
{
    const std::lock_guard lock(mutex_);
    if (locks_ == 0) {
        return kNotLocked;
    }
    --locks_;
    return S_OK;
}

HRESULT BufferMemory::Lock2D()
{
    const std::lock_guard lock(mutex_);
    if (locks_ != 0) {
        return MF_E_INVALIDREQUEST;
    }
    ++locks2D_;
    return S_OK;
}

HRESULT BufferMemory::Unlock2D()
{
    const std::lock_guard lock(mutex_);
    if (locks2D_ == 0) {
        return kNotLocked;
    }
    --locks2D_;
    return S_OK;
}

bool BufferMemory::IsLocked2D() const
{
    const std::lock_guard lock(mutex_);
    return locks2D_ != 0;
}

HRESULT BufferMemory::GetCurrentLength(DWORD* currentLength) const
{
    if (currentLength == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard lock(mutex_);
    *currentLength = currentLength_;
    return S_OK;
}

HRESULT BufferMemory::SetCurrentLength(DWORD currentLength)
{
    if (currentLength > maxLength_) {
        return E_INVALIDARG;
    }
    const std::lock_guard lock(mutex_);
    currentLength_ = currentLength;
    return S_OK;
}

HRESULT BufferMemory::GetMaxLength(DWORD* maxLength) const
{
    if (maxLength == nullptr) {
        return E_POINTER;
    }
    *maxLength = maxLength_;
    return S_OK;
}
