/*
 * Decodes a JPEG into a BGR image and encodes that image again, in working buffers allocated once
 * by the constructor. Decode has to run before Encode, which reads the image it left and then
 * overwrites the camera bytes that Decode filled.
 */
#include "bench/CodecFloor.h"

#include <benchmark/benchmark.h>

#include <cstring>

MjpgCodecFloor::MjpgCodecFloor(int width, int height)
    : decompressor_(tjInitDecompress()),
      compressor_(tjInitCompress()),
      camera_(static_cast<std::size_t>(width) * height * 3),
      image_(height, width, CV_8UC3),
      encoded_(tjBufSize(width, height, TJSAMP_420))
{
}

MjpgCodecFloor::~MjpgCodecFloor()
{
    tjDestroy(decompressor_);
    tjDestroy(compressor_);
}

void MjpgCodecFloor::Decode(const std::vector<unsigned char>& jpeg)
{
    std::memcpy(camera_.data(), jpeg.data(), jpeg.size());
    tjDecompress2(decompressor_, camera_.data(), jpeg.size(), image_.data, image_.cols,
                  image_.cols * 3, image_.rows, TJPF_BGR, TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT);
}

void MjpgCodecFloor::Encode()
{
    unsigned char* destination = encoded_.data();
    // Goes in as the capacity of encoded_ and comes back as the JPEG's length. The constructor
    // sized the buffer with tjBufSize, the worst case, so TJFLAG_NOREALLOC can hold TurboJPEG to
    // it.
    unsigned long size = encoded_.size();
    tjCompress2(compressor_, image_.data, image_.cols, 0, image_.rows, TJPF_BGR, &destination,
                &size, TJSAMP_420, 70, TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
    std::memcpy(camera_.data(), destination, size);
    benchmark::DoNotOptimize(camera_.data());
}

std::vector<unsigned char> Jpeg(const cv::Mat& image)
{
    tjhandle compressor = tjInitCompress();
    // A null destination makes TurboJPEG allocate the output, hence the tjFree once the bytes are
    // copied.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, image.data, image.cols, 0, image.rows, TJPF_BGR, &data, &size,
                TJSAMP_420, 70, TJFLAG_FASTDCT);
    std::vector<unsigned char> bytes(data, data + size);
    tjFree(data);
    tjDestroy(compressor);
    return bytes;
}
