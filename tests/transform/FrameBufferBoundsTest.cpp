// The frame path reads and writes only inside the buffers it is given, however
// their rows run and however many rows they have: the caller's own output
// buffer, and the camera's input, may hold fewer or more rows than the frame.

#include "tests/transform/FrameSamples.h"
#include "tests/transform/GuardedFrameBuffer.h"
#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Placement = GuardedFrameBuffer::Placement;
using Rows = GuardedFrameBuffer::Rows;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr DWORD kRowBytes = kWidth * 2;
constexpr BYTE kUnwritten = 0x3C;

enum class Format { Yuy2, Mjpg };
enum class Road { EffectsOn, EffectsOff };
// Flat buffers take their row order from the type's default stride; buffers
// with rows (IMF2DBuffer) give theirs, and the default stride says the same.
enum class Layout { FlatTopDown, FlatBottomUp, RowsTopDown, RowsBottomUp };

// Which buffer has a row count of its own; the other has the frame's.
enum class Variant { InputSmaller, InputLarger, BothEqual, OutputSmaller, OutputLarger };
constexpr std::array<Variant, 5> kVariants = {Variant::InputSmaller, Variant::InputLarger,
                                              Variant::BothEqual, Variant::OutputSmaller,
                                              Variant::OutputLarger};

struct LayoutCase {
    Format format;
    Road road;
    Layout layout;
    // The result for each variant in the order of kVariants: 'O' S_OK, 'S' MF_E_BUFFERTOOSMALL.
    const char* results;
};

// A YUY2 frame needs all its rows; MJPG needs only room for the compressed
// frame after scan line 0, which a bottom-up buffer puts at its last row; the
// effects-off copy needs room for the input's current length. A flat buffer
// with bottom-up rows must hold all of the frame's rows to be locked at all.
constexpr LayoutCase kLayoutCases[] = {
    {Format::Yuy2, Road::EffectsOn, Layout::FlatTopDown, "SOOSO"},
    {Format::Yuy2, Road::EffectsOn, Layout::FlatBottomUp, "SOOSO"},
    {Format::Yuy2, Road::EffectsOn, Layout::RowsTopDown, "SOOSO"},
    {Format::Yuy2, Road::EffectsOn, Layout::RowsBottomUp, "SOOSO"},
    {Format::Mjpg, Road::EffectsOn, Layout::FlatTopDown, "OOOOO"},
    {Format::Mjpg, Road::EffectsOn, Layout::FlatBottomUp, "SSSSO"},
    {Format::Mjpg, Road::EffectsOn, Layout::RowsTopDown, "OOOOO"},
    {Format::Mjpg, Road::EffectsOn, Layout::RowsBottomUp, "SSSSS"},
    {Format::Yuy2, Road::EffectsOff, Layout::FlatTopDown, "OOOSO"},
    {Format::Yuy2, Road::EffectsOff, Layout::FlatBottomUp, "SOOSO"},
    {Format::Yuy2, Road::EffectsOff, Layout::RowsTopDown, "OOOSO"},
    {Format::Yuy2, Road::EffectsOff, Layout::RowsBottomUp, "OSOSO"},
    {Format::Mjpg, Road::EffectsOff, Layout::FlatTopDown, "OOOOO"},
    {Format::Mjpg, Road::EffectsOff, Layout::FlatBottomUp, "SOOSO"},
    {Format::Mjpg, Road::EffectsOff, Layout::RowsTopDown, "OOOOO"},
    {Format::Mjpg, Road::EffectsOff, Layout::RowsBottomUp, "OOOOO"},
};

struct BoundsCase {
    LayoutCase layoutCase;
    Variant variant;
    std::size_t variantIndex;
};

std::vector<BoundsCase> AllCases()
{
    std::vector<BoundsCase> cases;
    for (const LayoutCase& layoutCase : kLayoutCases) {
        for (std::size_t i = 0; i < kVariants.size(); ++i) {
            cases.push_back({layoutCase, kVariants[i], i});
        }
    }
    return cases;
}

bool BottomUp(Layout layout)
{
    return layout == Layout::FlatBottomUp || layout == Layout::RowsBottomUp;
}

