/*
 * Checks face detection by running the loaded plug-in on synthetic frames and reading the
 * rectangles it leaves in the frame record. The record and the detector live for a whole test, so
 * one frame's faces and the frame count carry over to the next run, and several tests build on
 * that. Each run must hand on the source image, as detection only fills the record. The last test
 * passes the same record to a second plug-in that acts on the faces.
 */
#include "tests/effects/EffectFixture.h"

#include "diagnostics/MemorySink.h"
#include "effects/FaceItems.h"

#include <stdlib.h>

#include <memory>

namespace {

class FaceDetectTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        detector_ = Load("FaceDetectDLL.dll");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test reaches a null
        // detector.
        ASSERT_NE(detector_, nullptr);
    }

    // Converts what the last Run left in the record and searches nothing itself, so it is called
    // after Run.
    std::vector<cv::Rect> Faces() const
    {
        std::vector<cv::Rect> faces;
        for (const PluginItem& item : record_.pluginItemsA) {
            faces.push_back(face_items::FromItem(item));
        }
        return faces;
    }

    Transform* detector_ = nullptr;
};

struct DrawnFace {
    cv::Size frame;
    cv::Point centre;
    double unit;
};

TEST_F(FaceDetectTest, FindsADrawnFaceAndLeavesTheFrameAsItWas)
{
    // Larger frames are searched in a smaller copy; the faces come back in frame pixels.
    for (const DrawnFace& drawn :
         {DrawnFace{{320, 240}, {160, 120}, 1.0}, DrawnFace{{1280, 720}, {400, 360}, 3.0},
          DrawnFace{{1920, 1080}, {1400, 500}, 2.0}}) {
        cv::Mat frame = FrameWithFace(drawn.frame, drawn.centre, drawn.unit);
        // A plain cv::Mat copy would share the pixels and change along with the frame, so only a
        // clone can show a write to it.
        const cv::Mat before = frame.clone();
        cv::Mat destination;
        EXPECT_EQ(Run(detector_, frame, destination), HandedOn::Source);
        EXPECT_TRUE(Same(frame, before));
        EXPECT_TRUE(destination.empty());

        const std::vector<cv::Rect> faces = Faces();
        // Fatal, because faces[0] is read below.
        ASSERT_EQ(faces.size(), 1u) << drawn.frame;
        EXPECT_TRUE(faces[0].contains(drawn.centre)) << faces[0];
        // The drawn face is about 140 * unit pixels high; at unit 3.0 that is 420, and a height
        // between 240 and 600 passes.
        EXPECT_GT(faces[0].height, 80 * drawn.unit) << faces[0];
        EXPECT_LT(faces[0].height, 200 * drawn.unit) << faces[0];
        // The rest of each element stays zero.
        for (std::size_t i = 16; i < sizeof(PluginItem::bytes); ++i) {
            EXPECT_EQ(record_.pluginItemsA[0].bytes[i], 0);
        }
    }
}

TEST_F(FaceDetectTest, FrameWithoutFacesClearsTheFacesOfTheFrameBefore)
{
    // A face left in the record beforehand shows that the detector empties the list, and does not
    // merely add nothing to it.
    record_.pluginItemsA.push_back(face_items::ToItem(cv::Rect(1, 2, 3, 4)));
    cv::Mat frame = Plain(320, 240, 128);
    cv::Mat destination;
    EXPECT_EQ(Run(detector_, frame, destination, false), HandedOn::Source);
    EXPECT_TRUE(record_.pluginItemsA.empty());
}

