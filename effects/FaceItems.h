#pragma once
// The faces "FaceDetectDLL.dll" finds, as it leaves them in the frame record's
// pluginItemsA for the plug-ins after it: one element per face, the rectangle in
// frame pixels as four 32-bit integers (x, y, width, height) at its start, the
// rest of the element zero.

#include "veyra/Transform.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace face_items {

inline PluginItem ToItem(const cv::Rect& face)
{
    PluginItem item{};
    const std::int32_t values[4] = {face.x, face.y, face.width, face.height};
    std::memcpy(item.bytes, values, sizeof values);
    return item;
}

inline cv::Rect FromItem(const PluginItem& item)
{
    std::int32_t values[4] = {};
    std::memcpy(values, item.bytes, sizeof values);
    return cv::Rect(values[0], values[1], values[2], values[3]);
}

// The faces of the record that lie within a frame of this size, clipped to it.
inline std::vector<cv::Rect> FacesWithin(const FrameRecord& record, const cv::Size& frame)
{
    std::vector<cv::Rect> faces;
    for (const PluginItem& item : record.pluginItemsA) {
        const cv::Rect face = FromItem(item);
        if (face.width <= 0 || face.height <= 0) {
            continue;
        }
        // In 64 bits: a corner far out must not overflow on its way to the frame's edge.
        const std::int64_t left = std::max<std::int64_t>(face.x, 0);
        const std::int64_t top = std::max<std::int64_t>(face.y, 0);
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t{face.x} + face.width, frame.width);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{face.y} + face.height, frame.height);
        if (right > left && bottom > top) {
            faces.emplace_back(static_cast<int>(left), static_cast<int>(top),
                               static_cast<int>(right - left), static_cast<int>(bottom - top));
        }
    }
    return faces;
}

}  // namespace face_items
