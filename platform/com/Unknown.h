#pragma once
// IUnknown, the root of every interface, and a small owning reference.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#include <utility>

// Every interface names its identifier as a static member, so that templates
// (QueryInterface helpers, the COM map) can ask for it by type.
// clang-format off
#define VEYRA_INTERFACE_ID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                       \
    static constexpr IID kIid{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}
// clang-format on

struct IUnknown {
    VEYRA_INTERFACE_ID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

template <class Interface>
constexpr const IID& UuidOf()
{
    return Interface::kIid;
}

// Typed QueryInterface: `QueryInterfaceAs(unknown, &typedPointer)`.
template <class Interface>
HRESULT QueryInterfaceAs(IUnknown* unknown, Interface** result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    if (unknown == nullptr) {
        return E_POINTER;
    }
    return unknown->QueryInterface(UuidOf<Interface>(), reinterpret_cast<void**>(result));
}

// Holds one reference on an interface and releases it when it goes.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    explicit ComPtr(Interface* pointer) : pointer_(pointer)
    {
        if (pointer_ != nullptr) {
            pointer_->AddRef();
        }
    }
    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr copy(other);
        Swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr Attach(Interface* pointer)
    {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }
    Interface* Detach() { return std::exchange(pointer_, nullptr); }

    void Reset()
    {
        if (Interface* old = std::exchange(pointer_, nullptr)) {
            old->Release();
        }
    }

    // For out-parameters: releases what is held and hands out the slot.
    Interface** ReleaseAndGetAddressOf()
    {
        Reset();
        return &pointer_;
    }

    // Hands out a new reference to the caller's out-pointer.
    HRESULT CopyTo(Interface** result) const
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = pointer_;
        if (pointer_ != nullptr) {
            pointer_->AddRef();
        }
        return S_OK;
    }

    template <class Other>
    HRESULT As(ComPtr<Other>* result) const
    {
        return QueryInterfaceAs(pointer_, result->ReleaseAndGetAddressOf());
    }

    Interface* Get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    void Swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

private:
    Interface* pointer_ = nullptr;
};
