#include "tools/frameserver/TestScene.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>

namespace veyra::frameserver {

namespace {

// Colours in B, G, R order.
const cv::Scalar kWallTop(150, 162, 172);
const cv::Scalar kWallBottom(104, 114, 124);
const cv::Scalar kWindowLight(246, 251, 253);
const cv::Scalar kWindowFrame(52, 64, 78);
const cv::Scalar kShadow(16, 18, 22);
const cv::Scalar kShadowEdge(30, 33, 38);
const cv::Scalar kSkin(128, 160, 212);
const cv::Scalar kSkinShade(96, 122, 170);
const cv::Scalar kHair(28, 38, 54);
const cv::Scalar kShirt(150, 92, 48);
const cv::Scalar kEyeWhite(232, 236, 240);
const cv::Scalar kIris(40, 34, 30);
const cv::Scalar kLips(92, 92, 170);

// Scene geometry is given in fractions of the frame height (sizes) and width
// (horizontal positions), so every frame size shows the same picture.
struct Layout {
    double unit;  // one frame height
    cv::Point2d face;
    double faceHalfWidth;
    double faceHalfHeight;
};

Layout LayoutOf(std::uint32_t index, int width, int height)
{
    const double phase = 2.0 * std::numbers::pi * (index % kScenePeriod) / kScenePeriod;
    Layout layout;
    layout.unit = height;
    layout.face = {width * (0.42 + 0.16 * std::sin(phase)),
                   height * (0.42 + 0.025 * std::sin(2.0 * phase))};
    layout.faceHalfWidth = 0.105 * height;
    layout.faceHalfHeight = 0.145 * height;
    return layout;
}

cv::Point At(const cv::Point2d& point)
{
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
}

cv::Size Axes(double halfWidth, double halfHeight)
{
    return {std::max(1, static_cast<int>(std::lround(halfWidth))),
            std::max(1, static_cast<int>(std::lround(halfHeight)))};
}

int Thickness(double size)
{
    return std::max(1, static_cast<int>(std::lround(size)));
}

void DrawWall(cv::Mat& frame)
{
    for (int row = 0; row < frame.rows; ++row) {
        const double mix = frame.rows > 1 ? double(row) / (frame.rows - 1) : 0.0;
        frame.row(row).setTo(kWallTop * (1.0 - mix) + kWallBottom * mix);
    }
}

// The backlight: a window that is close to white, with its frame.
void DrawWindow(cv::Mat& frame)
{
    const int w = frame.cols;
    const int h = frame.rows;
    const cv::Rect pane(int(0.64 * w), int(0.05 * h), int(0.32 * w), int(0.52 * h));
    cv::rectangle(frame, pane, kWindowLight, cv::FILLED);
    const int bar = Thickness(0.012 * h);
    cv::rectangle(frame, pane, kWindowFrame, bar);
    cv::line(frame, {pane.x + pane.width / 2, pane.y}, {pane.x + pane.width / 2, pane.br().y},
             kWindowFrame, bar);
    cv::line(frame, {pane.x, pane.y + pane.height / 2}, {pane.br().x, pane.y + pane.height / 2},
             kWindowFrame, bar);
}

// The low light: a dark cupboard in the lower left corner with faint edges.
void DrawShadow(cv::Mat& frame)
{
    const int w = frame.cols;
    const int h = frame.rows;
    const cv::Rect cupboard(0, int(0.60 * h), int(0.26 * w), h - int(0.60 * h));
    cv::rectangle(frame, cupboard, kShadow, cv::FILLED);
    const int edge = Thickness(0.004 * h);
    for (int shelf = 1; shelf < 3; ++shelf) {
        const int y = cupboard.y + shelf * cupboard.height / 3;
        cv::line(frame, {0, y}, {cupboard.br().x, y}, kShadowEdge, edge);
    }
}

void DrawPerson(const Layout& l, cv::Mat& frame)
{
    const double u = l.unit;
    const cv::Point2d c = l.face;
    // Shoulders and neck first, so that the head overlaps them.
    cv::ellipse(frame, At({c.x, c.y + 0.62 * u}), Axes(0.32 * u, 0.40 * u), 0, 0, 360, kShirt,
                cv::FILLED, cv::LINE_AA);
    cv::rectangle(frame, At({c.x - 0.045 * u, c.y + 0.10 * u}),
                  At({c.x + 0.045 * u, c.y + 0.24 * u}), kSkinShade, cv::FILLED);
    // Hair behind the forehead, then the face.
    cv::ellipse(frame, At({c.x, c.y - 0.035 * u}), Axes(l.faceHalfWidth * 1.12, l.faceHalfHeight),
                0, 0, 360, kHair, cv::FILLED, cv::LINE_AA);
    cv::ellipse(frame, At({c.x, c.y + 0.01 * u}), Axes(l.faceHalfWidth, l.faceHalfHeight * 0.95), 0,
                0, 360, kSkin, cv::FILLED, cv::LINE_AA);
    cv::ellipse(frame, At({c.x, c.y - 0.095 * u}), Axes(l.faceHalfWidth * 0.98, 0.055 * u), 0, 180,
                360, kHair, cv::FILLED, cv::LINE_AA);
    for (const double side : {-1.0, 1.0}) {
        const cv::Point2d eye(c.x + side * 0.045 * u, c.y - 0.025 * u);
        // Eye socket shade, brow, white and iris: the dark band across the eyes
        // under a brighter forehead is what a frontal-face detector looks for.
        cv::ellipse(frame, At(eye), Axes(0.032 * u, 0.020 * u), 0, 0, 360, kSkinShade, cv::FILLED,
                    cv::LINE_AA);
        cv::ellipse(frame, At({eye.x, eye.y - 0.026 * u}), Axes(0.030 * u, 0.008 * u), 0, 180, 360,
                    kHair, Thickness(0.008 * u), cv::LINE_AA);
        cv::ellipse(frame, At(eye), Axes(0.022 * u, 0.010 * u), 0, 0, 360, kEyeWhite, cv::FILLED,
                    cv::LINE_AA);
        cv::circle(frame, At(eye), Thickness(0.009 * u), kIris, cv::FILLED, cv::LINE_AA);
    }
    // Nose: a shaded ridge and the nostrils.
    cv::line(frame, At({c.x + 0.006 * u, c.y - 0.01 * u}), At({c.x + 0.012 * u, c.y + 0.045 * u}),
             kSkinShade, Thickness(0.006 * u), cv::LINE_AA);
    cv::ellipse(frame, At({c.x, c.y + 0.05 * u}), Axes(0.022 * u, 0.008 * u), 0, 0, 180, kSkinShade,
                Thickness(0.006 * u), cv::LINE_AA);
    cv::ellipse(frame, At({c.x, c.y + 0.088 * u}), Axes(0.04 * u, 0.012 * u), 0, 0, 360, kLips,
                cv::FILLED, cv::LINE_AA);
}

}  // namespace

void DrawScene(std::uint32_t index, int width, int height, cv::Mat& frame)
{
    if (frame.cols != width || frame.rows != height || frame.type() != CV_8UC3) {
        frame.create(height, width, CV_8UC3);
    }
    DrawWall(frame);
    DrawWindow(frame);
    DrawShadow(frame);
    DrawPerson(LayoutOf(index, width, height), frame);
}

cv::Rect FaceBounds(std::uint32_t index, int width, int height)
{
    // A square around the head, hair included, as face detectors report faces.
    const Layout layout = LayoutOf(index, width, height);
    const double half = layout.faceHalfHeight * 1.2;
    return {At({layout.face.x - half, layout.face.y - half}), Axes(2.0 * half, 2.0 * half)};
}

}  // namespace veyra::frameserver
