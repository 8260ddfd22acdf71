/*
 * Shows a frame count and the average rate since construction on one terminal line. Update can be
 * called for every frame because it draws only when the interval since the last drawing has
 * passed, while Finish draws regardless and ends the line.
 */
#include "tools/frameserver/ProgressLine.h"

namespace veyra::frameserver {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{200};

}  // namespace

ProgressLine::ProgressLine(bool enabled, std::uint64_t total, std::FILE* terminal)
    : enabled_(enabled),
      total_(total),
      terminal_(terminal),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_)
{
}

void ProgressLine::Update(std::uint64_t done)
{
    const auto now = std::chrono::steady_clock::now();
    // lastDrawn_ begins at the start time, so nothing appears during the first 200 ms.
    if (enabled_ && now - lastDrawn_ >= kRedrawInterval) {
        Draw(done, now);
    }
}

void ProgressLine::Finish(std::uint64_t done)
{
    if (enabled_) {
        Draw(done, std::chrono::steady_clock::now());
        std::fputc('\n', terminal_);
        std::fflush(terminal_);
    }
}

void ProgressLine::Draw(std::uint64_t done, std::chrono::steady_clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // An average over the whole run: 90 frames after 3 seconds give 30.0.
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    // The carriage return redraws the line in place; the blanks cover a longer
    // previous text.
    if (total_ == 0) {
        std::fprintf(terminal_, "\rframe %llu  %.1f fps   ", static_cast<unsigned long long>(done),
                     rate);
    } else {
        std::fprintf(terminal_, "\rframe %llu/%llu  %.1f fps   ",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                     rate);
    }
    // The text has no newline, so a buffered stream could hold it back without this.
    std::fflush(terminal_);
    lastDrawn_ = now;
}

}  // namespace veyra::frameserver
