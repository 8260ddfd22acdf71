/*
 * Checks that the locale is kept per thread, that the two default ids resolve to the machine's
 * locale, and that a refused id changes nothing but the last error.
 */
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/com/ThreadLocale.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Has to run before the tests that set this thread's locale, as they leave their value behind.
TEST(ThreadLocale, StartsAsTheMachineLocale)
{
    EXPECT_EQ(GetThreadLocale(), LOCALE_EN_US);
}

TEST(ThreadLocale, KeepsWhatTheThreadSets)
{
    ASSERT_TRUE(SetThreadLocale(0x0407));
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    ASSERT_TRUE(SetThreadLocale(0x00010407));  // with a sort id
    EXPECT_EQ(GetThreadLocale(), 0x00010407u);
}

TEST(ThreadLocale, DefaultLocalesStandForTheMachineLocale)
{
    for (const LCID locale : {LOCALE_SYSTEM_DEFAULT, LOCALE_USER_DEFAULT}) {
        // Moves away from the machine locale first; otherwise a call that did nothing would pass.
        ASSERT_TRUE(SetThreadLocale(0x0407));
        ASSERT_TRUE(SetThreadLocale(locale));
        EXPECT_EQ(GetThreadLocale(), LOCALE_EN_US) << std::hex << locale;
    }
}

TEST(ThreadLocale, RefusesLocalesThatNameNoLanguage)
{
    ASSERT_TRUE(SetThreadLocale(0x0407));
    // The first two have a zero language id in the low 16 bits. The third has the language 0x0409
    // but also bit 20, just above the four bits of the sort id.
    for (const LCID locale : {0x0u, 0x00010000u, 0x00100409u}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SetThreadLocale(locale)) << std::hex << locale;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(GetThreadLocale(), 0x0407u);
    }
}

TEST(ThreadLocale, BelongsToOneThread)
{
    ASSERT_TRUE(SetThreadLocale(0x0407));
    LCID other = 0;
    std::thread([&] { other = GetThreadLocale(); }).join();
    EXPECT_EQ(other, LOCALE_EN_US);
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
}

}  // namespace
