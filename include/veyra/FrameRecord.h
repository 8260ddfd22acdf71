#pragma once
// The per-object record whose address every plug-in call receives. Plug-ins
// built elsewhere depend on this layout: change it only with the plug-in contract.

#include "veyra/OverlayItem.h"

#include <cstdint>
#include <vector>

// An element of the plug-ins' own lists; its content is theirs to define.
struct PluginItem {
    std::uint8_t bytes[64];
};
static_assert(sizeof(PluginItem) == 64);

struct FrameRecord {
    std::uint64_t frameCount = 0;
    std::int64_t createTimeNs = 0;
    std::vector<PluginItem> pluginItemsA;
    std::vector<PluginItem> pluginItemsB;
    bool pluginFlag = false;
    std::uint32_t pluginValue = 20;
    bool upscale = false;
    bool mirror = true;
    std::vector<OverlayItem> overlayItems;
    bool showOverlay = true;
};
