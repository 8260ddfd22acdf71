// The frame path as ProcessOutput drives it: decode, plug-ins, rotation, size,
// overlay, mirror and the write-back, on small frames.

#include "diagnostics/MemorySink.h"
#include "tests/transform/FrameSamples.h"
#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"
#include "transform/Yuy2Packing.h"
#include "veyra/Transform.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// Drives single frames through the transform and checks the bytes, sizes, result codes and plug-in
// calls that come out. A test first sets the media type, the plug-ins and the settings, then lets
// Run pass one buffer through ProcessInput and ProcessOutput; two tests call OnProcessOutput
// directly to reach states that this road does not give them. Without an output sample of the
// caller's, the result lands in the input buffer, so most checks read that buffer back.
// EnableEffects, CurrentSettings and SettingsChanged are shared with the transform and outlive a
// test, which is why SetUp puts the first two back.
constexpr int kWidth = 64;
constexpr int kHeight = 36;

// A plug-in whose work a test decides; it records the images it was given.
class TestPlugin final : public Transform {
public:
    using Body = std::function<void(cv::Mat& source, cv::Mat& destination, bool* swap)>;

    // The tests hand the address of a local plug-in to SetPlugins, so it has to outlive the frames
    // that are run with it.
    TestPlugin(const char* pluginName, Body work) : body(std::move(work))
    {
        setName(pluginName);
        setPriority(1);
    }

    int processFrame(cv::Mat& source, cv::Mat& destination, DmftSettings*, FrameRecord*,
                     bool* swap) override
    {
        // Recorded before the body runs, so a call counts even when the body throws.
        calls.push_back({source.data, destination.data});
        body(source, destination, swap);
        return 0;
    }
    int initLogging(veyra::Severity, const std::shared_ptr<spdlog::sinks::sink>&) override
    {
        return 0;
    }

    // Addresses only, to tell which work image was passed; they are compared and never read
    // through.
    struct Call {
        const uchar* source;
        const uchar* destination;
    };
    std::vector<Call> calls;
    Body body;
};

// Stands for a plug-in that leaves its result in the source image. Inverting the flag tells the
// chain to keep the source as the current image; leaving the flag alone makes the destination
// current.
void InPlace(cv::Mat&, cv::Mat&, bool* swap)
{
    *swap = !*swap;
}

class FramePipelineTest : public Mft0Test {
protected:
    // The base class goes first, because mft_ has to exist before its plug-in list can be emptied.
    void SetUp() override
    {
        Mft0Test::SetUp();
        Mft0TestPeer::SetPlugins(*mft_, {});
        EnableEffects = 1;
        SetDebug(0);
    }

    // Stores a whole new settings object, so a field not named here falls back to its default,
    // whatever an earlier call or test stored.
    static void SetDebug(std::uint32_t debug, std::uint32_t rotate = 0)
    {
        DmftSettings settings;
        settings.ulDebug_Status = debug;
        settings.ulRotate_Status = rotate;
        CurrentSettings.store(settings);
    }

    void UseType(const GUID& subtype, int width = kWidth, int height = kHeight)
    {
        // Kept in a member so that a test can still add attributes, such as a default stride, to
        // the type after it was set. The same type serves as input and output.
        type_ = MakeVideoType(subtype, width, height);
        Mft0TestPeer::SetCurrentTypes(*mft_, type_.Get(), type_.Get());
    }

    // One frame through ProcessInput and ProcessOutput; `supplied` is the
    // caller's own output sample, if any.
    HRESULT Run(IMFMediaBuffer* input, ComPtr<IMFSample>* output = nullptr,
                IMFSample* supplied = nullptr)
    {
        const ComPtr<IMFSample> sample = SampleWith(input);
        // Arbitrary values that the first test expects to find again on the delivered sample.
        sample->SetSampleTime(4000);
        sample->SetSampleDuration(333);
        HRESULT hr = transform_->ProcessInput(0, sample.Get(), 0);
        if (FAILED(hr)) {
            return hr;
        }
        // With a null pSample the transform has to supply the output sample itself. A sample that
        // differs from `supplied` comes back with a reference that this method must pass on or
        // release; the caller's own sample is left alone.
        MFT_OUTPUT_DATA_BUFFER data{};
        data.pSample = supplied;
        DWORD status = 0;
        hr = transform_->ProcessOutput(0, 1, &data, &status);
        // Attach takes over the returned reference without adding one. If a call with a supplied
        // sample hands back null, the output becomes empty here as well.
        if (output != nullptr && data.pSample != supplied) {
            *output = ComPtr<IMFSample>::Attach(data.pSample);
        } else if (data.pSample != supplied && data.pSample != nullptr) {
            data.pSample->Release();
        }
        return hr;
    }

