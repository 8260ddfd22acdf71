#pragma once
// An effect plug-in loaded from a test's own install folder, and the frame
// pipeline's side of the flag contract.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "veyra/Transform.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The library's object, through LoadLibraryA and getTransform as the loader gets it.
    Transform* Load(const std::string& library);

    enum class HandedOn { Source, Destination };
    // Runs the plug-in on the work images as the pipeline does, the source first
    // on entry or not, and says which image the pipeline takes on by the flag.
    HandedOn Run(Transform* transform, cv::Mat& source, cv::Mat& destination,
                 bool sourceIsFirst = true);

    DmftSettings settings_;
    FrameRecord record_;

private:
    veyra::test::TemporaryPrefix prefix_;
};

// A BGR frame of this size, level everywhere.
cv::Mat Plain(int width, int height, int level);
// A frame with a drawn face about 140 * unit pixels high around centre, on a
// dark background: enough of a face for the frontal-face cascade.
cv::Mat FrameWithFace(cv::Size size, cv::Point centre, double unit);
// Whether two images have the same size, type and pixels.
bool Same(const cv::Mat& a, const cv::Mat& b);
