/*
 * Checks the frame dump functions by writing known bytes to Windows paths and reading the files
 * back through the host folder behind them. The log is captured as well, so the tests can tell
 * which function refused a call and in what order messages came. Each test gets its own prefix,
 * which lets an empty dumps folder prove that nothing was written.
 */
#include "diagnostics/FrameDump.h"
#include "platform/mf/Guids.h"
#include "tests/diagnostics/LogCapture.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using veyra::Severity;
using veyra::test::FileContent;

class FrameDumpTest : public LogCapture {
protected:
    void SetUp() override
    {
        install();
        std::filesystem::create_directories(prefix_.Path() / "drive_c" / "dumps");
        // Byte i holds i modulo 256, so a file that starts at the wrong offset or has the wrong
        // length differs from FrameBytes.
        std::iota(frame_.begin(), frame_.end(), 0);
    }
    // Gives the host's path for a file the code under test knows as C:\dumps\name; an empty name
    // gives the folder itself.
    std::filesystem::path Host(const std::string& name) const
    {
        return prefix_.Path() / "drive_c" / "dumps" / name;
    }
    std::string FrameBytes(std::size_t count) const
    {
        return std::string(frame_.begin(), frame_.begin() + static_cast<long>(count));
    }

    veyra::test::TemporaryPrefix prefix_;
    std::vector<BYTE> frame_ = std::vector<BYTE>(1'000'000);
};

// YUY2 takes two bytes a pixel: 640 x 480 x 2 = 614400, so the rest of the 1000000 bytes offered
// must stay out of the file. The exact message list also shows that dump_buffer_path runs inside
// dump_buffer.
TEST_F(FrameDumpTest, Yuy2FrameIsCutToItsSizeAndNamedByIt)
{
    dump_buffer("C:\\dumps\\frame", MFVideoFormat_YUY2, frame_.data(), 1'000'000, 640, 480);
    EXPECT_EQ(FileContent(Host("frame_640x480.yuy2")), FrameBytes(614'400));
    const std::vector<std::string> messages = sink_->messages();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            ">>>=== dump_buffer() szPathPrefix=[C:\\dumps\\frame] "
                            "iBufferLen=[1000000] uiWidth=[640] uiHeight=[480]",
                            ">>>=== dump_buffer_path() szFilePath=[C:\\dumps\\frame_640x480.yuy2] "
                            "iBufLen=[614400]",
                            "<<<=== dump_buffer_path()",
                            "<<<=== dump_buffer() szFilePath=[C:\\dumps\\frame_640x480.yuy2]",
                        }));
    EXPECT_EQ(sink_->records()[0].function, "dump_buffer");
    EXPECT_EQ(sink_->records()[1].function, "dump_buffer_path");
}

// A 4 x 2 frame has 8 pixels: 24 bytes at three a pixel, 16 at two and 12 at one and a half. MJPG
// and the unrecognised H264 have no length that follows from the size, so all 100 bytes given are
// written.
TEST_F(FrameDumpTest, EachFormatHasItsNameAndLength)
{
    const struct {
        const GUID& subtype;
        const char* name;
        std::size_t length;
    } cases[] = {
        {MFVideoFormat_RGB24, "f_4x2.bgr24", 24},
        {MFVideoFormat_YUY2, "f_4x2.yuy2", 16},
        {MFVideoFormat_I420, "f_4x2_i420.yuv", 12},
        {MFVideoFormat_NV12, "f_4x2.nv12", 12},
        {MFVideoFormat_MJPG, "f_4x2.mjpg", 100},
        {MFVideoFormat_H264, "f_4x2.unknown_color_format", 100},
    };
    for (const auto& c : cases) {
        dump_buffer("C:\\dumps\\f", c.subtype, frame_.data(), 100, 4, 2);
        EXPECT_EQ(FileContent(Host(c.name)), FrameBytes(c.length)) << c.name;
    }
}

TEST_F(FrameDumpTest, ZeroSizedFrameWritesNoFile)
{
    for (const GUID* subtype :
         {&MFVideoFormat_RGB24, &MFVideoFormat_YUY2, &MFVideoFormat_I420, &MFVideoFormat_NV12}) {
        // Cleared for each format, so that a message left by the previous one cannot satisfy the
        // check.
        sink_->clear();
        // A width of 0 makes the computed length 0 whatever the 100 bytes offered, and
        // dump_buffer_path refuses that length.
        dump_buffer("C:\\dumps\\empty", *subtype, frame_.data(), 100, 0, 480);
        EXPECT_TRUE(
            sink_->contains("Failed to dump_buffer_path() due to invalid szFilePath/pBuf/iBufLen"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(Host("")));
}

TEST_F(FrameDumpTest, NullArgumentsAreLoggedAndWriteNothing)
{
    dump_buffer(nullptr, MFVideoFormat_YUY2, frame_.data(), 100, 4, 2);
    EXPECT_TRUE(sink_->contains("Failed to dump_buffer() due to null pointer szPathPrefix"));
    EXPECT_TRUE(sink_->contains("<<<=== dump_buffer() szFilePath=[]"));
    EXPECT_TRUE(
        sink_->contains(">>>=== dump_buffer() szPathPrefix=[(null)] iBufferLen=[100] "
                        "uiWidth=[4] uiHeight=[2]"));
    dump_buffer("C:\\dumps\\f", MFVideoFormat_YUY2, nullptr, 100, 4, 2);
    EXPECT_TRUE(sink_->contains("Failed to dump_buffer() due to null pointer pBuffer"));
    dump_buffer_path(nullptr, frame_.data(), 10);
    dump_buffer_path("C:\\dumps\\g", nullptr, 10);
    dump_buffer_path("C:\\dumps\\g", frame_.data(), 0);
    // Exactly three, one for each direct call: the two dump_buffer calls above must have stopped
    // before reaching dump_buffer_path.
    EXPECT_EQ(sink_->count("Failed to dump_buffer_path() due to invalid szFilePath/pBuf/iBufLen"),
              3u);
    EXPECT_TRUE(std::filesystem::is_empty(Host("")));
}

TEST_F(FrameDumpTest, ExistingFileIsReplaced)
{
    // The old file is longer than the new content, so a write that failed to truncate would leave
    // 490 old bytes behind.
    std::ofstream(Host("old.bin"), std::ios::binary) << std::string(500, 'q');
    dump_buffer_path("C:\\dumps\\old.bin", frame_.data(), 10);
    EXPECT_EQ(FileContent(Host("old.bin")), FrameBytes(10));
}

TEST_F(FrameDumpTest, NameTooLongForItsBufferIsNotWrittenCut)
{
    // The prefix has 9 + 250 = 259 characters, and the suffix _4x2.yuy2 brings the name to 268.
    // The empty path in the closing message shows that the name was dropped rather than shortened.
    const std::string prefix = "C:\\dumps\\" + std::string(250, 'n');
    dump_buffer(prefix.c_str(), MFVideoFormat_YUY2, frame_.data(), 100, 4, 2);
    EXPECT_TRUE(std::filesystem::is_empty(Host("")));
    EXPECT_TRUE(sink_->contains("<<<=== dump_buffer() szFilePath=[]"));
}

TEST_F(FrameDumpTest, WithoutALoggerFilesAreStillWritten)
{
    // Removes the logger that SetUp installed, so the dump has to work with nobody receiving its
    // messages.
    veyra::UninstallLogger();
    dump_buffer("C:\\dumps\\quiet", MFVideoFormat_YUY2, frame_.data(), 16, 4, 2);
    EXPECT_EQ(FileContent(Host("quiet_4x2.yuy2")), FrameBytes(16));
}

}  // namespace
