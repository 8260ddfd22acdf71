#pragma once
// The 112-byte values the racing writers store: each names its writer and its
// write, and the rest of its bytes follow from those two, so that a value made
// of parts of two writes is seen at once.

#include <cstddef>
#include <optional>
#include <string>

namespace veyra::test {

constexpr std::size_t kRaceValueSize = 112;

inline std::string RacePattern(unsigned writer, unsigned write)
{
    std::string bytes(kRaceValueSize, '\0');
    bytes[0] = static_cast<char>(writer);
    bytes[1] = static_cast<char>(write & 0xFF);
    bytes[2] = static_cast<char>((write >> 8) & 0xFF);
    bytes[3] = static_cast<char>((write >> 16) & 0xFF);
    for (std::size_t i = 4; i < kRaceValueSize; ++i) {
        bytes[i] = static_cast<char>((i * 31 + writer * 7 + write * 13) & 0xFF);
    }
    return bytes;
}

struct RaceWrite {
    unsigned writer;
    unsigned write;
};

// The write a value is, or none when it is not one of the patterns.
inline std::optional<RaceWrite> DecodeRacePattern(const std::string& bytes)
{
    if (bytes.size() != kRaceValueSize) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return unsigned{static_cast<unsigned char>(bytes[i])}; };
    const RaceWrite write{byte(0), byte(1) | (byte(2) << 8) | (byte(3) << 16)};
    if (bytes != RacePattern(write.writer, write.write)) {
        return std::nullopt;
    }
    return write;
}

}  // namespace veyra::test
