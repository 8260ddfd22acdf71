/*
 * Turns a clip file into a list of frame views without copying its bytes. Clip::Open maps the file
 * and cuts it up: MJPEG through JpegWalker, which steps from marker to marker, YUY2 at a fixed
 * stride. The views point into the mapping, which the clip holds through a shared pointer, so
 * copies of a clip keep them valid. The first problem found becomes the error text and no clip is
 * returned; a clip that is returned has at least one frame, which the modulo in Frame needs.
 */
#include "tools/frameserver/ClipReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace veyra::frameserver {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

bool IsRestart(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// Whether a marker stands alone, without a length and a segment.
bool IsStandalone(std::uint8_t code)
{
    return IsRestart(code) || code == 0x01;
}

// A cursor for a single pass: at_ is the next unread byte, start_ the first byte of the current
// frame, and frames are numbered from 1 for messages. Steps check what is left before they move
// at_, so it never passes the end and the unsigned subtraction in Left() cannot wrap. Once error_
// is set the walk ends.
class JpegWalker {
public:
    explicit JpegWalker(Bytes bytes) : bytes_(bytes) {}

    JpegFrames Run()
    {
        JpegFrames result;
        if (bytes_.empty()) {
            result.error = "the clip is empty";
            return result;
        }
        while (at_ < bytes_.size() && error_.empty()) {
            // A frame that fails is not added, but the whole frames before it stay in the result
            // beside the error.
            if (FrameEnds()) {
                result.frames.push_back(bytes_.subspan(start_, at_ - start_));
                ++frameNumber_;
            }
        }
        result.error = error_;
        return result;
    }

private:
    // Walks one frame from its start-of-image marker; true at its end.
    bool FrameEnds()
    {
        start_ = at_;
        if (Left() < 2 || bytes_[at_] != kMarker || bytes_[at_ + 1] != kStartOfImage) {
            Fail("byte " + std::to_string(at_) + " is not the start of a JPEG frame (FF D8)");
            return false;
        }
        at_ += 2;
        while (error_.empty()) {
            if (Left() == 0) {
                return Truncated();
            }
            if (bytes_[at_] != kMarker) {
                Fail(FrameName() + ": byte " + std::to_string(at_) + " should start a marker");
                return false;
            }
            while (Left() > 0 && bytes_[at_] == kMarker) {
                ++at_;  // fill bytes before a marker
            }
            if (Left() == 0) {
                return Truncated();
            }
            const std::uint8_t code = bytes_[at_++];
            if (code == kEndOfImage) {
                return true;
            }
            // A second start-of-image means the current frame never ended, and FF 00 is a stuffed
            // data byte, which has a meaning only inside compressed data.
            if (code == kStartOfImage || code == 0x00) {
                Fail(FrameName() + ": unexpected marker at byte " + std::to_string(at_ - 2));
                return false;
            }
            if (!IsStandalone(code) && !SkipSegment(code)) {
                return false;
            }
        }
        return false;
    }

    bool SkipSegment(std::uint8_t code)
    {
        if (Left() < 2) {
            return Truncated();
        }
        // The length is big-endian and counts its own two bytes, hence the minimum of 2. Bytes 00
        // 11 give 17, and adding 17 to at_ lands just past the segment.
        const std::size_t length = (std::size_t{bytes_[at_]} << 8) | bytes_[at_ + 1];
        if (length < 2) {
            Fail(FrameName() + ": segment at byte " + std::to_string(at_ - 2) +
                 " has an impossible length");
            return false;
        }
        if (Left() < length) {
            return Truncated();
        }
        at_ += length;
        // Compressed data carries no length of its own, so after a scan header its end has to be
        // searched for. After other segments at_ already stands where the next marker should be.
        return code != kStartOfScan || SkipEntropyCodedData();
    }

    // The compressed data after a scan header runs to the next marker that is
    // neither a stuffed zero nor a restart marker.
    bool SkipEntropyCodedData()
    {
        for (;;) {
            const void* found = std::memchr(bytes_.data() + at_, kMarker, Left());
            if (found == nullptr) {
                return Truncated();
            }
            const std::size_t marker = static_cast<const std::uint8_t*>(found) - bytes_.data();
            std::size_t code = marker + 1;
            // Fill bytes may come before the code, so the byte after the whole run decides: FF FF
            // D9 ends the data just as FF D9 does.
            while (code < bytes_.size() && bytes_[code] == kMarker) {
                ++code;
            }
            if (code == bytes_.size()) {
                return Truncated();
            }
            if (bytes_[code] != 0x00 && !IsRestart(bytes_[code])) {
                // The cursor stays on the FF so that FrameEnds reads the marker itself. It need
                // not be the end of the image: a progressive JPEG goes on with further segments
                // and scans.
                at_ = marker;
                return true;
            }
            at_ = code + 1;
        }
    }

    bool Truncated()
    {
        Fail("the clip ends inside " + FrameName());
        return false;
    }

    std::string FrameName() const
    {
        return "JPEG frame " + std::to_string(frameNumber_) + " (from byte " +
               std::to_string(start_) + ")";
    }

    std::size_t Left() const { return bytes_.size() - at_; }
    void Fail(std::string message) { error_ = std::move(message); }

    Bytes bytes_;
    std::size_t at_ = 0;
    std::size_t start_ = 0;
    std::size_t frameNumber_ = 1;
    std::string error_;
};

std::string SizeText(PixelSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

JpegFrames SplitJpegFrames(Bytes bytes)
{
    return JpegWalker(bytes).Run();
}

// Owns one mapped region and unmaps it when the last clip sharing it is gone. Copying is off
// because a second owner would unmap the same addresses again.
struct Clip::Mapping {
    Mapping(const void* address, std::size_t length) : address(address), length(length) {}
    ~Mapping() { munmap(const_cast<void*>(address), length); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    Bytes View() const { return {static_cast<const std::uint8_t*>(address), length}; }

    const void* address;
    std::size_t length;
};

std::optional<Clip> Clip::Open(const std::string& path, FrameFormat format, PixelSize size,
                               std::string& error)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot read the clip " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    // Opening a directory read-only succeeds, so the type has to be checked. Asking the descriptor
    // rather than the path makes sure that the file checked is the file mapped.
    const bool isFile = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (!isFile) {
        close(descriptor);
        error = "cannot read the clip " + path + ": not a regular file";
        return std::nullopt;
    }
    const std::size_t length = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of zero, so an empty file skips it and is turned down further on as a
    // clip without frames.
    void* address =
        length == 0 ? nullptr : mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
    close(descriptor);
    if (address == MAP_FAILED) {
        error = "cannot map the clip " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    Clip clip(length == 0 ? nullptr : std::make_shared<const Mapping>(address, length));
    const Bytes bytes = clip.mapping_ ? clip.mapping_->View() : Bytes{};
    std::ostringstream problem;
    if (format == FrameFormat::Mjpg) {
        JpegFrames split = SplitJpegFrames(bytes);
        clip.frames_ = std::move(split.frames);
        if (!split.error.empty()) {
            problem << split.error;
        }
        // tellp() stays 0 until something is written, so it serves as the test for no problem yet:
        // a split error skips this loop, and the first bad frame ends it.
        for (std::size_t i = 0; i < clip.frames_.size() && problem.tellp() == 0; ++i) {
            const auto frameSize = JpegSize(clip.frames_[i]);
            if (!frameSize) {
                problem << "JPEG frame " << i + 1 << " has no readable header";
            } else if (!(*frameSize == size)) {
                problem << "JPEG frame " << i + 1 << " is " << SizeText(*frameSize)
                        << ", but the camera streams " << SizeText(size);
            }
        }
    } else {
        // YUY2 takes two bytes a pixel: 1280x720 makes 1843200 bytes a frame, so a file of 5529600
        // bytes holds 3 frames and one byte more is refused.
        const std::size_t frameBytes = std::size_t(size.width) * size.height * 2;
        if (bytes.empty() || bytes.size() % frameBytes != 0) {
            problem << "the clip holds " << bytes.size() << " bytes, not a whole number of "
                    << SizeText(size) << " YUY2 frames of " << frameBytes << " bytes";
        }
        for (std::size_t at = 0; problem.tellp() == 0 && at < bytes.size(); at += frameBytes) {
            clip.frames_.push_back(bytes.subspan(at, frameBytes));
        }
    }
    if (problem.tellp() != 0) {
        error = "the clip " + path + " cannot be played: " + problem.str();
        return std::nullopt;
    }
    return clip;
}

}  // namespace veyra::frameserver