// Between full searches a face is followed from where it was: it is found
// wherever it moves to, a face that left is gone from the very next frame,
// and a face that came is found at the next full search at the latest.
TEST_F(FaceDetectTest, FollowsFacesBetweenFullSearches)
{
    const cv::Size size(640, 240);
    std::uint64_t frameCount = 1;
    cv::Mat destination;
    // Six frames, counted 1 to 6, move the face 20 pixels at a time from x = 160 to 260; the count
    // leaves the loop at 7 for the empty frame.
    for (int x = 160; x <= 260; x += 20, ++frameCount) {
        record_.frameCount = frameCount;
        cv::Mat frame = FrameWithFace(size, {x, 120}, 1.0);
        ASSERT_EQ(Run(detector_, frame, destination), HandedOn::Source);
        const std::vector<cv::Rect> faces = Faces();
        ASSERT_EQ(faces.size(), 1u) << "frame " << frameCount;
        EXPECT_TRUE(faces[0].contains({x, 120})) << faces[0];
    }

    record_.frameCount = frameCount++;
    cv::Mat empty = Plain(size.width, size.height, 70);
    ASSERT_EQ(Run(detector_, empty, destination), HandedOn::Source);
    EXPECT_TRUE(record_.pluginItemsA.empty());

    cv::Mat one = FrameWithFace(size, {160, 120}, 1.0);
    cv::Mat two = one.clone();
    const cv::Rect rightHalf(size.width / 2, 0, size.width / 2, size.height);
    // The view of two shares its pixels, so copyTo writes the second face into x = 320 to 639 of
    // two, while one keeps a single face.
    FrameWithFace(size, {480, 120}, 1.0)(rightHalf).copyTo(two(rightHalf));
    record_.frameCount = frameCount++;
    ASSERT_EQ(Run(detector_, one, destination), HandedOn::Source);
    // The empty frame 7 left no face to follow, yet frame 8 has to yield its face at once.
    ASSERT_EQ(Faces().size(), 1u);
    std::size_t found = 0;
    // Frames 9 to 23 at most: the new face may wait for a full search, and the loop ends as soon
    // as both are found.
    for (int frame = 0; frame < 15 && found < 2; ++frame) {
        record_.frameCount = frameCount++;
        cv::Mat image = two.clone();
        ASSERT_EQ(Run(detector_, image, destination), HandedOn::Source);
        found = Faces().size();
    }
    EXPECT_EQ(found, 2u);
}

TEST_F(FaceDetectTest, MissingCascadeLeavesTheFrameAndLogsOnce)
{
    // Set after the plug-in was loaded but before its first frame; the path in the message
    // expected below shows that it is read no earlier than that.
    setenv("VEYRA_FACE_CASCADE", "/nonexistent/cascade.xml", 1);
    const auto log = std::make_shared<veyra::MemorySink>();
    EXPECT_EQ(detector_->initLogging(veyra::Severity::Debug, log), 0);

    record_.pluginItemsA.push_back(face_items::ToItem(cv::Rect(1, 2, 3, 4)));
    // The second frame shows that a failed load is not logged again, and the face put in
    // beforehand that the list is emptied even without a cascade.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        cv::Mat frame = FrameWithFace({320, 240}, {160, 120}, 1.0);
        const cv::Mat before = frame.clone();
        cv::Mat destination;
        EXPECT_EQ(Run(detector_, frame, destination), HandedOn::Source);
        EXPECT_TRUE(Same(frame, before));
        EXPECT_TRUE(record_.pluginItemsA.empty());
    }
    const std::vector<veyra::LoggedRecord> records = log->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Error);
    EXPECT_EQ(records[0].function, "FaceDetector::loadCascade");
    EXPECT_EQ(records[0].message,
              "Face cascade not loaded, faces are not sought, path:/nonexistent/cascade.xml");
    unsetenv("VEYRA_FACE_CASCADE");
}

TEST_F(FaceDetectTest, FacesFeedTheFramingAfterIt)
{
    Transform* framing = Load("AutoFramingDLL.dll");
    ASSERT_NE(framing, nullptr);
    settings_.ulAutoFraming_PartOfBody_Status = 0;
    cv::Mat frame = FrameWithFace({640, 360}, {450, 180}, 1.0);
    cv::Mat destination;
    // The detector has to run first: the framing gets the face only through the record both runs
    // share.
    ASSERT_EQ(Run(detector_, frame, destination), HandedOn::Source);
    ASSERT_EQ(record_.pluginItemsA.size(), 1u);
    EXPECT_EQ(Run(framing, frame, destination), HandedOn::Destination);
    ASSERT_EQ(destination.size(), frame.size());
    // Zoomed in on the face: its skin fills more of the frame.
    const auto skinShare = [](const cv::Mat& image) {
        cv::Mat skin;
        // The bounds are inclusive and in BGR order; a pixel counts when all three channels lie
        // within them.
        cv::inRange(image, cv::Scalar(120, 140, 180), cv::Scalar(180, 200, 240), skin);
        return cv::countNonZero(skin) / static_cast<double>(image.total());
    };
    EXPECT_GT(skinShare(destination), 1.5 * skinShare(frame));
}

}  // namespace
