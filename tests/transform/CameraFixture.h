#pragma once
// A transform whose input the frame server has connected to a camera's device
// stream, and the frame server's side of negotiation.

#include "tests/transform/Mft0Fixture.h"
#include "tools/devicestream/DeviceStream.h"
#include "tools/devicestream/DeviceStreamAttributes.h"
#include "tools/devicestream/VideoFormat.h"

#include <string>
#include <vector>

using veyra::devicestream::DeviceStreamIdentity;
using veyra::devicestream::VideoFormat;

VideoFormat Yuy2(UINT32 width, UINT32 height, UINT32 numerator = 30, UINT32 denominator = 1);
VideoFormat Mjpg(UINT32 width, UINT32 height, UINT32 numerator = 30, UINT32 denominator = 1);
ComPtr<IMFMediaType> MakeType(const VideoFormat& format);

// "YUY2 640x480 30/1": the subtype, the frame size and the frame rate.
std::string Describe(IMFMediaType* type);
std::vector<std::string> Describe(const std::vector<ComPtr<IMFMediaType>>& types);

class CameraTest : public Mft0Test {
protected:
    // Puts a camera offering `formats` on the transform's input-stream store.
    void ConnectCamera(const std::vector<VideoFormat>& formats,
                       const DeviceStreamIdentity& identity = {});
    void ConnectStream(IMFTransform* stream, const DeviceStreamIdentity& identity = {});

    static void SetSuperResolution(bool on);

    // The first enumeration, which runs discovery and builds the lists.
    HRESULT Discover();

    // Every type up to the first failure, as the frame server enumerates them.
    std::vector<ComPtr<IMFMediaType>> InputTypes();
    std::vector<ComPtr<IMFMediaType>> OutputTypes();

    // The first enumerated type of that description, or none.
    ComPtr<IMFMediaType> FindInput(const std::string& description);
    ComPtr<IMFMediaType> FindOutput(const std::string& description);

    // The functions whose records carry "HR=<hex>", in the order written.
    std::vector<std::string> Reporters(const std::string& hex) const;

    ComPtr<IMFTransform> camera_;
    ComPtr<IMFAttributes> deviceStream_;
};
