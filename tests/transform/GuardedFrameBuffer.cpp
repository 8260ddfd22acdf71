/*
 * Implements a reference-counted media buffer over its own page mapping, so that a stray access by
 * the code under test is noticed. The constructor maps everything inaccessible, opens the middle
 * pages, fills them with guard bytes and places the zeroed frame at one end of them. Beyond that
 * end an access faults; beyond the other a changed byte is found by GuardsIntact. Flat and row
 * locks are counted apart, and each kind is refused while the other is held. The last Release
 * deletes the object and unmaps the pages.
 */
#include "tests/transform/GuardedFrameBuffer.h"

#include "platform/mf/Errors.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kGuard = 0xA5;
// Guard bytes at least this many, on the side away from the inaccessible page.
constexpr std::size_t kGuardBytes = 4096;

std::size_t PageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t RoundUpToPages(std::size_t bytes)
{
    const std::size_t page = PageSize();
    // With 4096-byte pages, 4097 becomes 8192 while 4096 stays as it is.
    return (bytes + page - 1) / page * page;
}

}  // namespace

ComPtr<GuardedFrameBuffer> GuardedFrameBuffer::Create(DWORD rowBytes, DWORD rows, Rows layout,
                                                      Placement placement)
{
    // Attach takes over the reference the object is born with; adding another would keep the count
    // from reaching zero.
    return ComPtr<GuardedFrameBuffer>::Attach(
        new GuardedFrameBuffer(rowBytes, rows, layout, placement));
}

// [inaccessible page][guard bytes | memory | guard bytes][inaccessible page],
// the memory pushed against one of the two inaccessible pages.
GuardedFrameBuffer::GuardedFrameBuffer(DWORD rowBytes, DWORD rows, Rows layout, Placement placement)
    : rowBytes_(rowBytes), rows_(rows), layout_(layout), length_(rowBytes * rows)
{
    // For 480 rows of 1280 bytes, 614400 plus 4096 is exactly 151 pages of 4096 bytes, and the
    // mapping has 153.
    openSize_ = RoundUpToPages(length_ + kGuardBytes);
    mappingSize_ = openSize_ + 2 * PageSize();
    void* mapping = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        // The object still exists without a mapping: its memory stays null and GuardsIntact
        // answers false.
        return;
    }
    mapping_ = static_cast<BYTE*>(mapping);
    open_ = mapping_ + PageSize();
    mprotect(open_, openSize_, PROT_READ | PROT_WRITE);
    std::memset(open_, kGuard, openSize_);
    // AgainstEnd makes the first byte after the frame fall on the closing inaccessible page;
    // AgainstStart does the same for the byte before it.
    memory_ = placement == Placement::AgainstEnd ? open_ + openSize_ - length_ : open_;
    std::memset(memory_, 0, length_);
}

GuardedFrameBuffer::~GuardedFrameBuffer()
{
    if (mapping_ != nullptr) {
        munmap(mapping_, mappingSize_);
    }
}

bool GuardedFrameBuffer::GuardsIntact() const
{
    const auto isGuard = [](BYTE value) { return value == kGuard; };
    // One of the two ranges is empty, because the frame touches one end of the open pages.
    return memory_ != nullptr && std::all_of(open_, memory_, isGuard) &&
           std::all_of(memory_ + length_, open_ + openSize_, isGuard);
}

HRESULT GuardedFrameBuffer::QueryInterface(REFIID iid, void** result)
{
    // Both bases derive from IUnknown, so one of them has to answer for it, and the same one each
    // time, as COM identity demands.
    if (iid == IID_IUnknown || iid == IID_IMFMediaBuffer) {
        *result = static_cast<IMFMediaBuffer*>(this);
    } else if (iid == IID_IMF2DBuffer && layout_ != Rows::None) {
        *result = static_cast<IMF2DBuffer*>(this);
    } else {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG GuardedFrameBuffer::AddRef()
{
    return ++references_;
}

ULONG GuardedFrameBuffer::Release()
{
    // Kept in a local because the member is gone after the delete.
    const ULONG remaining = --references_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT GuardedFrameBuffer::Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength)
{
    if (locks2D_ != 0) {
        return MF_E_INVALIDREQUEST;
    }
    ++locks_;
    *data = memory_;
    if (maxLength != nullptr) {
        *maxLength = length_;
    }
    if (currentLength != nullptr) {
        *currentLength = currentLength_;
    }
    return S_OK;
}

HRESULT GuardedFrameBuffer::Unlock()
{
    // The lock is given back even when unlockResult reports a failure, and a surplus unlock does
    // not take the count below zero.
    if (locks_ > 0) {
        --locks_;
    }
    return unlockResult;
}

HRESULT GuardedFrameBuffer::GetCurrentLength(DWORD* currentLength)
{
    *currentLength = currentLength_;
    return S_OK;
}

HRESULT GuardedFrameBuffer::SetCurrentLength(DWORD currentLength)
{
    if (currentLength > length_) {
        return E_INVALIDARG;
    }
    currentLength_ = currentLength;
    return S_OK;
}

HRESULT GuardedFrameBuffer::GetMaxLength(DWORD* maxLength)
{
    *maxLength = length_;
    return S_OK;
}

HRESULT GuardedFrameBuffer::Lock2D(BYTE** scanline0, LONG* pitch)
{
    if (locks_ != 0) {
        return MF_E_INVALIDREQUEST;
    }
    ++locks2D_;
    DescribeRows(scanline0, pitch);
    return S_OK;
}

HRESULT GuardedFrameBuffer::Unlock2D()
{
    if (locks2D_ > 0) {
        --locks2D_;
    }
    return S_OK;
}

HRESULT GuardedFrameBuffer::GetScanline0AndPitch(BYTE** scanline0, LONG* pitch)
{
    DescribeRows(scanline0, pitch);
    return S_OK;
}

HRESULT GuardedFrameBuffer::IsContiguousFormat(BOOL* contiguous)
{
    *contiguous = TRUE;
    return S_OK;
}

HRESULT GuardedFrameBuffer::GetContiguousLength(DWORD* length)
{
    *length = length_;
    return S_OK;
}

HRESULT GuardedFrameBuffer::ContiguousCopyTo(BYTE* destination, DWORD size)
{
    if (size < length_) {
        return MF_E_BUFFERTOOSMALL;
    }
    // Copies in memory order, so a bottom-up frame arrives with its bottom row first.
    std::memcpy(destination, memory_, length_);
    return S_OK;
}

HRESULT GuardedFrameBuffer::ContiguousCopyFrom(const BYTE* source, DWORD size)
{
    // A shorter source leaves the rest of the frame as it was; a longer one is cut off.
    std::memcpy(memory_, source, std::min(size, length_));
    return S_OK;
}

// Bottom-up rows keep the top row last in memory, as a bitmap does.
void GuardedFrameBuffer::DescribeRows(BYTE** scanline0, LONG* pitch) const
{
    // Made signed before it is negated below. For 480 bottom-up rows of 1280 bytes, the top row
    // starts at offset 613120 and the pitch is -1280.
    const auto rowBytes = static_cast<LONG>(rowBytes_);
    if (layout_ == Rows::BottomUp) {
        *scanline0 = memory_ + static_cast<std::size_t>(rows_ - 1) * rowBytes_;
        *pitch = -rowBytes;
    } else {
        *scanline0 = memory_;
        *pitch = rowBytes;
    }
}
