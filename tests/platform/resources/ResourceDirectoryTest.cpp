/*
 * Checks the parser of the resource directory and the search for the ELF note that holds it. The
 * intact directory comes from the probe library's file; the tests then shorten or overwrite copies
 * of it and hand them to Parse. A damaged copy may be refused or accepted, but the entries of an
 * accepted one must lie within the bytes given. The last two tests cover the forms of a resource
 * argument and notes built by hand.
 */
#include "platform/com/HResult.h"
#include "platform/resources/ElfNotes.h"
#include "platform/resources/ResourceDirectory.h"
#include "platform/resources/ResourceFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using veyra::resources::ResourceDirectory;
using veyra::resources::ResourceId;

// The probe library's own directory, as its file holds it.
std::vector<std::uint8_t> ProbeDirectory()
{
    const auto note = veyra::resources::FileResourceNote(RESOURCE_PROBE_LIBRARY);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. Without a note the caller gets an empty vector.
    EXPECT_TRUE(note && !note->empty());
    return note.value_or(std::vector<std::uint8_t>{});
}

// Every entry of a directory lies inside the bytes it was read from.
void ExpectInside(const ResourceDirectory& directory, const std::vector<std::uint8_t>& bytes)
{
    // The entries are views into the buffer that was parsed, not copies, so the vector has to
    // outlive the directory.
    for (const auto& entry : directory.Entries()) {
        EXPECT_GE(entry.data.data(), bytes.data());
        EXPECT_LE(entry.data.data() + entry.data.size(), bytes.data() + bytes.size());
    }
}

TEST(ResourceDirectory, ReadsTheCompiledDirectory)
{
    const std::vector<std::uint8_t> bytes = ProbeDirectory();
    const auto directory = ResourceDirectory::Parse(bytes);
    ASSERT_TRUE(directory);
    // Three files, their German twin, the version block and two string tables.
    EXPECT_EQ(directory->Entries().size(), 7u);
    const auto found =
        directory->Find(ResourceId::Name(u"custom"), ResourceId::Name(u"GREETING"), 0);
    ASSERT_NE(found.entry, nullptr);
    // The comparison takes in the length, so the data must end with the text, without a terminator
    // or a line break.
    EXPECT_EQ(std::string(found.entry->data.begin(), found.entry->data.end()),
              "Hello from a named resource");
    ExpectInside(*directory, bytes);
}

TEST(ResourceDirectory, EveryCutIsRefusedOrStaysInside)
{
    const std::vector<std::uint8_t> whole = ProbeDirectory();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // Each cut is a vector of its own, so entries are measured against the shortened end and
        // not against the whole directory.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
        if (const auto directory = ResourceDirectory::Parse(cut)) {
            ExpectInside(*directory, cut);
        }
    }
}

TEST(ResourceDirectory, DamagedNumbersAreRefusedOrStayInside)
{
    const std::vector<std::uint8_t> whole = ProbeDirectory();
    // Overwrites one 32-bit word at a time within the first 256 bytes, each time in a fresh copy.
    // The values are zero, the largest signed number, the sign bit alone and all bits set, which
    // push sums of offsets and sizes towards overflow.
    for (std::size_t at = 0; at + 4 <= whole.size() && at < 256; at += 4) {
        for (const std::uint32_t damage : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            std::vector<std::uint8_t> damaged = whole;
            std::memcpy(damaged.data() + at, &damage, sizeof damage);
            if (const auto directory = ResourceDirectory::Parse(damaged)) {
                ExpectInside(*directory, damaged);
            }
        }
    }
}

TEST(ResourceDirectory, RefusesOtherFormats)
{
    std::vector<std::uint8_t> bytes = ProbeDirectory();
    // Fatal, since the lines below index bytes 0 and 4.
    ASSERT_GE(bytes.size(), 8u);
    bytes[0] ^= 1;  // magic
    EXPECT_FALSE(ResourceDirectory::Parse(bytes));
    // Flipping the same bit again restores the magic, so that the version is the only thing wrong
    // in the second attempt.
    bytes[0] ^= 1;
    bytes[4] = 2;  // format version
    EXPECT_FALSE(ResourceDirectory::Parse(bytes));
}

TEST(ResourceId, ArgumentForms)
{
    // An integer id arrives as a small number in the pointer itself, and "#101" is its text form.
    // After the "#" the rest must be a decimal number that fits 16 bits, so 65536 is refused, just
    // above the limit of 65535.
    EXPECT_EQ(ResourceId::FromArgument(reinterpret_cast<LPCWSTR>(101)), ResourceId::Integer(101));
    EXPECT_EQ(ResourceId::FromArgument(u"#101"), ResourceId::Integer(101));
    EXPECT_EQ(ResourceId::FromArgument(u"Registry"), ResourceId::Name(u"REGISTRY"));
    EXPECT_EQ(ResourceId::FromArgument(u"#1x"), std::nullopt);
    EXPECT_EQ(ResourceId::FromArgument(u"#65536"), std::nullopt);
    EXPECT_EQ(ResourceId::FromArgument(nullptr), std::nullopt);
}

TEST(ResourceNote, MalformedNotesFindNothing)
{
    struct Case {
        std::vector<std::uint32_t> words;
    };
    // name size, descriptor size, type, then the name "Veyra\0" in two words.
    constexpr std::uint32_t kVeyr = 0x72796556;
    constexpr std::uint32_t kA = 0x00000061;
    // In order: a descriptor size far beyond the data; a name size that wraps to 0 when rounded up
    // to a multiple of 4 in 32 bits; a wrong type; a name size that leaves out the terminator; and
    // a header cut after two of its three words.
    const Case cases[] = {
        {{6, 0xFFFFFFF0, 1, kVeyr, kA}},
        {{0xFFFFFFFF, 4, 1, kVeyr, kA, 0}},
        {{6, 4, 2, kVeyr, kA, 0}},
        {{5, 4, 1, kVeyr, kA, 0}},
        {{6, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.words.size() * 4);
        std::memcpy(bytes.data(), c.words.data(), bytes.size());
        EXPECT_TRUE(veyra::resources::FindResourceNote(bytes, 4).empty());
    }
    // Differs from the third case above in its type and in the descriptor's content. The 4 bytes
    // found are the descriptor alone, without header or name.
    const std::vector<std::uint32_t> good{6, 4, 1, kVeyr, kA, 0x01020304};
    std::vector<std::uint8_t> bytes(good.size() * 4);
    std::memcpy(bytes.data(), good.data(), bytes.size());
    EXPECT_EQ(veyra::resources::FindResourceNote(bytes, 4).size(), 4u);
}

}  // namespace
