// The cell that holds the settings record in force, shared by its writers and
// the frame path's readers.

#include "settings/SettingsCell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// Readers on the frame path see one record or the other, never a mix.
TEST(SettingsCellTest, ReadersNeverSeeAHalfWrittenRecord)
{
    DmftSettings first;
    DmftSettings second;
    std::uint32_t words[28];
    for (std::uint32_t i = 2; i < 28; ++i) {
        words[i] = 0x11111111u * (i % 7 + 1);
    }
    std::memcpy(reinterpret_cast<char*>(&second) + 8, words + 2, sizeof(second) - 8);

    SettingsCell cell(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            cell.store(i % 2 == 0 ? second : first);
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const DmftSettings seen = cell.load();
            if (std::memcmp(&seen, &first, sizeof(seen)) != 0 &&
                std::memcmp(&seen, &second, sizeof(seen)) != 0) {
                ++torn;
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
