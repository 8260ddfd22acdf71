#pragma once
// What a DLL module's registration does apart from its templates: running the
// module's registry scripts and registering its type library, all from the
// module's own file.

#include "platform/atl/Registrar.h"
#include "platform/com/Guid.h"

#include <span>

namespace ATL {

// Runs the module's REGISTRY resource `id` with the replacements "Module" and
// "Module_Raw" (the module's Windows path with single quotes doubled) and
// `extra`. The module file query's error as an HRESULT when the module has no
// Windows path.
HRESULT UpdateRegistryFromModuleResource(HMODULE module, UINT id, BOOL bRegister,
                                         std::span<const _ATL_REGMAP_ENTRY> extra);

// Loads the module's TYPELIB 1 from its own file and registers it with the
// module's path.
HRESULT AtlRegisterTypeLib(HMODULE module);
// Unregisters the library `libid` in the version, locale and system that the
// module's TYPELIB 1 gives.
HRESULT AtlUnRegisterTypeLib(HMODULE module, REFGUID libid);

}  // namespace ATL
