#pragma once
// Switching the overlay text on the way a companion application does: in the
// settings record stored in the current user's registry, which the transform
// reads when it starts.

#include <string>

namespace veyra::frameserver {

// Sets bit 0 of the Debug status in the stored record (the defaults when none
// of the right size is stored) and stores it again; false with the reason in
// `error`.
bool StoreOverlaySetting(std::string& error);

}  // namespace veyra::frameserver
