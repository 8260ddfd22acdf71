/*
 * Common ground for the effect tests: it installs the modules, loads a plug-in by its installed
 * path and runs frames through it with the fixture's settings and record. SetUp must come before
 * Load, which needs the installed files. Plain and FrameWithFace make input images, and Same
 * compares results.
 */
#include "tests/effects/EffectFixture.h"

#include "platform/loader/Loader.h"
#include "tests/support/InstalledModules.h"

#include <opencv2/imgproc.hpp>

void EffectTest::SetUp()
{
    veyra::test::InstallModules(prefix_.Path());
}

Transform* EffectTest::Load(const std::string& library)
{
    const std::string path = "C:\\Program Files\\Tavrel\\Veyra\\" + library;
    const HMODULE module = LoadLibraryA(path.c_str());
    EXPECT_NE(module, nullptr) << path << " error " << GetLastError();
    const auto getTransform =
        reinterpret_cast<GetTransformFunction>(GetProcAddress(module, "getTransform"));
    EXPECT_NE(getTransform, nullptr) << path;
    // These expectations do not stop the test, so a null pointer can reach the caller, which has
    // to check it before use.
    Transform* transform = getTransform == nullptr ? nullptr : getTransform();
    EXPECT_NE(transform, nullptr) << path;
    return transform;
}

EffectTest::HandedOn EffectTest::Run(Transform* transform, cv::Mat& source, cv::Mat& destination,
                                     bool sourceIsFirst)
{
    // The flag goes in as true when the source is first. If it comes back false, the first image
    // goes on: the source for `sourceIsFirst` true, the destination otherwise. The plug-in's
    // result code is not looked at.
    bool swap = sourceIsFirst;
    transform->processFrame(source, destination, &settings_, &record_, &swap);
    // The pipeline inverts the flag and takes the first image on when it is then true.
    const bool firstGoesOn = !swap;
    return firstGoesOn == sourceIsFirst ? HandedOn::Source : HandedOn::Destination;
}

cv::Mat Plain(int width, int height, int level)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(level));
}

// Draws a simple face whose measures are multiplied by `unit`. The head has half-axes of 50 and
// 64, so a unit of 1 makes it 100 by 128 pixels.
cv::Mat FrameWithFace(cv::Size size, cv::Point centre, double unit)
{
    cv::Mat frame(size, CV_8UC3, cv::Scalar(60, 70, 80));
    const auto at = [&](int x, int y) {
        return centre + cv::Point(static_cast<int>(x * unit), static_cast<int>(y * unit));
    };
    const auto axes = [&](int w, int h) {
        return cv::Size(static_cast<int>(w * unit), static_cast<int>(h * unit));
    };
    // Small units would truncate to 0, as 4 * 0.2 does, so the thickness is held at 1 or more.
    const int line = std::max(1, static_cast<int>(4 * unit));
    // Drawn before the head, which then covers its lower part. Angles from 180 to 360 give the
    // upper half, because y grows downwards.
    cv::ellipse(frame, at(0, -20), axes(54, 56), 0, 180, 360, cv::Scalar(30, 30, 40), cv::FILLED);
    cv::ellipse(frame, centre, axes(50, 64), 0, 0, 360, cv::Scalar(150, 170, 210), cv::FILLED);
    for (const int side : {-22, 22}) {
        cv::ellipse(frame, at(side, -26), axes(14, 4), 0, 180, 360, cv::Scalar(40, 40, 50), line);
        cv::ellipse(frame, at(side, -14), axes(10, 5), 0, 0, 360, cv::Scalar::all(20), cv::FILLED);
    }
    cv::line(frame, at(0, -8), at(-4, 12), cv::Scalar(110, 125, 160), std::max(1, line - 1));
    cv::ellipse(frame, at(0, 16), axes(10, 4), 0, 0, 360, cv::Scalar(100, 115, 150), cv::FILLED);
    cv::ellipse(frame, at(0, 34), axes(20, 6), 0, 0, 360, cv::Scalar(70, 70, 140), cv::FILLED);
    cv::GaussianBlur(frame, frame, cv::Size(5, 5), 0);
    return frame;
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first because norm needs them equal. Two empty images of one type
    // count as the same without calling it.
    return a.size() == b.size() && a.type() == b.type() &&
           (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}