    // A YUY2 frame through the pipeline, read back as BGR.
    cv::Mat RunYuy2(const cv::Mat& image)
    {
        UseType(MFVideoFormat_YUY2, image.cols, image.rows);
        const std::vector<std::uint8_t> packed = PackYuy2(image);
        const ComPtr<IMFMediaBuffer> buffer = BufferWith(packed, packed.size());
        // EXPECT and not ASSERT, because the fatal form needs a function that returns void. After
        // a failure the buffer is therefore still read back and compared by the caller.
        EXPECT_EQ(Run(buffer.Get()), S_OK);
        return UnpackYuy2(CurrentBytes(buffer.Get()), image.cols, image.rows);
    }

    ComPtr<IMFMediaType> type_;
};

TEST_F(FramePipelineTest, Yuy2FrameIsProcessedInTheCamerasBuffer)
{
    UseType(MFVideoFormat_YUY2);
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const std::vector<std::uint8_t> packed = PackYuy2(image);
    const ComPtr<IMFMediaBuffer> buffer = BufferWith(packed, packed.size());
    ComPtr<IMFSample> output;
    ASSERT_EQ(Run(buffer.Get(), &output), S_OK);

    ComPtr<IMFMediaBuffer> delivered;
    ASSERT_EQ(output->GetBufferByIndex(0, delivered.ReleaseAndGetAddressOf()), S_OK);
    // The same buffer object must come out, not a copy with equal bytes.
    EXPECT_EQ(delivered.Get(), buffer.Get());
    LONGLONG time = 0;
    LONGLONG duration = 0;
    EXPECT_EQ(output->GetSampleTime(&time), S_OK);
    EXPECT_EQ(output->GetSampleDuration(&duration), S_OK);
    EXPECT_EQ(time, 4000);
    EXPECT_EQ(duration, 333);
    const cv::Mat back = UnpackYuy2(CurrentBytes(buffer.Get()), kWidth, kHeight);
    // The reference is the packed frame unpacked again, so the colour detail lost in the first
    // packing does not count; the tolerance covers only the second conversion.
    EXPECT_LT(MeanDifference(back, UnpackYuy2(packed, kWidth, kHeight)), 2.0);
}

TEST_F(FramePipelineTest, MjpgFrameIsReencodedAtTheFrameSize)
{
    UseType(MFVideoFormat_MJPG);
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    // The capacity of 64 * 36 * 3 = 6912 bytes leaves room for a re-encoded frame that is longer
    // than the one put in.
    const ComPtr<IMFMediaBuffer> buffer = BufferWith(CompressJpeg(image), kWidth * kHeight * 3);
    ASSERT_EQ(Run(buffer.Get()), S_OK);
    const cv::Mat back = DecompressJpeg(CurrentBytes(buffer.Get()));
    ASSERT_EQ(back.cols, kWidth);
    ASSERT_EQ(back.rows, kHeight);
    // Looser than the YUY2 limits, since the image has been through two lossy JPEG compressions by
    // now.
    EXPECT_LT(MeanDifference(back, image), 12.0);
}

// A damaged frame never crashes: the frame goes on with what the decoder left.
TEST_F(FramePipelineTest, TruncatedAndForeignMjpgFramesStillLeave)
{
    UseType(MFVideoFormat_MJPG);
    std::vector<std::uint8_t> jpeg = CompressJpeg(QuadrantImage(kWidth, kHeight));
    // In turn: a real header with half the data, bytes without any JPEG marker, and a lone 0xFF,
    // which is only the first half of a marker.
    const std::vector<std::vector<std::uint8_t>> frames = {
        std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
        std::vector<std::uint8_t>(40, 0xAB),
        std::vector<std::uint8_t>(1, 0xFF),
    };
    for (const auto& frame : frames) {
        const ComPtr<IMFMediaBuffer> buffer = BufferWith(frame, kWidth * kHeight * 3);
        EXPECT_EQ(Run(buffer.Get()), S_OK) << frame.size();
        // What the picture shows is left open; the output only has to be a readable JPEG of the
        // frame's width.
        EXPECT_EQ(DecompressJpeg(CurrentBytes(buffer.Get())).cols, kWidth);
    }
}

