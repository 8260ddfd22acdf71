#include "transform/RowFlips.h"

#include "transform/RowMirrorX86.h"

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstring>

// Every flip works in place: the image itself is the only frame-sized memory
// it touches. Writing the result into the other work image instead costs a
// second frame's worth of memory traffic, which is most of a flip's cost once
// the image has left the caches.
//
// On x86-64 a mirrored row is written over itself, block by block from both
// ends (see RowMirrorX86.h): mirroring into a scratch row and copying it back
// costs the copy on top, and the copy alone is about what a whole row swap
// costs.

namespace {

// What the vector blocks leave: exchanges pixel p of `first` with pixel
// width - 1 - p of `second` for every p from `from` on, to the end of the row
// for two rows, up to the middle for one (first == second), whose middle pixel
// of an odd width stays.
void ExchangeMirroredPixels(std::uint8_t* first, std::uint8_t* second, std::size_t width,
                            std::size_t from)
{
    for (std::size_t pixel = from; pixel < width; ++pixel) {
        const std::size_t partner = width - 1 - pixel;
        if (first == second && partner <= pixel) {
            break;
        }
        std::swap_ranges(first + 3 * pixel, first + 3 * pixel + 3, second + 3 * partner);
    }
}

// Exchanges the leading blocks that the level's kernel takes; answers how
// many leading pixels of `first` it did.
std::size_t ExchangeMirroredBlocks([[maybe_unused]] ProcessorLevel level,
                                   [[maybe_unused]] std::uint8_t* first,
                                   [[maybe_unused]] std::uint8_t* second,
                                   [[maybe_unused]] std::size_t width)
{
#if defined(__x86_64__)
    switch (level) {
        case ProcessorLevel::X86_64_V2:
            return ExchangeMirroredBlocksX86V2(first, second, width);
        case ProcessorLevel::X86_64_V3:
            return ExchangeMirroredBlocksX86V3(first, second, width);
        case ProcessorLevel::Portable:
            break;
    }
#endif
    return 0;
}

// Exchanges rows, each mirrored: afterwards `first` holds what `second` held,
// right to left, and `second` what `first` held; with first == second the row
// is mirrored. The vector levels write each row over itself; the portable one
// goes through libyuv's mirror, which has vector forms of its own on other
// processors, and one row of scratch that stays in the nearest cache.
class MirroredRowExchange {
public:
    MirroredRowExchange(ProcessorLevel level, int width)
        : level_(level), width_(width), scratch_(level == ProcessorLevel::Portable ? RowBytes() : 0)
    {
    }

    void operator()(uchar* first, uchar* second)
    {
        if (level_ == ProcessorLevel::Portable) {
            ThroughScratch(first, second);
            return;
        }
        const auto pixels = static_cast<std::size_t>(width_);
        ExchangeMirroredPixels(first, second, pixels,
                               ExchangeMirroredBlocks(level_, first, second, pixels));
    }

private:
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }

    void Mirror(const uchar* from, uchar* to) const
    {
        const int bytes = static_cast<int>(RowBytes());
        libyuv::RGB24Mirror(from, bytes, to, bytes, width_, 1);
    }

    void ThroughScratch(uchar* first, uchar* second)
    {
        Mirror(second, scratch_.data());
        if (first != second) {
            Mirror(first, second);
        }
        std::memcpy(first, scratch_.data(), RowBytes());
    }

    ProcessorLevel level_;
    int width_;
    cv::AutoBuffer<uchar> scratch_;
};

// The image has just been written from its first row to its last (by the
// decoder or a plug-in), so its last rows are the freshest in the caches: the
// mirror starts there.
void MirrorInPlace(cv::Mat& image, ProcessorLevel level)
{
    MirroredRowExchange exchange(level, image.cols);
    for (int row = image.rows - 1; row >= 0; --row) {
        exchange(image.ptr(row), image.ptr(row));
    }
}

// A half turn exchanges rows in pairs from both ends, each mirrored; the
// middle row of an odd count is mirrored onto itself.
void TurnHalfInPlace(cv::Mat& image, ProcessorLevel level)
{
    MirroredRowExchange exchange(level, image.cols);
    for (int top = 0, bottom = image.rows - 1; top <= bottom; ++top, --bottom) {
        exchange(image.ptr(top), image.ptr(bottom));
    }
}

// Rows are swapped in pairs from both ends through one row of scratch, which
// stays in the processor's nearest cache.
void TurnUpsideDownInPlace(cv::Mat& image)
{
    const std::size_t rowBytes = image.cols * image.elemSize();
    cv::AutoBuffer<uchar> scratch(rowBytes);
    for (int top = 0, bottom = image.rows - 1; top < bottom; ++top, --bottom) {
        std::memcpy(scratch.data(), image.ptr(bottom), rowBytes);
        std::memcpy(image.ptr(bottom), image.ptr(top), rowBytes);
        std::memcpy(image.ptr(top), scratch.data(), rowBytes);
    }
}

}  // namespace

void FlipByRowsOn(ProcessorLevel level, cv::Mat& image, int flipCode)
{
    const ProcessorLevel runs = ProcessorRuns(level) ? level : ProcessorLevel::Portable;
    // Only a plug-in could leave another element type; OpenCV flips it.
    if (image.type() != CV_8UC3 || image.empty()) {
        cv::flip(image, image, flipCode);
    } else if (flipCode > 0) {
        MirrorInPlace(image, runs);
    } else if (flipCode < 0) {
        TurnHalfInPlace(image, runs);
    } else {
        TurnUpsideDownInPlace(image);
    }
}

void FlipByRows(cv::Mat& image, int flipCode)
{
    static const ProcessorLevel fastest = FastestProcessorLevel();
    FlipByRowsOn(fastest, image, flipCode);
}
