#pragma once
// The WMI locator class, served by the platform library itself.

#include "platform/com/Unknown.h"

namespace veyra::platform::wmi {

// The class object of CLSID_WbemLocator, an IClassFactory that lives as long
// as the process.
HRESULT GetLocatorClassObject(REFIID riid, void** ppv);

}  // namespace veyra::platform::wmi