TEST_F(FramePipelineTest, OtherSubtypeLeavesTheFrameUntouched)
{
    UseType(MFVideoFormat_NV12);
    // NV12 has 12 bits a pixel, hence 64 * 36 * 3 / 2 = 3456 bytes.
    const std::vector<std::uint8_t> bytes(kWidth * kHeight * 3 / 2, 0x5A);
    const ComPtr<IMFMediaBuffer> buffer = BufferWith(bytes, bytes.size());
    bool called = false;
    TestPlugin plugin("AutoScene.dll", [&](cv::Mat&, cv::Mat&, bool*) { called = true; });
    Mft0TestPeer::SetPlugins(*mft_, {&plugin});
    // Taken before the run, as the stamp must not move when nothing is decoded.
    const std::int64_t decodedBefore = Mft0TestPeer::DecodedStamp(*mft_);

    ASSERT_EQ(Run(buffer.Get()), S_OK);
    EXPECT_EQ(CurrentBytes(buffer.Get()), bytes);
    EXPECT_EQ(Mft0TestPeer::DecodedStamp(*mft_), decodedBefore);
    EXPECT_FALSE(called);
}

TEST_F(FramePipelineTest, WithoutHeldSampleFailsButAppliesThePendingSwitches)
{
    UseType(MFVideoFormat_YUY2);
    TestPlugin plugin("AutoScene.dll", InPlace);
    Mft0TestPeer::SetPlugins(*mft_, {&plugin});
    DmftSettings settings;
    settings.ulAutoScene_Switch_Status = 0;
    CurrentSettings.store(settings);
    SettingsChanged = 1;

    const ComPtr<IMFMediaBuffer> buffer = BufferWith({}, 16);
    // Called directly, so no ProcessInput has left a sample to work on. The frame fails, yet the
    // switch stored above must reach the plug-in and the change flag must be cleared.
    EXPECT_EQ(Mft0TestPeer::OnProcessOutput(*mft_, buffer.Get(), buffer.Get()), E_INVALIDARG);
    EXPECT_FALSE(plugin.isEnabled());
    EXPECT_EQ(SettingsChanged, 0);
}

// The selector flag hands the destination on unless the plug-in inverts it.
TEST_F(FramePipelineTest, PluginChainPingPongsBetweenTheWorkImages)
{
    // Writes into the destination and leaves the flag alone, so the second work image becomes the
    // source of the next plug-in that runs.
    TestPlugin writer("FaceDetectDLL.dll", [](cv::Mat& source, cv::Mat& destination, bool*) {
        cv::flip(source, destination, 0);
    });
    TestPlugin disabled("AutoFramingDLL.dll", InPlace);
    disabled.setEnabled(false);
    // Gets the second image as source and the first as destination. It inverts the flag, so the
    // second image stays current and is the one written back.
    TestPlugin inPlace("AutoScene.dll", InPlace);
    Mft0TestPeer::SetPlugins(*mft_, {&writer, &disabled, &inPlace});

    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const cv::Mat back = RunYuy2(image);

    const uchar* first = Mft0TestPeer::FirstImage(*mft_).data;
    const uchar* second = Mft0TestPeer::SecondImage(*mft_).data;
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].source, first);
    EXPECT_EQ(writer.calls[0].destination, second);
    EXPECT_TRUE(disabled.calls.empty());
    ASSERT_EQ(inPlace.calls.size(), 1u);
    EXPECT_EQ(inPlace.calls[0].source, second);
    EXPECT_EQ(inPlace.calls[0].destination, first);

    // The writer's upside-down image is what left.
    cv::Mat flipped;
    cv::flip(image, flipped, 0);
    EXPECT_LT(MeanDifference(back, flipped), 3.0);

    // The items are collected although no debug bit is set. A plug-in that ran leaves two of them,
    // numbered 1 and 3; a disabled one leaves only number 1.
    std::vector<std::pair<std::string, std::int32_t>> lines;
    for (const OverlayItem& item : Mft0TestPeer::Frame(*mft_).overlayItems) {
        lines.emplace_back(std::get<0>(item), std::get<2>(item));
    }
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"FaceDetectDLL.dll", 1}, {"FaceDetectDLL.dll", 3}, {"AutoFramingDLL.dll", 1},
        {"AutoScene.dll", 1},     {"AutoScene.dll", 3},
    };
    EXPECT_EQ(lines, expected);
    // Made a string so that the text is compared and not the pointer. Index 2 is the single item
    // of the disabled plug-in.
    EXPECT_EQ(
        std::string(std::get<const char*>(std::get<1>(Mft0TestPeer::Frame(*mft_).overlayItems[2]))),
        "OFF");
}