Rows RowsOf(Layout layout)
{
    switch (layout) {
        case Layout::RowsTopDown:
            return Rows::TopDown;
        case Layout::RowsBottomUp:
            return Rows::BottomUp;
        default:
            return Rows::None;
    }
}

// Where the frame's top row lies in a buffer of `rows` rows, and the step to the
// next: a flat buffer is placed by the frame's height, one with rows by its own.
struct Geometry {
    long long scanLine0;
    long long stride;
};

Geometry GeometryOf(Layout layout, DWORD rows)
{
    const long long rowBytes = kRowBytes;
    if (!BottomUp(layout)) {
        return {0, rowBytes};
    }
    const DWORD lastRow = layout == Layout::FlatBottomUp ? kHeight - 1 : rows - 1;
    return {rowBytes * lastRow, -rowBytes};
}

// Writes the packed frame's rows where the buffer's geometry puts them (rows
// that would lie outside are left out) and sets the current length to the end
// of the furthest row written.
void FillRows(GuardedFrameBuffer& buffer, Layout layout, DWORD rows,
              const std::vector<std::uint8_t>& packed)
{
    const Geometry geometry = GeometryOf(layout, rows);
    DWORD end = 0;
    for (long long row = 0; row < kHeight; ++row) {
        const long long offset = geometry.scanLine0 + geometry.stride * row;
        if (offset < 0 || offset + kRowBytes > buffer.Length()) {
            continue;
        }
        std::memcpy(buffer.Memory() + offset, &packed[row * kRowBytes], kRowBytes);
        end = std::max(end, static_cast<DWORD>(offset + kRowBytes));
    }
    buffer.SetCurrentLength(end);
}

// The frame's rows read back through the buffer's geometry.
std::vector<std::uint8_t> ReadRows(const GuardedFrameBuffer& buffer, Layout layout, DWORD rows)
{
    const Geometry geometry = GeometryOf(layout, rows);
    std::vector<std::uint8_t> packed(kRowBytes * kHeight);
    for (long long row = 0; row < kHeight; ++row) {
        const long long offset = geometry.scanLine0 + geometry.stride * row;
        std::memcpy(&packed[row * kRowBytes], buffer.Memory() + offset, kRowBytes);
    }
    return packed;
}

class FrameBufferBounds : public Mft0Test, public ::testing::WithParamInterface<BoundsCase> {
protected:
    void SetUp() override
    {
        Mft0Test::SetUp();
        Mft0TestPeer::SetPlugins(*mft_, {});
        CurrentSettings.store(DmftSettings{});
        EnableEffects = 1;
    }

    HRESULT RunFrame(Road road, GuardedFrameBuffer* input, GuardedFrameBuffer* output)
    {
        if (road == Road::EffectsOff) {
            EnableEffects = 0;
            return Mft0TestPeer::OnProcessOutput(*mft_, input, output);
        }
        HRESULT hr = transform_->ProcessInput(0, SampleWith(input).Get(), 0);
        if (FAILED(hr)) {
            return hr;
        }
        const ComPtr<IMFSample> supplied = SampleWith(output);
        MFT_OUTPUT_DATA_BUFFER data{};
        data.pSample = supplied.Get();
        DWORD status = 0;
        hr = transform_->ProcessOutput(0, 1, &data, &status);
        if (data.pSample != supplied.Get() && data.pSample != nullptr) {
            data.pSample->Release();
        }
        return hr;
    }
};

