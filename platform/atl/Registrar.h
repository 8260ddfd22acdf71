#pragma once
// The registrar: runs registry scripts (platform/atl/RegistryScript.h) in
// register or unregister mode. Each run is one registry transaction: a script
// that cannot be parsed fails with DISP_E_EXCEPTION and writes nothing, and a
// run that fails part-way leaves the registry as it was before it.

#include "platform/atl/RegistryScript.h"
#include "platform/com/WinTypes.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

namespace ATL {

struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

class CRegObject {
public:
    // A replacement of the same name (without regard to case) is replaced.
    // E_INVALIDARG for a null name or text.
    HRESULT AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem);
    HRESULT ClearReplacements();

    HRESULT StringRegister(LPCOLESTR bstrData);
    HRESULT StringUnregister(LPCOLESTR bstrData);

    // Runs the resource (id, type) of a loaded module, a script in UTF-8.
    // The look-up's error as an HRESULT when there is none.
    HRESULT ResourceRegister(HMODULE module, UINT nID, LPCOLESTR szType);
    HRESULT ResourceUnregister(HMODULE module, UINT nID, LPCOLESTR szType);

private:
    HRESULT RunString(LPCOLESTR script, bool registering);
    HRESULT RunResource(HMODULE module, UINT id, LPCOLESTR type, bool registering);

    veyra::atl::Replacements replacements_;
};

}  // namespace ATL
