// Clips the camera plays: JPEG frames back to back, and raw YUY2 frames.

#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using veyra::frameserver::Bytes;
using veyra::frameserver::Clip;
using veyra::frameserver::FrameFormat;
using veyra::frameserver::JpegEncoder;
using veyra::frameserver::JpegFrames;
using veyra::frameserver::PixelSize;
using veyra::frameserver::SplitJpegFrames;

using ByteVector = std::vector<std::uint8_t>;

// Builds small clips in memory and checks how SplitJpegFrames cuts them into frames and how
// Clip::Open takes them from a file. Jpeg draws and encodes one scene, Concatenate joins frames
// into a clip, and SameBytes compares a frame that came back with the one that went in. The
// ClipFile fixture adds a temporary folder, to which Write puts the bytes that Clip::Open then
// reads. Damaged clips are made by cutting or extending good ones, and the tests check the error
// text as well as the refusal.
constexpr PixelSize kSize{64, 48};

// Different scene numbers give the tests frames they can tell apart. The same arguments must give
// the same bytes again, since one test encodes frames a second time to learn their sizes.
ByteVector Jpeg(std::uint32_t sceneFrame, PixelSize size = kSize)
{
    cv::Mat image;
    veyra::frameserver::DrawScene(sceneFrame, size.width, size.height, image);
    ByteVector jpeg;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.Encode(image, jpeg));
    return jpeg;
}

ByteVector Concatenate(const std::vector<ByteVector>& parts)
{
    ByteVector all;
    for (const ByteVector& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The same JPEG with an application segment right after its start marker
// whose payload looks like a whole small JPEG, as an embedded thumbnail does.
ByteVector WithThumbnailSegment(const ByteVector& jpeg)
{
    // The length counts its own two bytes and the eight of the payload, but not the FF E1 before
    // it, so the whole segment is 12 bytes long.
    const std::uint8_t length = 10;  // the length field and the payload
    const ByteVector segment = {0xFF, 0xE1, 0x00, length, 0xFF, 0xD8,
                                0xFF, 0xD9, 'h',  'i',    0xFF, 0xD9};
    // The first two bytes are the start marker FF D8, so the segment goes in directly after them.
    return Concatenate({ByteVector(jpeg.begin(), jpeg.begin() + 2), segment,
                        ByteVector(jpeg.begin() + 2, jpeg.end())});
}

bool SameBytes(Bytes frame, const ByteVector& expected)
{
    return ByteVector(frame.begin(), frame.end()) == expected;
}

TEST(SplitJpegFrames, FindsEachOfThreeConcatenatedFramesWhole)
{
    const std::vector<ByteVector> frames = {Jpeg(0), Jpeg(60), Jpeg(120)};
    const ByteVector clip = Concatenate(frames);
    const JpegFrames split = SplitJpegFrames(clip);
    EXPECT_EQ(split.error, "");
    ASSERT_EQ(split.frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(SameBytes(split.frames[i], frames[i])) << "frame " << i;
    }
}

TEST(SplitJpegFrames, DoesNotEndAFrameAtMarkersInsideASegment)
{
    // A search for the first FF D9 would end this frame at byte 10, inside the segment. The
    // splitter has to step over the segment by its length to reach the real end marker.
    const std::vector<ByteVector> frames = {WithThumbnailSegment(Jpeg(0)), Jpeg(30)};
    const ByteVector clip = Concatenate(frames);
    const JpegFrames split = SplitJpegFrames(clip);
    EXPECT_EQ(split.error, "");
    ASSERT_EQ(split.frames.size(), 2u);
    EXPECT_TRUE(SameBytes(split.frames[0], frames[0]));
    EXPECT_TRUE(SameBytes(split.frames[1], frames[1]));
}

TEST(SplitJpegFrames, ReportsAClipCutInsideItsLastFrame)
{
    ByteVector clip = Concatenate({Jpeg(0), Jpeg(60), Jpeg(120)});
    // Offsets in the message count from 0 and frame numbers from 1, so the third frame starts at
    // the byte given by the sizes of the first two.
    const std::size_t firstTwo = Jpeg(0).size() + Jpeg(60).size();
    clip.resize(clip.size() - 100);
    const JpegFrames split = SplitJpegFrames(clip);
    EXPECT_EQ(split.error,
              "the clip ends inside JPEG frame 3 (from byte " + std::to_string(firstTwo) + ")");
    // The whole frames before the cut are still returned beside the error.
    EXPECT_EQ(split.frames.size(), 2u);
}

TEST(SplitJpegFrames, ReportsEveryCutOfAFrame)
{
    // A cut to 1 byte leaves half of the start marker, and a cut by 1 byte leaves half of the end
    // marker.
    const ByteVector frame = Jpeg(0);
    // Cuts in the header segments, in the compressed data and in the end marker.
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{3}, std::size_t{20}, frame.size() / 2, frame.size() - 1}) {
        const ByteVector cut(frame.begin(), frame.begin() + length);
        const JpegFrames split = SplitJpegFrames(cut);
        EXPECT_TRUE(split.frames.empty()) << length;
        EXPECT_NE(split.error, "") << length;
    }
}

