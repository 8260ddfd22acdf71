#pragma once
// State that belongs to the process, shared by every transform object and thread.
// Plain flags and counters are atomics: readers see some recent value, and the
// settings record is published before SettingsChanged (both sequentially consistent).

#include "settings/SettingsCell.h"

#include <atomic>
#include <cstdint>

extern std::atomic<std::int32_t> EnableEffects;
extern std::atomic<std::int32_t> PrevEnableEffects;
extern std::atomic<std::int32_t> SettingsChanged;
extern std::atomic<std::int32_t> UpscaleActive;
extern std::atomic<std::int32_t> FullHdOffered;
extern std::atomic<std::int32_t> DmftStatus;
extern std::atomic<std::uint32_t> CameraMaxWidth;
extern std::atomic<std::uint32_t> CameraMaxHeight;
extern SettingsCell CurrentSettings;
extern std::atomic<std::int32_t> InventoryStarted;

// Values of DmftStatus.
constexpr std::int32_t kDmftStatusConstructed = 1;
constexpr std::int32_t kDmftStatusStreaming = 2;
constexpr std::int32_t kDmftStatusEndOfStream = 3;
constexpr std::int32_t kDmftStatusDestroyed = 4;
