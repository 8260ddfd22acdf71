#pragma once
// Reaches into CMft0 where a test must set up state that only negotiation or
// the frame path would otherwise produce.

#include "transform/Mft0.h"

struct Mft0TestPeer {
    static void SetCurrentTypes(CMft0& mft, IMFMediaType* input, IMFMediaType* output)
    {
        mft.m_pInputType = ComPtr<IMFMediaType>(input);
        mft.m_pOutputType = ComPtr<IMFMediaType>(output);
    }

    static const FrameRecord& Frame(const CMft0& mft) { return mft.m_frameRecord; }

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

    static bool HoldsSample(const CMft0& mft) { return static_cast<bool>(mft.m_pSample); }
};
