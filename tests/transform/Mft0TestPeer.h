/*
 * Gives tests static access to the members of a CMft0 object passed in by reference. Setters write
 * fields directly and so skip the checks and side effects of the public calls, which leaves it to
 * the test to set up a consistent state. Getters hand out references into the object or plain
 * values, so a returned reference is valid only as long as the object lives.
 */
#pragma once
// Reaches into CMft0 where a test must set up state that only negotiation or
// the frame path would otherwise produce.

#include "transform/Mft0.h"

struct Mft0TestPeer {
    static void SetCurrentTypes(CMft0& mft, IMFMediaType* input, IMFMediaType* output)
    {
        // Neither type is matched against the camera's list here, and the upscale field is left
        // alone; a test that needs it calls SetUpscale as well.
        mft.m_pInputType = ComPtr<IMFMediaType>(input);
        mft.m_pOutputType = ComPtr<IMFMediaType>(output);
    }

    static const FrameRecord& Frame(const CMft0& mft) { return mft.m_frameRecord; }
    static void SetUpscale(CMft0& mft, bool upscale) { mft.m_frameRecord.upscale = upscale; }

    static const Connection& Plugins(const CMft0& mft) { return mft.m_connection; }
    static void SetPlugins(CMft0& mft, std::vector<Transform*> plugins)
    {
        // Replaces the whole list, including what the construction loaded.
        mft.m_connection.m_transforms = std::move(plugins);
    }

    static HRESULT OnProcessOutput(CMft0& mft, IMFMediaBuffer* in, IMFMediaBuffer* out)
    {
        return mft.OnProcessOutput(in, out);
    }
    static std::int64_t DecodedStamp(const CMft0& mft) { return mft.m_tsDecoded; }
    static const cv::Mat& FirstImage(const CMft0& mft) { return mft.m_matFrame; }
    static const cv::Mat& SecondImage(const CMft0& mft) { return mft.m_matWork; }

    struct Stamps {
        std::int64_t processStart;
        std::int64_t decoded;
        std::int64_t transformed;
        std::int64_t encoded;
        std::int64_t processEnd;
    };
    static void SetStamps(CMft0& mft, const Stamps& stamps)
    {
        mft.m_tsProcessStart = stamps.processStart;
        mft.m_tsDecoded = stamps.decoded;
        mft.m_tsTransformed = stamps.transformed;
        mft.m_tsEncoded = stamps.encoded;
        mft.m_tsProcessEnd = stamps.processEnd;
    }
    static std::int64_t ProcessStart(const CMft0& mft) { return mft.m_tsProcessStart; }
    static std::int64_t ProcessEnd(const CMft0& mft) { return mft.m_tsProcessEnd; }

    // Tells only whether a sample is held, without handing out a pointer or changing its reference
    // count.
    static bool HoldsSample(const CMft0& mft) { return static_cast<bool>(mft.m_pSample); }

    static HRESULT GetDefaultStride(CMft0& mft, LONG* stride)
    {
        return mft.GetDefaultStride(stride);
    }

    static bool HoldsSourceTransform(const CMft0& mft)
    {
        return static_cast<bool>(mft.m_pSourceTransform);
    }
};
