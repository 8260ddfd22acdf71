#pragma once
// The contract between the transform and its effect plug-ins. A plug-in library
// exports getTransform, which hands out the library's one Transform object; the
// transform names it, sets its priority and calls processFrame on every frame
// while it is enabled. The transform never deletes the object and never frees
// the library.
//
// A plug-in built elsewhere depends on this layout and on the slot order of the
// two operations: change either only together with every plug-in.

#include "veyra/DmftSettings.h"
#include "veyra/FrameRecord.h"
#include "veyra/LogSeverity.h"

#include <opencv2/core.hpp>

#include <spdlog/fwd.h>

#include <cstdint>
#include <memory>
#include <string>

class Transform {
public:
    // Source and destination are the two work images of the frame (8-bit BGR,
    // three channels). On entry *swap is true when the source is the first work
    // image. After the call the transform inverts *swap as the plug-in left it
    // and takes the next source by it: a plug-in that wrote the destination
    // leaves *swap alone, one that worked in the source (or left the frame as
    // it was) inverts it. The result is not read; nothing may be thrown.
    virtual int processFrame(cv::Mat& source, cv::Mat& destination, DmftSettings* settings,
                             FrameRecord* frameRecord, bool* swap) = 0;

    // The transform's log: records up to this severity go to the appender, the
    // sink of the system's log file. The result is not read.
    virtual int initLogging(veyra::Severity severity,
                            const std::shared_ptr<spdlog::sinks::sink>& appender) = 0;

    // A negative priority loads the plug-in disabled.
    void setPriority(std::int32_t v)
    {
        priority = v;
        enabled = v >= 0;
    }
    void setName(const std::string& newName) { name = newName; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool isOn) { enabled = isOn; }
    std::string getName() const { return name; }

protected:
    Transform() = default;
    // Not virtual and not public: nobody deletes a plug-in's object through this class.
    ~Transform() = default;
    Transform(const Transform&) = default;
    Transform& operator=(const Transform&) = default;

    std::string name;
    bool enabled = false;
    std::int32_t priority = 0;
};

// The one export of a plug-in library, undecorated.
#define VEYRA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

VEYRA_PLUGIN_EXPORT Transform* getTransform();

using GetTransformFunction = Transform* (*)();
