#pragma once
// CVeyraModule: the module object of Veyra.dll, one static instance that the
// library's exports ask.

#include "module/Resource.h"
#include "platform/atl/DllModule.h"

inline constexpr GUID LIBID_VeyraLib{
    0xC7474C0E, 0x5506, 0x43F4, {0xB2, 0xB3, 0x97, 0xBF, 0xEF, 0x29, 0xFE, 0x38}};

class CVeyraModule : public ATL::CAtlDllModuleT<CVeyraModule> {
public:
    CVeyraModule();

    DECLARE_LIBID(LIBID_VeyraLib)
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_VEYRA, u"{F9ED475B-DC47-458A-A138-55D7E8A57AF0}")
};

extern CVeyraModule _AtlModule;

// Whether the library's entry point accepted the process attach. A library
// that refused it would not be loaded on the platform; here its exports
// answer as such a library's would never be asked, with E_UNEXPECTED.
bool ModuleAttached();