TEST_F(FramePipelineTest, RotationFlipsAsTheSettingSays)
{
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const struct {
        std::uint32_t rotate;
        // For cv::flip, 0 turns the image upside down, a positive code swaps left and right, and a
        // negative one does both. A 2 passed on would therefore mirror the image, which is why the
        // loop tests for it.
        int flipCode;  // 2 means unchanged
    } cases[] = {{1, -1}, {2, 0}, {3, 1}, {4, 2}, {0, 2}};
    for (const auto& c : cases) {
        SetDebug(0, c.rotate);
        cv::Mat expected = image.clone();
        if (c.flipCode != 2) {
            cv::flip(image, expected, c.flipCode);
        }
        EXPECT_LT(MeanDifference(RunYuy2(image), expected), 3.0) << c.rotate;
    }
}

// Rotation and mirror write exactly the bytes that OpenCV's flips of the
// decoded frame would pack to, one after the other as well.
TEST_F(FramePipelineTest, RotationAndMirrorGiveTheBytesOfCvFlip)
{
    cv::Mat noise(kHeight, kWidth, CV_8UC3);
    // The upper bound is exclusive, so the values run from 0 to 255. In noise a single misplaced
    // pixel shows up in the bytes, which a plain picture could hide.
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    std::vector<std::uint8_t> camera = PackYuy2(noise);
    // Wraps the camera bytes without copying them, so the vector must not be resized while this is
    // in use.
    const cv::Mat packed(kHeight, kWidth, CV_8UC2, camera.data());
    cv::Mat decoded;
    // The expected images start from the decoded frame and not from the noise, since packing has
    // already merged the colour of neighbouring pixels and an exact comparison would fail.
    cv::cvtColor(packed, decoded, cv::COLOR_YUV2BGR_YUY2);
    UseType(MFVideoFormat_YUY2);
    const struct {
        std::uint32_t rotate;
        int flipCode;
    } rotations[] = {{1, -1}, {2, 0}, {3, 1}};
    for (const auto& rotation : rotations) {
        for (const bool mirror : {false, true}) {
            SetDebug(mirror ? kDebugMirror : 0, rotation.rotate);
            cv::Mat expected;
            cv::flip(decoded, expected, rotation.flipCode);
            // The mirror comes after the rotation. With rotation 3 the two cancel out and the
            // decoded frame is expected again; with rotation 1 the result equals rotation 2 alone.
            if (mirror) {
                cv::flip(expected, expected, 1);
            }
            std::vector<std::uint8_t> expectedBytes(camera.size());
            PackBgrToYuy2(expected.data, expectedBytes.data(), kWidth, kHeight);

            // A new buffer for each pass, because the frame before was written back into its own.
            const ComPtr<IMFMediaBuffer> buffer = BufferWith(camera, camera.size());
            ASSERT_EQ(Run(buffer.Get()), S_OK);
            EXPECT_EQ(CurrentBytes(buffer.Get()), expectedBytes)
                << "rotation " << rotation.rotate << (mirror ? " mirrored" : "");
        }
    }
}

TEST_F(FramePipelineTest, MirrorBitAndOverlayBitBothMirror)
{
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    cv::Mat mirrored;
    cv::flip(image, mirrored, 1);
    SetDebug(kDebugMirror);
    EXPECT_LT(MeanDifference(RunYuy2(image), mirrored), 3.0);

    // With the overlay the text is drawn too, so only the marker's side is compared.
    SetDebug(kDebugShowOverlay);
    const cv::Mat withOverlay = RunYuy2(image);
    // The marker lies 2 pixels from the left edge before mirroring, so afterwards it starts at 64
    // - 2 - 8 = 54 and covers 8 by 4 pixels. Finding it there shows that the overlay bit mirrors
    // without the mirror bit.
    const cv::Rect markerMirrored(kWidth - 2 - kWidth / 8, 2, kWidth / 8, kHeight / 8);
    EXPECT_GT(cv::mean(withOverlay(markerMirrored))[0], 200.0);
    const std::vector<OverlayItem>& items = Mft0TestPeer::Frame(*mft_).overlayItems;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(std::get<0>(items.back()), "Frame ID");
}

