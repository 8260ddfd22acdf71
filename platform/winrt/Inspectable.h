/*
 * Declares the abstract interface that extends IUnknown with queries for an object's interface
 * ids, class name and trust level.
 */
#pragma once
// IInspectable: the Windows Runtime's base interface.

#include "platform/com/Unknown.h"
#include "platform/winrt/HString.h"

enum TrustLevel {
    BaseTrust = 0,
    PartialTrust = 1,
    FullTrust = 2,
};

struct IInspectable : IUnknown {
    VEYRA_INTERFACE_ID(0xAF86E2E0, 0xB12D, 0x4c6a, 0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90);

    // Declaration order fixes the vtable slots that binary callers use.
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) = 0;

protected:
    // Deleting through this interface does not compile; Release ends an object's life.
    ~IInspectable() = default;
};

inline constexpr IID IID_IInspectable = IInspectable::kIid;