TEST(SplitJpegFrames, RefusesBytesThatStartNoFrame)
{
    ByteVector clip = Jpeg(0);
    // The length of the good frame is also the offset of the first stray byte, which is what the
    // error names.
    const std::size_t end = clip.size();
    clip.insert(clip.end(), {'t', 'a', 'i', 'l'});
    const JpegFrames split = SplitJpegFrames(clip);
    EXPECT_EQ(split.error,
              "byte " + std::to_string(end) + " is not the start of a JPEG frame (FF D8)");
    EXPECT_EQ(split.frames.size(), 1u);
}

TEST(SplitJpegFrames, RefusesAnEmptyClip)
{
    EXPECT_EQ(SplitJpegFrames({}).error, "the clip is empty");
}

class ClipFile : public ::testing::Test {
protected:
    ClipFile()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-clip-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own buffer. If it fails, folder_ stays empty and the destructor has nothing to remove.
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
    }
    ~ClipFile() override
    {
        // The overload with an error code keeps a failed clean-up from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string Write(const ByteVector& bytes)
    {
        const std::filesystem::path file = folder_ / "clip";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its name is returned. Each call writes the same name and replaces the
        // earlier content.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }

    std::filesystem::path folder_;
    // Clip::Open puts its reason here when it returns no clip.
    std::string error_;
};

TEST_F(ClipFile, PlaysItsJpegFramesInALoop)
{
    const std::vector<ByteVector> frames = {Jpeg(0), Jpeg(60), Jpeg(120)};
    const auto clip = Clip::Open(Write(Concatenate(frames)), FrameFormat::Mjpg, kSize, error_);
    ASSERT_TRUE(clip.has_value()) << error_;
    EXPECT_EQ(clip->FrameCount(), 3u);
    EXPECT_TRUE(SameBytes(clip->Frame(1), frames[1]));
    // Frame numbers past the end wrap around: 5 modulo 3 frames is frame 2.
    EXPECT_TRUE(SameBytes(clip->Frame(5), frames[2]));
}

TEST_F(ClipFile, RefusesAJpegFrameOfAnotherSize)
{
    const ByteVector clip = Concatenate({Jpeg(0), Jpeg(0, {32, 24})});
    EXPECT_FALSE(Clip::Open(Write(clip), FrameFormat::Mjpg, kSize, error_).has_value());
    EXPECT_NE(error_.find("JPEG frame 2 is 32x24, but the camera streams 64x48"), std::string::npos)
        << error_;
}

TEST_F(ClipFile, RefusesATruncatedMjpegFile)
{
    ByteVector clip = Concatenate({Jpeg(0), Jpeg(60), Jpeg(120)});
    // One missing byte leaves the end marker incomplete, and that is enough to refuse the whole
    // file.
    clip.resize(clip.size() - 1);
    EXPECT_FALSE(Clip::Open(Write(clip), FrameFormat::Mjpg, kSize, error_).has_value());
    EXPECT_NE(error_.find("ends inside JPEG frame 3"), std::string::npos) << error_;
}

TEST_F(ClipFile, CutsRawYuy2IntoFramesOfTheCameraSize)
{
    const std::size_t frameBytes = kSize.width * kSize.height * 2;
    ByteVector bytes(2 * frameBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte holds its frame's number counted from 1: with 64 x 48 x 2 = 6144 bytes a
        // frame, byte 6143 gets 1 and byte 6144 gets 2.
        bytes[i] = static_cast<std::uint8_t>(i / frameBytes + 1);
    }
    const auto clip = Clip::Open(Write(bytes), FrameFormat::Yuy2, kSize, error_);
    ASSERT_TRUE(clip.has_value()) << error_;
    ASSERT_EQ(clip->FrameCount(), 2u);
    EXPECT_EQ(clip->Frame(0).size(), frameBytes);
    EXPECT_EQ(clip->Frame(1)[0], 2);
    EXPECT_EQ(clip->Frame(2)[0], 1);
}

TEST_F(ClipFile, RefusesRawYuy2ThatIsNoWholeNumberOfFrames)
{
    const std::size_t frameBytes = kSize.width * kSize.height * 2;
    // The lengths are 0, 3072 and 12290 bytes. An empty file is refused too, although 0 divides
    // evenly by the frame size.
    for (const std::size_t length : {std::size_t{0}, frameBytes / 2, frameBytes * 2 + 2}) {
        EXPECT_FALSE(
            Clip::Open(Write(ByteVector(length)), FrameFormat::Yuy2, kSize, error_).has_value());
        EXPECT_NE(error_.find("not a whole number of 64x48 YUY2 frames of 6144 bytes"),
                  std::string::npos)
            << error_;
    }
}

TEST_F(ClipFile, ExplainsAFileThatCannotBeRead)
{
    const std::string missing = (folder_ / "missing.mjpg").string();
    EXPECT_FALSE(Clip::Open(missing, FrameFormat::Mjpg, kSize, error_).has_value());
    EXPECT_EQ(error_, "cannot read the clip " + missing + ": No such file or directory");
    // The folder exists, so this refusal comes from the kind of file and not from a missing name.
    EXPECT_FALSE(Clip::Open(folder_.string(), FrameFormat::Mjpg, kSize, error_).has_value());
    EXPECT_EQ(error_, "cannot read the clip " + folder_.string() + ": not a regular file");
}

}  // namespace
