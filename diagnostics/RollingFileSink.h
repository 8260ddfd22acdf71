#pragma once
// The appender of the system's log file: records in the record format, CR LF
// line ends, UTF-8 with a byte-order mark at the head of a new file, rolled
// over to generations "<base>.1.<ext>" and "<base>.2.<ext>" when the file has
// grown beyond its limit.
//
// The file is opened at the first record (appended to when it exists) and,
// when that fails, never tried again: every record is then dropped. Before
// every record but the very first the size counted so far (the size found at
// opening plus every byte written) is tested, and a file over the limit rolls
// over first; a record is always written whole. One lock serialises writes
// and roll-overs for every logger that shares the sink.

#include "veyra/LogSeverity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

namespace veyra {

class RollingFileSink final : public spdlog::sinks::sink {
public:
    // windowsPath names the file in the platform prefix; the generations are
    // named by splitting it at its last "."; maxFiles counts the current file.
    RollingFileSink(std::string_view windowsPath, std::uint64_t maxFileSize, int maxFiles);
    ~RollingFileSink() override;

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override {}
    // The file's format is the system's own: a logger cannot change it.
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    // Writes one formatted record line (ending in LF) from a signal handler:
    // no allocation, and no waiting beyond a moment for the lock, which the
    // interrupted code may hold. False when the lock stayed taken or the line
    // is too long for the handler's buffer (kMaxSignalLine).
    bool WriteFromSignalHandler(std::string_view line);
    static constexpr std::size_t kMaxSignalLine = 2048;

    // The Windows name of generation n (0 is the current file).
    static std::string GenerationName(std::string_view windowsPath, int generation);

private:
    enum class FileState { NotOpened, Open, Failed };

    // Each expects mutex_ held.
    void WriteRecord(std::string_view line);
    bool Open();
    void RollOver();
    void WriteWhole(const char* bytes, std::size_t size);

    std::mutex mutex_;
    const std::unique_ptr<spdlog::formatter> formatter_;  // used under mutex_
    const std::uint64_t maxFileSize_;
    const int maxFiles_;
    // Host paths of the generations, mapped once so that a roll-over from a
    // signal handler needs no allocation; empty when the prefix refuses the path.
    std::filesystem::path generations_[8];
    int generationCount_ = 0;

    FileState state_ = FileState::NotOpened;
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    bool wroteRecord_ = false;
};

}  // namespace veyra
