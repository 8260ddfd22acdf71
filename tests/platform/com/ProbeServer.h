#pragma once
// The probe server's class and interface, shared by the server and its tests.

#include "platform/com/Unknown.h"

struct IProbe : IUnknown {
    VEYRA_INTERFACE_ID(0x6C1E2F30, 0x1D2B, 0x4E3A, 0x8B, 0x11, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25);
    virtual int STDMETHODCALLTYPE Value() = 0;

protected:
    ~IProbe() = default;
};

inline constexpr CLSID CLSID_ProbeServer{
    0x6C1E2F31, 0x1D2B, 0x4E3A, {0x8B, 0x11, 0x70, 0x61, 0x52, 0x43, 0x34, 0x26}};
