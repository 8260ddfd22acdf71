/*
 * Agrees on one input and one output type with the transform and reports the result as a
 * StreamFormat or an error text. Negotiate lists the offered types, finds the two that match the
 * request, sets them and lets ReadBack fetch what the transform then holds. Failed and NotOffered
 * build the two kinds of refusal, which the caller tells apart by notOffered.
 */
#include "tools/frameserver/Negotiation.h"

#include "platform/mf/Errors.h"
#include "platform/mf/Guids.h"
#include "tools/frameserver/CameraModels.h"
#include "tools/frameserver/HResultText.h"

#include <vector>

namespace veyra::frameserver {

namespace {

struct TypeFormat {
    GUID subtype{};
    PixelSize size;
    UINT32 numerator = 0;
    UINT32 denominator = 0;
};

// All three attributes must be present; a type lacking its subtype, frame size or frame rate gives
// no format.
std::optional<TypeFormat> Read(IMFMediaType* type)
{
    TypeFormat format;
    UINT32 width = 0;
    UINT32 height = 0;
    if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &format.subtype)) ||
        FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)) ||
        FAILED(
            MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &format.numerator, &format.denominator))) {
        return std::nullopt;
    }
    format.size = {static_cast<int>(width), static_cast<int>(height)};
    return format;
}

struct Offered {
    ComPtr<IMFMediaType> type;
    TypeFormat format;
};

template <class Enumerate>
HRESULT EnumerateTypes(Enumerate enumerate, std::vector<Offered>& offered)
{
    // The transform does not say how many types it has, so the index climbs until
    // MF_E_NO_MORE_TYPES, which is the normal end. Another failure aborts the listing, and the
    // callers then ignore what was collected.
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        const HRESULT hr = enumerate(index, type.ReleaseAndGetAddressOf());
        if (hr == MF_E_NO_MORE_TYPES) {
            return S_OK;
        }
        if (FAILED(hr)) {
            return hr;
        }
        // A type without a readable format is one the frame server cannot use.
        if (const auto format = Read(type.Get())) {
            // The list holds its own reference to the type, so the very object the transform
            // offered can be passed back to it later.
            offered.push_back({type, *format});
        }
    }
}

bool Matches(const TypeFormat& format, const GUID& subtype, PixelSize size, FrameRate rate)
{
    // Rates are compared by value, so a type that writes 60/2 matches a request for 30.
    return format.subtype == subtype && format.size == size &&
           SameRate({format.numerator, format.denominator}, rate);
}

// Returns the first match in the transform's own order, or null. The pointer leads into the
// vector, which must stay alive and unchanged while it is used.
const Offered* Find(const std::vector<Offered>& offered, const GUID& subtype, PixelSize size,
                    FrameRate rate)
{
    for (const Offered& type : offered) {
        if (Matches(type.format, subtype, size, rate)) {
            return &type;
        }
    }
    return nullptr;
}

std::string Wanted(FrameFormat format, PixelSize size, FrameRate rate)
{
    return std::string(FormatName(format)) + " " + std::to_string(size.width) + "x" +
           std::to_string(size.height) + " at " + RateText(rate) + " fps";
}

std::string Describe(const TypeFormat& format)
{
    const char* name = format.subtype == MFVideoFormat_MJPG   ? "MJPG"
                       : format.subtype == MFVideoFormat_YUY2 ? "YUY2"
                                                              : "other";
    // The rate is shown as the raw ratio, so two types that differ just in how they write it can
    // be told apart in a message.
    return std::string(name) + " " + std::to_string(format.size.width) + "x" +
           std::to_string(format.size.height) + " " + std::to_string(format.numerator) + "/" +
           std::to_string(format.denominator);
}

Negotiation Failed(HRESULT hr, const std::string& what)
{
    Negotiation result;
    result.hr = hr;
    result.error = what + " failed with " + HResultText(hr);
    return result;
}

