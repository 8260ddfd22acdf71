/*
 * Recognises the codes that mean an unreadable registry and composes the recovery text for a tool
 * to print; it only builds strings and moves or deletes no file.
 */
#include "tools/common/RegistryAdvice.h"

#include "platform/com/HResult.h"
#include "platform/prefix/Prefix.h"

namespace veyra::tools {

bool IsUnreadableRegistry(LONG codeOrHresult)
{
    const HRESULT hr = static_cast<HRESULT>(codeOrHresult);
    for (const DWORD code : {ERROR_BADDB, ERROR_REGISTRY_CORRUPT, ERROR_CANTREAD}) {
        // The same error may arrive raw or wrapped: ERROR_BADDB matches as 1009 and also as
        // 0x800703F1, so callers need not convert first.
        if (codeOrHresult == static_cast<LONG>(code) || hr == HRESULT_FROM_WIN32(code)) {
            return true;
        }
    }
    return hr == REGDB_E_READREGDB;
}

std::string DamagedRegistryAdvice()
{
    const std::string file = (veyra::platform::PrefixFolder() / "registry.db").string();
    return "The registry of the prefix, " + file +
           ", is damaged and cannot be read. To start afresh, move it away (mv \"" + file +
           "\" \"" + file + ".damaged\", with its -wal and -shm files if there are any) and " +
           "register the module again: veyra-regsvr \"C:\\Program "
           "Files\\Tavrel\\Veyra\\Veyra.dll\". " +
           "The settings then start from their defaults.";
}

}  // namespace veyra::tools
