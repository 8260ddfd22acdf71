#pragma once
// Holds the settings record in force, shared by the settings writers (the
// constructing thread, the remote-control threads) and the frame path.

#include "veyra/DmftSettings.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// A sequence lock over the record's 28 words. Readers never block and never see
// a record that is half old and half new: a reader copies the words between two
// reads of the sequence number and retries when a writer was active (odd number)
// or finished in between (changed number). Words are atomics, so the racing
// copy is well defined; the fences order the words against the sequence number.
// Writers are serialised by a mutex; they are rare (start-up, remote commands).
// A load costs 28 relaxed loads and two acquires on the frame path.
class SettingsCell {
public:
    SettingsCell();
    explicit SettingsCell(const DmftSettings& initial);
    SettingsCell(const SettingsCell&) = delete;
    SettingsCell& operator=(const SettingsCell&) = delete;

    DmftSettings load() const noexcept;
    void store(const DmftSettings& settings) noexcept;

private:
    static constexpr std::size_t kWordCount = sizeof(DmftSettings) / sizeof(std::uint32_t);

    std::mutex writer_;
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint32_t> words_[kWordCount];
};
