/*
 * Runs DebugDumpMfMediaBuf on media buffers and compares the outcome with the files on disk. The
 * fixture makes a dumps folder inside the temporary prefix; a test hands the transform a path
 * below C:\dumps and looks at the same place through Host. MJPG content is written to a file, YUY2
 * only leaves a log record, and a failed lock or a missing buffer comes back as an error.
 */
#include "tests/support/ToolRun.h"
#include "tests/transform/CountingMediaBuffer.h"
#include "tests/transform/Mft0Fixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

class Mft0BufferDumpTest : public Mft0Test {
protected:
    void SetUp() override
    {
        Mft0Test::SetUp();
        std::filesystem::create_directories(prefix_.Path() / "drive_c" / "dumps");
    }
    std::filesystem::path Host(const std::string& name) const
    {
        // An empty name yields the folder itself, which the tests that expect no dump pass to
        // is_empty.
        return prefix_.Path() / "drive_c" / "dumps" / name;
    }
};

TEST_F(Mft0BufferDumpTest, MjpgBufferIsDumpedThroughItsLock)
{
    ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(MFCreateMemoryBuffer(4096, buffer.ReleaseAndGetAddressOf()), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(&data, nullptr, nullptr), S_OK);
    // The bytes wrap after 255, so byte 1233, the last one dumped, is 1233 - 4 * 256 = 209. All
    // 4096 bytes are filled but only 1234 become the current length, so a dump of the whole
    // capacity would differ from expected.
    std::iota(data, data + 4096, 0);
    const std::string expected(data, data + 1234);
    buffer->Unlock();
    buffer->SetCurrentLength(1234);
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_MJPG, 640, 480);

    // The transform completes the name from the type: "in" becomes in_640x480.mjpg.
    EXPECT_EQ(mft_->DebugDumpMfMediaBuf(buffer.Get(), "C:\\dumps\\in", type.Get()), S_OK);
    EXPECT_EQ(veyra::test::FileContent(Host("in_640x480.mjpg")), expected);
    EXPECT_TRUE(log_->contains("====== DebugDumpMfMediaBuf() stSubType=[MFVideoFormat_MJPG]"));
    EXPECT_EQ(log_->messages().back(), "<<<=== DebugDumpMfMediaBuf()");
    // Left unlocked: another lock works.
    EXPECT_EQ(buffer->Lock(&data, nullptr, nullptr), S_OK);
    buffer->Unlock();
}

TEST_F(Mft0BufferDumpTest, FailedLockIsTheResult)
{
    auto* buffer = new CountingMediaBuffer(64, false);
    const ComPtr<IMFMediaBuffer> owner(buffer);
    // The ComPtr took a reference of its own, so this gives up the one from new. The bare pointer
    // stays usable for the counters as long as owner lives.
    buffer->Release();
    buffer->lockResult = E_ACCESSDENIED;
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_MJPG, 8, 8);
    EXPECT_EQ(mft_->DebugDumpMfMediaBuf(buffer, "C:\\dumps\\in", type.Get()), E_ACCESSDENIED);
    EXPECT_TRUE(log_->contains("Failed pMediaBufInput()"));
    // An Unlock may only follow a Lock that succeeded.
    EXPECT_EQ(buffer->unlocks, 0);
    EXPECT_TRUE(std::filesystem::is_empty(Host("")));
}

TEST_F(Mft0BufferDumpTest, OtherFormatsAreNotDumped)
{
    const ComPtr<IMFSample> sample = MakeSample(1, 64);
    ComPtr<IMFMediaBuffer> buffer;
    sample->GetBufferByIndex(0, buffer.ReleaseAndGetAddressOf());
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 4, 4);
    EXPECT_EQ(mft_->DebugDumpMfMediaBuf(buffer.Get(), "C:\\dumps\\in", type.Get()), S_OK);
    EXPECT_TRUE(log_->contains("====== DebugDumpMfMediaBuf() NOT Implement"));
    EXPECT_TRUE(std::filesystem::is_empty(Host("")));
}

TEST_F(Mft0BufferDumpTest, MissingBufferOrTypeFails)
{
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_MJPG, 4, 4);
    EXPECT_EQ(mft_->DebugDumpMfMediaBuf(nullptr, "C:\\dumps\\in", type.Get()), E_FAIL);
    EXPECT_EQ(mft_->DebugDumpMfMediaBuf(nullptr, "C:\\dumps\\in", nullptr), E_FAIL);
    // One identical record per call, whether only the buffer or both pointers are null.
    EXPECT_EQ(log_->count("Failed to DebugDumpMfMediaBuf() due to null pointer pMediaType or "
                          "pMediaBufIn"),
              2u);
    EXPECT_TRUE(log_->contains("pMediaType=[NULL]"));
    EXPECT_EQ(log_->records().back().function, "CMft0::DebugDumpMfMediaBuf");
}

}  // namespace
