/*
 * Declares a COM interface for setting and reading back a percentage and an on/off state, with its
 * identifiers.
 */
#pragma once
// IMft0: the transform's small control interface, and the class identity.

#include "platform/com/Unknown.h"

struct IMft0 : IUnknown {
    VEYRA_INTERFACE_ID(0xD4239B78, 0x1604, 0x4F3E, 0xB6, 0x0B, 0x93, 0x40, 0xEA, 0xFD, 0x06, 0x73);

    // Callers reach these methods by vtable slot, so their order is part of the contract.
    virtual HRESULT STDMETHODCALLTYPE UpdateDsp(UINT uiPercentOfScreen) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable() = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDspSetting(UINT* puiPercentOfScreen, BOOL* pIsEnabled) = 0;

protected:
    // Protected, so that clients let go through Release, not delete.
    ~IMft0() = default;
};

inline constexpr IID IID_IMft0 = IMft0::kIid;

inline constexpr CLSID CLSID_Mft0{
    0x9F46D504, 0xF8DF, 0x42AB, {0xB5, 0x34, 0x14, 0x2B, 0x00, 0x1B, 0xD6, 0xEE}};
