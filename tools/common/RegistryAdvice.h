#pragma once
// What a tool says when the prefix's registry cannot be read: which file it
// is and how to start afresh.

#include "platform/com/WinTypes.h"

#include <string>

namespace veyra::tools {

// Whether a registry code, or an HRESULT made of one, says the database is
// damaged or cannot be read (ERROR_BADDB, ERROR_REGISTRY_CORRUPT,
// ERROR_CANTREAD, REGDB_E_READREGDB).
bool IsUnreadableRegistry(LONG codeOrHresult);

// "The registry of the prefix, <file>, is damaged. To start afresh, ...".
std::string DamagedRegistryAdvice();

}  // namespace veyra::tools
