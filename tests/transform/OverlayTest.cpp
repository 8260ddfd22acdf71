// Overlay text: the text form of each value type, and where and in which
// colour each line lands.

#include "transform/Overlay.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kGreen(0, 255, 0);
const cv::Vec3b kCrimson(60, 20, 220);
const cv::Vec3b kYellow(0, 255, 255);

int LineHeight()
{
    int baseline = 0;
    return cv::getTextSize("Hello World!", cv::FONT_HERSHEY_COMPLEX, 0.8, 1, &baseline).height;
}

// The rows that line k (from 1) owns: h + 10 rows that end 7 rows below its
// baseline at 10 + k × (h + 10), which holds its tallest glyphs and deepest
// descenders while the slots of neighbouring lines stay apart.
int SlotOfRow(int row)
{
    const int pitch = LineHeight() + 10;
    const int firstSlotTop = 10 + pitch - LineHeight() - 2;
    return row < firstSlotTop ? 0 : (row - firstSlotTop) / pitch + 1;
}

TEST(OverlayLine, EachValueTypeHasItsTextForm)
{
    char text[] = "mutable";
    char* nullText = nullptr;
    const char* nullConstText = nullptr;
    struct Case {
        OverlayValue value;
        const char* line;
    };
    for (const Case& c : {
             Case{std::string("29.97, 30.00(21)"), "FPS: 29.97, 30.00(21)"},
             Case{std::int32_t{-5}, "FPS: -5"},
             Case{std::uint64_t{42}, "FPS: 42"},
             Case{std::uint64_t{1} << 63, "FPS: -9223372036854775808"},
             Case{std::numeric_limits<std::uint64_t>::max(), "FPS: -1"},
             Case{std::int64_t{-7000000000}, "FPS: -7000000000"},
             Case{2.5f, "FPS: 2.50"},
             Case{3.14159, "FPS: 3.14"},
             Case{static_cast<char*>(text), "FPS: mutable"},
             Case{"ON", "FPS: ON"},
             Case{nullText, "FPS: (null)"},
             Case{nullConstText, "FPS: (null)"},
         }) {
        EXPECT_EQ(formatOverlayLine(OverlayItem{"FPS", c.value, kOverlayNormal}), c.line);
    }
}

TEST(Overlay, EmptyListLeavesTheFrameUnchanged)
{
    cv::Mat frame(120, 160, CV_8UC3);
    cv::randu(frame, 0, 256);
    const cv::Mat before = frame.clone();
    drawOverlay(frame, {});
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0);
}

TEST(Overlay, FirstLineSitsOnBaselineHPlus20)
{
    cv::Mat frame(80, 400, CV_8UC3, cv::Scalar::all(0));
    drawOverlay(frame, {OverlayItem{"FPS", std::string("12.50"), kOverlayAlarm}});
    cv::Mat expected(80, 400, CV_8UC3, cv::Scalar::all(0));
    cv::putText(expected, "FPS: 12.50", cv::Point(10, LineHeight() + 20), cv::FONT_HERSHEY_COMPLEX,
                0.8, cv::Scalar(60, 20, 220), 1, cv::LINE_8);
    EXPECT_EQ(cv::norm(frame, expected, cv::NORM_INF), 0.0);
}

// Neighbouring lines differ in colour, so a pixel of a line outside its own
// slot shows up in a slot of another colour or in no slot at all.
TEST(Overlay, EachLineLiesInItsOwnRowsInTheColourOfItsKind)
{
    const std::vector<OverlayItem> items = {
        {"FPS", std::string("29.97, 30.00(25), 28.10(900)"), kOverlayAlarm},
        {"Frame ID", std::uint64_t{123456}, kOverlayNormal},
        {"AutoFraming", std::string("1.25, 3.50(7)"), kOverlayPluginTiming},
        {"gyp (q)", "ON", kOverlayNormal},
        {"Scale", 0.75, 9},
    };
    const cv::Vec3b colours[] = {kBlack, kCrimson, kGreen, kYellow, kGreen, kYellow};
    cv::Mat frame(200, 640, CV_8UC3, cv::Scalar::all(0));
    drawOverlay(frame, items);

    int pixelsPerSlot[6] = {};
    for (int row = 0; row < frame.rows; ++row) {
        for (int column = 0; column < frame.cols; ++column) {
            const cv::Vec3b pixel = frame.at<cv::Vec3b>(row, column);
            if (pixel == kBlack) {
                continue;
            }
            const int slot = SlotOfRow(row);
            ASSERT_GE(slot, 1) << "row " << row;
            ASSERT_LE(slot, 5) << "row " << row;
            ASSERT_EQ(pixel, colours[slot]) << "row " << row << ", column " << column;
            EXPECT_GE(column, 10);
            ++pixelsPerSlot[slot];
        }
    }
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_GT(pixelsPerSlot[slot], 50) << "line " << slot;
    }
}

TEST(Overlay, LinesBelowTheFrameAreClipped)
{
    const std::vector<OverlayItem> items(40, OverlayItem{"Frame ID", std::uint64_t{1}, 1});
    cv::Mat frame(50, 200, CV_8UC3, cv::Scalar::all(0));
    drawOverlay(frame, items);
    cv::Mat firstTwo(50, 200, CV_8UC3, cv::Scalar::all(0));
    drawOverlay(firstTwo, {items.begin(), items.begin() + 2});
    EXPECT_EQ(cv::norm(frame, firstTwo, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::countNonZero(frame.reshape(1)), 0);
}

}  // namespace