// No call has failed here, so hr stays S_OK and notOffered carries the outcome. The message lists
// the alternatives, as in "the transform offers no MJPG 1280x720 at 30 fps output; it offers MJPG
// 640x480 30/1".
Negotiation NotOffered(const std::vector<Offered>& offered, const char* stream,
                       const std::string& wanted)
{
    Negotiation result;
    result.notOffered = true;
    result.error = "the transform offers no " + wanted + " " + stream + "; it offers";
    const char* separator = " ";
    for (const Offered& type : offered) {
        result.error += separator + Describe(type.format);
        separator = ", ";
    }
    if (offered.empty()) {
        result.error += " none";
    }
    return result;
}

// The types the transform holds once both are set.
Negotiation ReadBack(IMFTransform* transform, PixelSize camera)
{
    ComPtr<IMFMediaType> input;
    ComPtr<IMFMediaType> output;
    HRESULT hr = transform->GetInputCurrentType(0, input.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return Failed(hr, "GetInputCurrentType");
    }
    hr = transform->GetOutputCurrentType(0, output.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return Failed(hr, "GetOutputCurrentType");
    }
    const auto in = Read(input.Get());
    const auto out = Read(output.Get());
    if (!in || !out) {
        return Failed(E_FAIL, "reading the current types");
    }
    // The camera fills its frames at the input size, so a transform that settled on another one
    // cannot be fed. The output size is not compared; it is taken as read.
    if (!(in->size == camera)) {
        Negotiation result;
        result.hr = E_FAIL;
        result.error = "the transform took " + Describe(*in) + " as its input, not the camera's " +
                       std::to_string(camera.width) + "x" + std::to_string(camera.height);
        return result;
    }
    MFT_OUTPUT_STREAM_INFO info{};
    hr = transform->GetOutputStreamInfo(0, &info);
    if (FAILED(hr)) {
        return Failed(hr, "GetOutputStreamInfo");
    }
    // Without this flag the caller of ProcessOutput would have to allocate the output samples, so
    // such a transform is turned down before the first frame.
    if ((info.dwFlags & MFT_OUTPUT_STREAM_PROVIDES_SAMPLES) == 0) {
        Negotiation result;
        result.hr = E_FAIL;
        result.error =
            "the transform does not provide its output samples, which this frame "
            "server relies on";
        return result;
    }
    // The rate comes from the output type, and the frame durations are later computed from it.
    Negotiation result;
    result.format =
        StreamFormat{in->subtype, in->size, out->size, out->numerator, out->denominator};
    return result;
}

}  // namespace

Negotiation Negotiate(IMFTransform* transform, FrameFormat format, PixelSize camera,
                      PixelSize output, FrameRate rate)
{
    // Both lists are searched before either type is set, so a request that is not offered leaves
    // the transform's current types as they were.
    std::vector<Offered> outputs;
    HRESULT hr = EnumerateTypes(
        [&](DWORD index, IMFMediaType** type) {
            return transform->GetOutputAvailableType(0, index, type);
        },
        outputs);
    if (FAILED(hr)) {
        return Failed(hr, "GetOutputAvailableType");
    }
    const GUID subtype = SubtypeOf(format);
    const Offered* outputType = Find(outputs, subtype, output, rate);
    if (outputType == nullptr) {
        return NotOffered(outputs, "output", Wanted(format, output, rate));
    }
    std::vector<Offered> inputs;
    hr = EnumerateTypes(
        [&](DWORD index, IMFMediaType** type) {
            return transform->GetInputAvailableType(0, index, type);
        },
        inputs);
    if (FAILED(hr)) {
        return Failed(hr, "GetInputAvailableType");
    }
    // The rate must be the same on both sides, while the size may differ from the output's when
    // the transform upscales.
    const Offered* inputType = Find(inputs, subtype, camera, rate);
    if (inputType == nullptr) {
        return NotOffered(inputs, "input", Wanted(format, camera, rate));
    }
    // A flag of 0 sets the type for real instead of testing it. Input precedes output here, and
    // ReadBack must follow both, since it asks for the current type of each.
    hr = transform->SetInputType(0, inputType->type.Get(), 0);
    if (FAILED(hr)) {
        return Failed(hr, "SetInputType(" + Describe(inputType->format) + ")");
    }
    hr = transform->SetOutputType(0, outputType->type.Get(), 0);
    if (FAILED(hr)) {
        return Failed(hr, "SetOutputType(" + Describe(outputType->format) + ")");
    }
    return ReadBack(transform, camera);
}

}  // namespace veyra::frameserver
