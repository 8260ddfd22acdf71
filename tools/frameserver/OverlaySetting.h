#pragma once
// The stored settings as a companion application sees them: the overlay text
// switched on or off in the record kept in the current user's registry, which
// the transform reads when it starts, and what the transform made of that
// record once it started.

#include "platform/mf/Transform.h"

#include <string>

namespace veyra::frameserver {

// Sets (or clears) bit 0 of the Debug status in the stored record and stores
// it again; false with the reason in `error`. A stored value that is not a
// whole record is replaced by the defaults with that bit, and `note` then
// says so.
bool StoreOverlaySetting(bool drawn, std::string& note, std::string& error);

struct SettingsInUse {
    bool effectsOn = false;     // the transform applied the stored record
    bool overlayDrawn = false;  // and that record draws the overlay
    // The version text of the stored record, empty when none is stored whole.
    std::string storedVersion;
};

// Asks the transform whether its effects are on (IMft0) and reads the record it
// started from.
SettingsInUse ReadSettingsInUse(IMFTransform* transform);

}  // namespace veyra::frameserver
