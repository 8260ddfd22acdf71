#include "plugins/DllSwitch.h"

namespace {

constexpr std::uint32_t kFaceDetect = hashString("FaceDetectDLL.dll");
constexpr std::uint32_t kAutoFraming = hashString("AutoFramingDLL.dll");
constexpr std::uint32_t kAutoScene = hashString("AutoScene.dll");
constexpr std::uint32_t kImageScaling = hashString("ImageScalingDLL.dll");

}  // namespace

std::uint32_t getDllSwitchStatus(const std::string& name, const DmftSettings& settings)
{
    if (name.empty()) {
        return 0;
    }
    // Names are told apart by their hashes, which differ for the four.
    switch (hashString(name.c_str())) {
        case kFaceDetect:
            // Framing and scene enhancement both work from the faces it finds.
            return settings.ulAutoFraming_Switch_Status + settings.ulAutoScene_Switch_Status;
        case kAutoFraming:
            return settings.ulAutoFraming_Switch_Status;
        case kAutoScene:
            return settings.ulAutoScene_Switch_Status;
        case kImageScaling:
            return settings.ulSuperResolution_Switch_Status;
        default:
            return 0;
    }
}
