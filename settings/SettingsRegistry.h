#pragma once
// The settings record's home between runs: the current user's registry value
// HKCU\SOFTWARE\Tavrel\Veyra\Settings "1.2", REG_BINARY, exactly the record's 112 bytes.

#include "veyra/DmftSettings.h"

// True when the stored value was read whole into *settings. A shorter value is
// refused, but its bytes stay at the start of *settings, followed by what the
// record held there before; after any other failure *settings is unchanged.
bool loadSettingsFromRegistry(DmftSettings* settings);

// Stores *settings, creating the key and every missing key above it; true when
// the value was written.
bool saveSettingsToRegistry(const DmftSettings* settings);
