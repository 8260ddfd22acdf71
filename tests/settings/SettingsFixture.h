#pragma once
// A prefix and a memory log of a test's own, with the settings value of its registry.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "veyra/DmftSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace veyra::test {

inline const std::u16string kSettingsKey = u"SOFTWARE\\Tavrel\\Veyra\\Settings";
inline const std::u16string kSettingsValue = u"1.2";

inline std::string RecordBytes(const DmftSettings& settings)
{
    return std::string(reinterpret_cast<const char*>(&settings), sizeof(settings));
}

inline DmftSettings RecordFromBytes(const std::string& bytes)
{
    DmftSettings settings;
    std::memcpy(&settings, bytes.data(), std::min(bytes.size(), sizeof(settings)));
    return settings;
}

// A record whose every field differs from the defaults and from every other
// field, so that a test sees exactly which fields an operation wrote.
inline DmftSettings MarkedRecord()
{
    DmftSettings s;
    std::uint32_t words[sizeof(DmftSettings) / 4];
    std::memcpy(words, &s, sizeof(s));
    for (std::size_t i = 0; i < std::size(words); ++i) {
        if (i < 2 || i >= 10) {
            words[i] = 1000 + static_cast<std::uint32_t>(i);
        }
    }
    std::memcpy(&s, words, sizeof(s));
    return s;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug)); }
    void TearDown() override { veyra::UninstallLogger(); }

    // Stores raw bytes as the settings value, creating its key.
    static void StoreValue(DWORD type, const std::string& bytes)
    {
        Key key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, kSettingsKey, key), kSuccess);
        ASSERT_EQ(SetBytes(key.Get(), kSettingsValue, type, bytes), kSuccess);
    }

    // The stored value's bytes; the result code of the first failure otherwise.
    static LONG ReadValue(std::string& bytes, DWORD* type = nullptr)
    {
        Key key;
        if (const LONG opened = OpenKey(HKEY_CURRENT_USER, kSettingsKey, key, KEY_READ);
            opened != kSuccess) {
            return opened;
        }
        return QueryBytes(key.Get(), kSettingsValue, bytes, type);
    }

    // The records written by one function, in order.
    std::vector<veyra::LoggedRecord> RecordsOf(const std::string& function) const
    {
        std::vector<veyra::LoggedRecord> found;
        for (const veyra::LoggedRecord& record : log_->records()) {
            if (record.function == function) {
                found.push_back(record);
            }
        }
        return found;
    }

    TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

}  // namespace veyra::test
