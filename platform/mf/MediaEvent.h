#pragma once
// IMFMediaEvent: an event with a type, a status and a value.

#include "platform/mf/Attributes.h"

using MediaEventType = DWORD;

struct IMFMediaEvent : IMFAttributes {
    VEYRA_INTERFACE_ID(0xDF598932, 0xF10C, 0x4E39, 0xBB, 0xA2, 0xC3, 0x08, 0xF1, 0x01, 0xDA, 0xA3);

    virtual HRESULT STDMETHODCALLTYPE GetType(MediaEventType* pmet) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtendedType(GUID* pguidExtendedType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(HRESULT* phrStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT* pvValue) = 0;

protected:
    ~IMFMediaEvent() = default;
};

inline constexpr IID IID_IMFMediaEvent = IMFMediaEvent::kIid;

// Not used by the transform itself; declared so that IMFTransform is complete.
struct IMFCollection;