TEST_P(FrameBufferBounds, StaysInsideBothBuffers)
{
    const LayoutCase& c = GetParam().layoutCase;
    const Variant variant = GetParam().variant;
    const HRESULT expected = c.results[GetParam().variantIndex] == 'O' ? S_OK : MF_E_BUFFERTOOSMALL;
    const GUID subtype = c.format == Format::Mjpg ? MFVideoFormat_MJPG : MFVideoFormat_YUY2;
    const ComPtr<IMFMediaType> type = MakeVideoType(subtype, kWidth, kHeight);
    const LONG defaultStride = BottomUp(c.layout) ? -static_cast<LONG>(kRowBytes) : kRowBytes;
    type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(defaultStride));
    Mft0TestPeer::SetCurrentTypes(*mft_, type.Get(), type.Get());

    const DWORD odd = variant == Variant::InputSmaller || variant == Variant::OutputSmaller
                          ? kHeight / 2
                          : kHeight * 2;
    const DWORD inputRows =
        variant == Variant::InputSmaller || variant == Variant::InputLarger ? odd : kHeight;
    const DWORD outputRows =
        variant == Variant::OutputSmaller || variant == Variant::OutputLarger ? odd : kHeight;
    // The decoder reads a JPEG through a plain lock, which a buffer locked as rows refuses.
    const Layout inputLayout =
        c.format == Format::Mjpg && c.road == Road::EffectsOn
            ? (BottomUp(c.layout) ? Layout::FlatBottomUp : Layout::FlatTopDown)
            : c.layout;

    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const std::vector<std::uint8_t> packed = PackYuy2(image);
    const std::vector<std::uint8_t> jpeg = CompressJpeg(image);
    ASSERT_LT(jpeg.size(), kRowBytes * kHeight / 2);

    for (const Placement placement : {Placement::AgainstEnd, Placement::AgainstStart}) {
        SCOPED_TRACE(placement == Placement::AgainstEnd ? "against the end" : "against the start");
        const ComPtr<GuardedFrameBuffer> input =
            GuardedFrameBuffer::Create(kRowBytes, inputRows, RowsOf(inputLayout), placement);
        const ComPtr<GuardedFrameBuffer> output =
            GuardedFrameBuffer::Create(kRowBytes, outputRows, RowsOf(c.layout), placement);
        if (c.format == Format::Mjpg) {
            std::memcpy(input->Memory(), jpeg.data(), jpeg.size());
            input->SetCurrentLength(static_cast<DWORD>(jpeg.size()));
        } else {
            FillRows(*input.Get(), inputLayout, inputRows, packed);
        }
        std::memset(output->Memory(), kUnwritten, output->Length());
        const std::vector<std::uint8_t> inputBytes(input->Memory(),
                                                   input->Memory() + input->Length());

        testing::internal::CaptureStdout();
        const HRESULT hr = RunFrame(c.road, input.Get(), output.Get());
        testing::internal::GetCapturedStdout();

        EXPECT_TRUE(input->GuardsIntact());
        EXPECT_TRUE(output->GuardsIntact());
        ASSERT_EQ(hr, expected);
        DWORD written = 0;
        output->GetCurrentLength(&written);
        if (FAILED(hr)) {
            EXPECT_EQ(written, 0u);
            EXPECT_TRUE(std::all_of(output->Memory(), output->Memory() + output->Length(),
                                    [](BYTE value) { return value == kUnwritten; }));
            continue;
        }
        if (c.road == Road::EffectsOff) {
            DWORD copied = 0;
            input->GetCurrentLength(&copied);
            EXPECT_EQ(written, copied);
            EXPECT_TRUE(
                std::equal(output->Memory(), output->Memory() + written, inputBytes.begin()));
        } else if (c.format == Format::Mjpg) {
            const BYTE* start = output->Memory() + GeometryOf(c.layout, outputRows).scanLine0;
            const cv::Mat back = DecompressJpeg(std::vector<std::uint8_t>(start, start + written));
            EXPECT_EQ(back.cols, kWidth);
            EXPECT_EQ(back.rows, kHeight);
        } else {
            const cv::Mat back =
                UnpackYuy2(ReadRows(*output.Get(), c.layout, outputRows), kWidth, kHeight);
            EXPECT_LT(MeanDifference(back, UnpackYuy2(packed, kWidth, kHeight)), 2.0);
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<BoundsCase>& info)
{
    const LayoutCase& c = info.param.layoutCase;
    static const char* const kLayouts[] = {"FlatTopDown", "FlatBottomUp", "RowsTopDown",
                                           "RowsBottomUp"};
    static const char* const kVariantNames[] = {"InputSmaller", "InputLarger", "BothEqual",
                                                "OutputSmaller", "OutputLarger"};
    return std::string(c.format == Format::Mjpg ? "Mjpg" : "Yuy2") +
           (c.road == Road::EffectsOn ? "EffectsOn" : "EffectsOff") +
           kLayouts[static_cast<int>(c.layout)] + kVariantNames[info.param.variantIndex];
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameBufferBounds, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
