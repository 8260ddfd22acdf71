/*
 * Defines the state shared across the process: every atomic starts at zero, so effects are off
 * until a settings record is accepted.
 */
#include "transform/ProcessState.h"

std::atomic<std::int32_t> EnableEffects{0};
std::atomic<std::int32_t> PrevEnableEffects{0};
std::atomic<std::int32_t> SettingsChanged{0};
std::atomic<std::int32_t> UpscaleActive{0};
std::atomic<std::int32_t> FullHdOffered{0};
std::atomic<std::int32_t> DmftStatus{0};
std::atomic<std::uint32_t> CameraMaxWidth{0};
std::atomic<std::uint32_t> CameraMaxHeight{0};
SettingsCell CurrentSettings;
std::atomic<std::int32_t> InventoryStarted{0};
