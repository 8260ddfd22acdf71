#pragma once
// A transform object as the frame server sees it, a memory log, and the media
// types and samples a camera would hand in.

#include "diagnostics/MemorySink.h"
#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, UINT32 width, UINT32 height);
// A sample with `bufferCount` memory buffers of `bytes` each.
ComPtr<IMFSample> MakeSample(DWORD bufferCount = 1, DWORD bytes = 16);

class Mft0Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a further object, as a second pipeline of the process would.
    static ComPtr<IMFTransform> CreateTransform(CMft0** object = nullptr);

    // Both current types set, as after a successful negotiation.
    void SetTypes();

    // The functions that wrote the records whose message starts with `prefix`, in order.
    std::vector<std::string> FunctionsWith(std::string_view prefix) const;

    // Every construction reads and writes the settings in the registry of this prefix.
    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_;
    CMft0* mft_ = nullptr;
    ComPtr<IMFTransform> transform_;
};
