/*
 * Declares the media type interface on top of IMFAttributes, so a format's properties live in the
 * attribute store and the methods here give answers derived from it.
 */
#pragma once
// IMFMediaType: an attribute store that describes a stream format.

#include "platform/mf/Attributes.h"

// Flags that IMFMediaType::IsEqual reports.
constexpr DWORD MF_MEDIATYPE_EQUAL_MAJOR_TYPES = 0x00000001;
constexpr DWORD MF_MEDIATYPE_EQUAL_FORMAT_TYPES = 0x00000002;
// The flags are separate bits: 0x7 means that major type, subtype and format data match while the
// user data differs.
constexpr DWORD MF_MEDIATYPE_EQUAL_FORMAT_DATA = 0x00000004;
constexpr DWORD MF_MEDIATYPE_EQUAL_FORMAT_USER_DATA = 0x00000008;

struct IMFMediaType : IMFAttributes {
    VEYRA_INTERFACE_ID(0x44ae0fa8, 0xea31, 0x4109, 0x8d, 0x2e, 0x4c, 0xae, 0x49, 0x97, 0xc5, 0x55);

    virtual HRESULT STDMETHODCALLTYPE GetMajorType(GUID* pguidMajorType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) = 0;
    // Different types give S_FALSE, which is a success code, so SUCCEEDED does not prove equality;
    // compare with S_OK or test the flags.
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IMFMediaType* pIMediaType, DWORD* pdwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRepresentation(GUID guidRepresentation,
                                                        LPVOID* ppvRepresentation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeRepresentation(GUID guidRepresentation,
                                                         LPVOID pvRepresentation) = 0;

protected:
    ~IMFMediaType() = default;
};

inline constexpr IID IID_IMFMediaType = IMFMediaType::kIid;
