#pragma once
// Camera frames for the frame path: BGR test images packed as YUY2 or
// compressed as MJPG into media buffers, and read back from them.

#include "platform/mf/MfApi.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// A BGR image with a distinct colour in each quadrant and a white marker square
// at the top left, so that flips and mirrors show.
cv::Mat QuadrantImage(int width, int height);

std::vector<std::uint8_t> PackYuy2(const cv::Mat& bgr);
std::vector<std::uint8_t> CompressJpeg(const cv::Mat& bgr, int quality = 90);

// A memory buffer of `maxLength` bytes holding `bytes` as its current data.
ComPtr<IMFMediaBuffer> BufferWith(const std::vector<std::uint8_t>& bytes, DWORD maxLength);
ComPtr<IMFSample> SampleWith(IMFMediaBuffer* buffer);

std::vector<std::uint8_t> CurrentBytes(IMFMediaBuffer* buffer);
cv::Mat UnpackYuy2(const std::vector<std::uint8_t>& yuy2, int width, int height);
// An empty image when the bytes are not a JPEG.
cv::Mat DecompressJpeg(const std::vector<std::uint8_t>& jpeg);

// Mean absolute difference per channel value.
double MeanDifference(const cv::Mat& a, const cv::Mat& b);