// The first mismatch of the process is logged once; a smaller image is
// enlarged, a larger one keeps its size.
TEST_F(FramePipelineTest, AspectRecordAndEnlargeRules)
{
    // Captured by reference, so each case below sets the size that the plug-in produces next.
    cv::Size produced;
    TestPlugin resizer("ImageScalingDLL.dll", [&](cv::Mat& source, cv::Mat& destination, bool*) {
        cv::resize(source, destination, produced);
    });
    Mft0TestPeer::SetPlugins(*mft_, {&resizer});
    UseType(MFVideoFormat_MJPG, 1280, 720);
    const std::vector<std::uint8_t> jpeg = CompressJpeg(QuadrantImage(1280, 720));
    const struct {
        cv::Size produced;
        cv::Size delivered;
    } cases[] = {{{1280, 960}, {1280, 960}},
                 {{640, 360}, {1280, 720}},
                 {{1920, 540}, {1280, 720}},
                 {{1920, 1080}, {1920, 1080}}};
    for (const auto& c : cases) {
        produced = c.produced;
        // Sized for the largest case, so that no frame fails for lack of room.
        const ComPtr<IMFMediaBuffer> buffer = BufferWith(jpeg, 1920 * 1080 * 3);
        ASSERT_EQ(Run(buffer.Get()), S_OK);
        const cv::Mat back = DecompressJpeg(CurrentBytes(buffer.Get()));
        EXPECT_EQ(back.size(), c.delivered) << c.produced;
    }
    std::size_t records = 0;
    for (const veyra::LoggedRecord& record : log_->records()) {
        records += record.message.rfind("Ratio error", 0) == 0 ? 1 : 0;
    }
    // Two cases mismatch but one record is expected. As the limit holds for the process, a test
    // that ran earlier in it with a mismatching image would use up the record and leave none here.
    EXPECT_EQ(records, 1u);
    EXPECT_TRUE(
        log_->contains("Ratio error, output Mat(w, h)==(1280,960), ratio:1.33333; "
                       "input Mat(w,h)=(1280,720), ratio:1.77778"));
}

struct TooSmallCase {
    const char* name;
    GUID subtype;
};

class OutputTooSmall : public FramePipelineTest,
                       public ::testing::WithParamInterface<TooSmallCase> {};

// The caller's own output buffer keeps its bytes and length when the frame does not fit.
TEST_P(OutputTooSmall, FailsAndKeepsTheOutputBytes)
{
    const GUID subtype = GetParam().subtype;
    UseType(subtype);
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const std::vector<std::uint8_t> frame =
        subtype == MFVideoFormat_MJPG ? CompressJpeg(image) : PackYuy2(image);
    // The input has room to spare, so only the caller's output buffer can be too small.
    const ComPtr<IMFMediaBuffer> input = BufferWith(frame, kWidth * kHeight * 3);
    const std::vector<std::uint8_t> kept(100, 0x77);
    const ComPtr<IMFMediaBuffer> small = BufferWith(kept, 100);
    const ComPtr<IMFSample> supplied = SampleWith(small.Get());

    ComPtr<IMFSample> output;
    EXPECT_EQ(Run(input.Get(), &output, supplied.Get()), MF_E_BUFFERTOOSMALL);
    // Empty because Run hands out only a sample other than the supplied one, and a failed frame
    // must not bring one.
    EXPECT_FALSE(output);
    EXPECT_EQ(CurrentBytes(small.Get()), kept);
    // The held input sample has to go even on failure, or it would linger into the next frame.
    EXPECT_FALSE(Mft0TestPeer::HoldsSample(*mft_));
}

