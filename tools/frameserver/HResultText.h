#pragma once
// Result codes as people read them: "0x80004001 (E_NOTIMPL)".

#include "platform/com/HResult.h"

#include <string>

namespace veyra::frameserver {

std::string HResultText(HRESULT hr);

}  // namespace veyra::frameserver
