/*
 * Shares one settings record between threads without letting a reader lock: store marks the words
 * as in flux, replaces them and marks them whole, while load repeats its copy until nothing
 * changed around it. Both go through a local word array, so callers handle plain records.
 */
#include "settings/SettingsCell.h"

#include <cstring>
#include <thread>

SettingsCell::SettingsCell() : SettingsCell(DmftSettings{}) {}

// Relaxed stores are enough while no other thread can reach the object; sequence_ starts even, so
// the first load succeeds.
SettingsCell::SettingsCell(const DmftSettings& initial)
{
    std::uint32_t words[kWordCount];
    std::memcpy(words, &initial, sizeof(words));
    for (std::size_t i = 0; i < kWordCount; ++i) {
        words_[i].store(words[i], std::memory_order_relaxed);
    }
}

DmftSettings SettingsCell::load() const noexcept
{
    std::uint32_t words[kWordCount];
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1u) != 0) {
            std::this_thread::yield();
            continue;
        }
        for (std::size_t i = 0; i < kWordCount; ++i) {
            words[i] = words_[i].load(std::memory_order_relaxed);
        }
        // Keeps the word reads ahead of the second number read; otherwise a mixed copy could pass.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            break;
        }
    }
    DmftSettings settings;
    std::memcpy(&settings, words, sizeof(words));
    return settings;
}

void SettingsCell::store(const DmftSettings& settings) noexcept
{
    std::uint32_t words[kWordCount];
    std::memcpy(words, &settings, sizeof(words));

    std::lock_guard lock(writer_);
    const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    // Puts the odd number ahead of the words: with 4, 5, 6, a reader meeting a new word cannot
    // still find 4.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < kWordCount; ++i) {
        words_[i].store(words[i], std::memory_order_relaxed);
    }
    sequence_.store(sequence + 2, std::memory_order_release);
}
