/*
 * Turns a VideoFormat into a media type object. CreateVideoType creates an empty type, Describe
 * fills in the attributes, and the caller receives the object only if every step succeeded;
 * otherwise *type stays null and the half-filled object is released.
 */
#include "tools/devicestream/VideoFormat.h"

#include "platform/mf/MfApi.h"

namespace veyra::devicestream {

namespace {

constexpr UINT32 kInterlaceProgressive = 2;  // MFVideoInterlace_Progressive

HRESULT Describe(IMFMediaType* type, const VideoFormat& format)
{
    HRESULT hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) {
        hr = type->SetGUID(MF_MT_SUBTYPE, format.subtype);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeSize(type, MF_MT_FRAME_SIZE, format.width, format.height);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeRatio(type, MF_MT_FRAME_RATE, format.frameRateNumerator,
                                 format.frameRateDenominator);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    }
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT32(MF_MT_INTERLACE_MODE, kInterlaceProgressive);
    }
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
    }
    LONG stride = 0;
    // The stride is worked out only when something below uses it: the default stride attribute or
    // the YUY2 sample size.
    if (SUCCEEDED(hr) && (format.defaultStride || format.subtype == MFVideoFormat_YUY2)) {
        hr = MFGetStrideForBitmapInfoHeader(format.subtype.Data1, format.width, &stride);
    }
    if (SUCCEEDED(hr) && format.defaultStride) {
        // The attribute is unsigned, so a negative stride would be stored as its bit pattern.
        hr = type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    }
    if (SUCCEEDED(hr) && format.subtype == MFVideoFormat_YUY2) {
        // YUY2 takes two bytes per pixel: 640x480 has a stride of 1280 and a sample of 1280 * 480
        // = 614400 bytes.
        hr = type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, 1);
        if (SUCCEEDED(hr)) {
            hr = type->SetUINT32(MF_MT_SAMPLE_SIZE, static_cast<UINT32>(stride) * format.height);
        }
    }
    return hr;
}

}  // namespace

HRESULT CreateVideoType(const VideoFormat& format, IMFMediaType** type)
{
    if (type == nullptr) {
        return E_POINTER;
    }
    *type = nullptr;
    ComPtr<IMFMediaType> created;
    HRESULT hr = MFCreateMediaType(created.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = Describe(created.Get(), format);
    }
    if (SUCCEEDED(hr)) {
        *type = created.Detach();
    }
    return hr;
}

}  // namespace veyra::devicestream
