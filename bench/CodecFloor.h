#pragma once
// The MJPG frame path's floor: what any transform that decodes the camera's
// frame to BGR and encodes it again must spend, with the frame path's own
// TurboJPEG flags, plus the same copy of the camera's bytes into its buffer.

#include <turbojpeg.h>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

class MjpgCodecFloor {
public:
    MjpgCodecFloor(int width, int height);
    ~MjpgCodecFloor();
    MjpgCodecFloor(const MjpgCodecFloor&) = delete;
    MjpgCodecFloor& operator=(const MjpgCodecFloor&) = delete;

    // One frame: copied in, decoded, `between` applied to the image, encoded
    // and copied back over the camera's bytes.
    template <class Between>
    void Frame(const std::vector<unsigned char>& jpeg, Between&& between)
    {
        Decode(jpeg);
        between(image_);
        Encode();
    }
    void Frame(const std::vector<unsigned char>& jpeg)
    {
        Frame(jpeg, [](cv::Mat&) {});
    }

private:
    void Decode(const std::vector<unsigned char>& jpeg);
    void Encode();

    tjhandle decompressor_;
    tjhandle compressor_;
    std::vector<unsigned char> camera_;
    cv::Mat image_;
    std::vector<unsigned char> encoded_;
};

// A JPEG of `image` as the frame path writes them (4:2:0, quality 70).
std::vector<unsigned char> Jpeg(const cv::Mat& image);
