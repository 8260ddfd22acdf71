// The camera's wire formats.

#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <gtest/gtest.h>

namespace {

using veyra::frameserver::PixelSize;

// Converts pictures to YUY2 and JPEG and back, and checks sizes, exact bytes where they are known,
// and the average error where the format loses detail. DrawScene supplies the larger test picture,
// and damaged or foreign bytes must be refused instead of giving a picture.
TEST(Yuy2Packing, PacksPairsAsLumaChromaLumaChroma)
{
    // Two pixels, white and black: Y 235 and 16, the pair's grey chroma 128.
    const cv::Mat pair =
        (cv::Mat_<cv::Vec3b>(1, 2) << cv::Vec3b(255, 255, 255), cv::Vec3b(0, 0, 0));
    std::vector<std::uint8_t> packed;
    veyra::frameserver::PackYuy2(pair, packed);
    EXPECT_EQ(packed, (std::vector<std::uint8_t>{235, 128, 16, 128}));
}

TEST(Yuy2Packing, KeepsAPictureThroughPackingAndUnpacking)
{
    cv::Mat scene, unpacked;
    veyra::frameserver::DrawScene(0, 320, 240, scene);
    std::vector<std::uint8_t> packed;
    veyra::frameserver::PackYuy2(scene, packed);
    ASSERT_EQ(packed.size(), 320u * 240u * 2u);
    veyra::frameserver::UnpackYuy2(packed, {320, 240}, unpacked);
    // The norm below needs two pictures of the same size, so a mismatch ends the test here.
    ASSERT_EQ(unpacked.size(), scene.size());
    // Chroma is shared by each pixel pair, so edges blur a little.
    EXPECT_LT(cv::norm(scene, unpacked, cv::NORM_L1) / scene.total() / 3, 4.0);
}

TEST(Jpeg, ReadsTheSizeOfAnEncodedFrameAndDecodesIt)
{
    cv::Mat scene, decoded;
    veyra::frameserver::DrawScene(0, 320, 240, scene);
    std::vector<std::uint8_t> jpeg;
    veyra::frameserver::JpegEncoder encoder;
    ASSERT_TRUE(encoder.Encode(scene, jpeg));
    EXPECT_EQ(veyra::frameserver::JpegSize(jpeg), (PixelSize{320, 240}));
    ASSERT_TRUE(veyra::frameserver::DecodeJpeg(jpeg, decoded));
    EXPECT_LT(cv::norm(scene, decoded, cv::NORM_L1) / scene.total() / 3, 4.0);
}

TEST(Jpeg, RefusesDamagedFrames)
{
    cv::Mat scene, decoded;
    veyra::frameserver::DrawScene(0, 320, 240, scene);
    std::vector<std::uint8_t> jpeg;
    veyra::frameserver::JpegEncoder encoder;
    ASSERT_TRUE(encoder.Encode(scene, jpeg));
    // The header survives this cut while half of the data is gone. JPEG decoders can fill such a
    // gap and merely warn, which must not pass as a decoded frame.
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    EXPECT_FALSE(veyra::frameserver::DecodeJpeg(cut, decoded));
    const std::vector<std::uint8_t> foreign = {'P', 'N', 'G', 0, 1, 2, 3, 4};
    EXPECT_FALSE(veyra::frameserver::JpegSize(foreign).has_value());
    EXPECT_FALSE(veyra::frameserver::DecodeJpeg(foreign, decoded));
}

}  // namespace