INSTANTIATE_TEST_SUITE_P(Formats, OutputTooSmall,
                         ::testing::Values(TooSmallCase{"Mjpg", MFVideoFormat_MJPG},
                                           TooSmallCase{"Yuy2", MFVideoFormat_YUY2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Its own inverse, so it both builds a bottom-up frame and turns a result upright. With 4608 bytes
// and rows of 128 there are 36 rows, and row 0 moves to offset 35 * 128 = 4480.
std::vector<std::uint8_t> RowsReversed(const std::vector<std::uint8_t>& rows, int rowBytes)
{
    std::vector<std::uint8_t> reversed(rows.size());
    const int count = static_cast<int>(rows.size()) / rowBytes;
    for (int row = 0; row < count; ++row) {
        std::memcpy(&reversed[(count - 1 - row) * rowBytes], &rows[row * rowBytes], rowBytes);
    }
    return reversed;
}

// Rows that run bottom-up, by a negative default stride or in a 2-D buffer,
// are read upright and written back bottom-up, inside the buffer.
TEST_F(FramePipelineTest, BottomUpRowsAreReadUprightAndWrittenBack)
{
    const cv::Mat image = QuadrantImage(kWidth, kHeight);
    const std::vector<std::uint8_t> packed = PackYuy2(image);
    const cv::Mat upright = UnpackYuy2(packed, kWidth, kHeight);

    UseType(MFVideoFormat_YUY2);
    // The attribute is unsigned, so the stride of -128 is stored as its two's complement,
    // 4294967168.
    type_->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-kWidth * 2));
    const ComPtr<IMFMediaBuffer> buffer =
        BufferWith(RowsReversed(packed, kWidth * 2), packed.size());
    ASSERT_EQ(Run(buffer.Get()), S_OK);
    const std::vector<std::uint8_t> written = RowsReversed(CurrentBytes(buffer.Get()), kWidth * 2);
    EXPECT_LT(MeanDifference(UnpackYuy2(written, kWidth, kHeight), upright), 2.0);

    ComPtr<IMFMediaBuffer> twoD;
    ASSERT_EQ(MFCreate2DMediaBuffer(kWidth, kHeight, MakeFourCC('Y', 'U', 'Y', '2'), TRUE,
                                    twoD.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IMF2DBuffer> rows;
    ASSERT_EQ(twoD.As(&rows), S_OK);
    // Copying through IMF2DBuffer spares the test from knowing the pitch that the buffer chose for
    // its rows.
    ASSERT_EQ(rows->ContiguousCopyFrom(packed.data(), static_cast<DWORD>(packed.size())), S_OK);
    // A fresh type without the negative stride, so that the row order can come only from the
    // buffer itself.
    UseType(MFVideoFormat_YUY2);
    ASSERT_EQ(Run(twoD.Get()), S_OK);
    std::vector<std::uint8_t> copied(packed.size());
    ASSERT_EQ(rows->ContiguousCopyTo(copied.data(), static_cast<DWORD>(copied.size())), S_OK);
    EXPECT_LT(MeanDifference(UnpackYuy2(copied, kWidth, kHeight), upright), 2.0);
}

TEST_F(FramePipelineTest, ExceptionInAPluginFailsTheFrame)
{
    TestPlugin thrower("AutoScene.dll", [](cv::Mat&, cv::Mat&, bool*) {
        throw std::runtime_error("plug-in failure");
    });
    Mft0TestPeer::SetPlugins(*mft_, {&thrower});
    UseType(MFVideoFormat_YUY2);
    const std::vector<std::uint8_t> packed = PackYuy2(QuadrantImage(kWidth, kHeight));
    const ComPtr<IMFMediaBuffer> buffer = BufferWith(packed, packed.size());
    ComPtr<IMFSample> output;
    // The exception must end inside the transform and come out as a result code, with no output
    // sample and no held input.
    EXPECT_EQ(Run(buffer.Get(), &output), E_FAIL);
    EXPECT_FALSE(output);
    EXPECT_FALSE(Mft0TestPeer::HoldsSample(*mft_));
}

// Only when the switch goes off between ProcessOutput's test and the frame path.
TEST_F(FramePipelineTest, EffectsOffCopiesIntoAnotherOutputBuffer)
{
    UseType(MFVideoFormat_YUY2);
    EnableEffects = 0;
    const std::vector<std::uint8_t> packed = PackYuy2(QuadrantImage(kWidth, kHeight));
    const ComPtr<IMFMediaBuffer> input = BufferWith(packed, packed.size());
    const ComPtr<IMFMediaBuffer> output = BufferWith({}, packed.size());
    // No sample is held here either, but with effects off the copy does without one. The output
    // starts with length 0, so equal bytes also show that its current length was set.
    ASSERT_EQ(Mft0TestPeer::OnProcessOutput(*mft_, input.Get(), output.Get()), S_OK);
    EXPECT_EQ(CurrentBytes(output.Get()), packed);

    const ComPtr<IMFMediaBuffer> small = BufferWith({}, 10);
    EXPECT_EQ(Mft0TestPeer::OnProcessOutput(*mft_, input.Get(), small.Get()), MF_E_BUFFERTOOSMALL);
}

}  // namespace
