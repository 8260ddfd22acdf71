/*
 * Draws coloured rectangles into plain frames, names them as faces in the record and measures how
 * much of the framed image each colour fills. The fixture loads the plug-in once per test, after
 * the base class has installed the modules. Faces and settings have to be in place before a frame
 * is run, since each run passes them along. Where there is nothing to frame, the tests expect the
 * source to go on instead of the destination.
 */
#include "tests/effects/EffectFixture.h"

#include "effects/FaceItems.h"

#include <climits>

namespace {

class AutoFramingTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        framing_ = Load("AutoFramingDLL.dll");
        ASSERT_NE(framing_, nullptr);
    }

    // Replaces the faces of an earlier call rather than adding to them.
    void SetFaces(const std::vector<cv::Rect>& faces)
    {
        record_.pluginItemsA.clear();
        for (const cv::Rect& face : faces) {
            record_.pluginItemsA.push_back(face_items::ToItem(face));
        }
    }

    // The share of the image's pixels in a colour.
    static double Share(const cv::Mat& image, const cv::Scalar& colour)
    {
        cv::Mat match;
        // Scaling blends pixels at edges, so each channel may be off by 8. For kRed that means
        // blue and green up to 8 and red from 247.
        cv::inRange(image, colour - cv::Scalar::all(8), colour + cv::Scalar::all(8), match);
        return cv::countNonZero(match) / static_cast<double>(image.total());
    }

    // Frames the frame and expects the framed destination handed on.
    cv::Mat Framed(cv::Mat& frame)
    {
        cv::Mat destination;
        EXPECT_EQ(Run(framing_, frame, destination), HandedOn::Destination);
        EXPECT_EQ(destination.size(), frame.size());
        return destination;
    }

    Transform* framing_ = nullptr;
};

const cv::Scalar kWhite = cv::Scalar::all(255);
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kBlue(255, 0, 0);

TEST_F(AutoFramingTest, WithoutFacesTheSourceGoesOnUntouched)
{
    cv::Mat frame = Plain(160, 120, 90);
    const cv::Mat before = frame.clone();
    cv::Mat destination;
    EXPECT_EQ(Run(framing_, frame, destination), HandedOn::Source);
    // The same with the source as second image: the choice must follow the source, not its
    // position.
    EXPECT_EQ(Run(framing_, frame, destination, false), HandedOn::Source);
    EXPECT_TRUE(destination.empty());
    EXPECT_TRUE(Same(frame, before));
}

TEST_F(AutoFramingTest, FacesOutsideTheFrameOrWithoutSizeCountAsNone)
{
    // In turn: no width, a negative height, beyond the right and bottom edges, ending at -30
    // before the left and top ones, and a rectangle whose far corner does not fit in an int.
    SetFaces({cv::Rect(10, 10, 0, 20), cv::Rect(10, 10, 20, -5), cv::Rect(500, 500, 20, 20),
              cv::Rect(-50, -50, 20, 20), cv::Rect(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX)});
    cv::Mat frame = Plain(160, 120, 90);
    cv::Mat destination;
    EXPECT_EQ(Run(framing_, frame, destination), HandedOn::Source);
    EXPECT_TRUE(destination.empty());
}

TEST_F(AutoFramingTest, FaceFillingTheFrameLeavesNothingToFrame)
{
    SetFaces({cv::Rect(0, 0, 160, 120)});
    cv::Mat frame = Plain(160, 120, 90);
    cv::Mat destination;
    EXPECT_EQ(Run(framing_, frame, destination), HandedOn::Source);
}

TEST_F(AutoFramingTest, FrameIsScaledUpAroundTheFace)
{
    cv::Mat frame = Plain(320, 240, 0);
    // The face covers 900 of 76800 pixels, about 1.2 percent. A fourfold zoom enlarges its area up
    // to 16 times, so asking for more than 8 times leaves room for blended edges.
    frame(cv::Rect(200, 40, 30, 30)).setTo(kWhite);
    SetFaces({cv::Rect(200, 40, 30, 30)});
    settings_.ulAutoFraming_PartOfBody_Status = 0;
    const cv::Mat before = frame.clone();
    const cv::Mat framed = Framed(frame);
    EXPECT_TRUE(Same(frame, before));  // the source itself is left alone
    // The face and as much again around it, at most four times as large.
    EXPECT_GT(Share(framed, kWhite), 8 * Share(frame, kWhite));
    EXPECT_EQ(framed.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
}

TEST_F(AutoFramingTest, MoreOfTheBodyZoomsInLess)
{
    cv::Mat frame = Plain(320, 240, 0);
    frame(cv::Rect(150, 40, 40, 40)).setTo(kWhite);
    SetFaces({cv::Rect(150, 40, 40, 40)});
    std::vector<double> shares;
    // One frame serves all three runs, as framing writes to the destination only. Each higher
    // value must show a wider view and so a smaller share of white.
    for (const std::uint32_t part : {0u, 1u, 2u}) {
        settings_.ulAutoFraming_PartOfBody_Status = part;
        shares.push_back(Share(Framed(frame), kWhite));
    }
    EXPECT_GT(shares[0], shares[1]);
    EXPECT_GT(shares[1], shares[2]);
}

TEST_F(AutoFramingTest, SeveralPeopleAreFramedTogetherOnlyWhenAllowed)
{
    cv::Mat frame = Plain(640, 480, 0);
    frame(cv::Rect(100, 100, 60, 60)).setTo(kRed);
    // The red face has 3600 pixels and the blue one 1600, which makes red the larger when one
    // person is chosen.
    frame(cv::Rect(300, 120, 40, 40)).setTo(kBlue);
    SetFaces({cv::Rect(100, 100, 60, 60), cv::Rect(300, 120, 40, 40)});
    settings_.ulAutoFraming_PartOfBody_Status = 0;

    settings_.ulAutoFraming_AllowMultiplePeople_Status = 1;
    const cv::Mat together = Framed(frame);
    EXPECT_GT(Share(together, kRed), 0.0);
    EXPECT_GT(Share(together, kBlue), 0.0);

    // Alone, the larger face is framed.
    settings_.ulAutoFraming_AllowMultiplePeople_Status = 0;
    const cv::Mat alone = Framed(frame);
    EXPECT_GT(Share(alone, kRed), Share(together, kRed));
    // Exactly zero: blue begins 140 pixels to the right of red's edge and must lie wholly outside
    // the view.
    EXPECT_EQ(Share(alone, kBlue), 0.0);
}

}  // namespace
