/*
 * Writes a raw frame buffer to disk under a name built from prefix, size and pixel format.
 * dump_buffer has FormatOf choose a name pattern and a byte count, prints the path into a stack
 * buffer and hands both to dump_buffer_path, which can also be called alone. Nothing is kept
 * between calls, so a second dump with the same prefix, size and format replaces the first.
 */
#include "diagnostics/FrameDump.h"

#include "diagnostics/Log.h"
#include "platform/mf/Guids.h"
#include "platform/prefix/WindowsFile.h"

#include <algorithm>
#include <cstdio>

using veyra::Severity;

namespace {

constexpr std::size_t kPathBufferSize = 256;

// fileName is a printf pattern. The one snprintf call in dump_buffer feeds it prefix, width and
// height, so a new pattern must take %s, %d, %d in that order.
struct DumpFormat {
    const char* fileName;
    UINT32 length;
};

// The products wrap as the frame's 32-bit arithmetic does.
DumpFormat FormatOf(const GUID& subtype, UINT32 bufferLength, UINT32 width, UINT32 height)
{
    // 1280x720 gives 921600 pixels: at most 2764800 bytes as RGB24, 1843200 as YUY2, 1382400 as
    // I420 or NV12. 65536x65536 wraps to 0, and dump_buffer_path then writes nothing.
    const UINT32 pixels = width * height;
    if (subtype == MFVideoFormat_RGB24) {
        return {"%s_%dx%d.bgr24", std::min(bufferLength, pixels * 3)};
    }
    if (subtype == MFVideoFormat_YUY2) {
        return {"%s_%dx%d.yuy2", std::min(bufferLength, pixels * 2)};
    }
    if (subtype == MFVideoFormat_I420) {
        return {"%s_%dx%d_i420.yuv", std::min(bufferLength, pixels * 3 / 2)};
    }
    if (subtype == MFVideoFormat_NV12) {
        return {"%s_%dx%d.nv12", std::min(bufferLength, pixels * 3 / 2)};
    }
    if (subtype == MFVideoFormat_MJPG) {
        return {"%s_%dx%d.mjpg", bufferLength};
    }
    return {"%s_%dx%d.unknown_color_format", bufferLength};
}

}  // namespace

void dump_buffer(const char* szPathPrefix, const GUID& subtype, const BYTE* pBuffer,
                 UINT32 iBufferLen, UINT32 uiWidth, UINT32 uiHeight)
{
    char path[kPathBufferSize] = {};
    VEYRA_LOG(Severity::Info) << ">>>=== dump_buffer() szPathPrefix=[" << szPathPrefix
                              << "] iBufferLen=[" << iBufferLen << "] uiWidth=[" << uiWidth
                              << "] uiHeight=[" << uiHeight << "]";
    if (szPathPrefix == nullptr) {
        VEYRA_LOG(Severity::Info) << "Failed to dump_buffer() due to null pointer szPathPrefix";
    } else if (pBuffer == nullptr) {
        VEYRA_LOG(Severity::Info) << "Failed to dump_buffer() due to null pointer pBuffer";
    } else {
        const DumpFormat format = FormatOf(subtype, iBufferLen, uiWidth, uiHeight);
        // snprintf returns the length the full name needs even when it cuts it: 255 still leaves
        // room for the terminator, 256 does not.
        const int length = std::snprintf(path, sizeof path, format.fileName, szPathPrefix,
                                         static_cast<int>(uiWidth), static_cast<int>(uiHeight));
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
            // A cut name would be another file's: nothing is written.
            VEYRA_LOG(Severity::Warning) << "Failed to dump_buffer() due to a file path longer "
                                            "than 255 characters";
            path[0] = '\0';
        } else {
            // A length above INT_MAX turns negative here and is refused by the test for a length
            // below 1.
            dump_buffer_path(path, pBuffer, static_cast<int>(format.length));
        }
    }
    VEYRA_LOG(Severity::Info) << "<<<=== dump_buffer() szFilePath=[" << path << "]";
}

void dump_buffer_path(const char* szFilePath, const BYTE* pBuf, int iBufLen)
{
    if (szFilePath == nullptr || pBuf == nullptr || iBufLen < 1) {
        VEYRA_LOG(Severity::Warning)
            << "Failed to dump_buffer_path() due to invalid szFilePath/pBuf/iBufLen";
    } else {
        VEYRA_LOG(Severity::Info) << ">>>=== dump_buffer_path() szFilePath=[" << szFilePath
                                  << "] iBufLen=[" << iBufLen << "]";
        const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(szFilePath, "wb"));
        if (file != nullptr) {
            std::fwrite(pBuf, 1, static_cast<std::size_t>(iBufLen), file.get());
        }
    }
    VEYRA_LOG(Severity::Info) << "<<<=== dump_buffer_path()";
}
