/*
 * Logs through an installed memory sink and reads the records back by whole message and in order
 * of arrival.
 */
#include "diagnostics/MemorySink.h"

#include "LogCapture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using veyra::Severity;

using MemorySinkTest = LogCapture;

TEST_F(MemorySinkTest, ContainsAndCountMatchWholeMessagesOnly)
{
    install();
    VEYRA_LOG(Severity::Info) << "hr:0";
    VEYRA_LOG(Severity::Info) << "hr:0";
    VEYRA_LOG(Severity::Info) << "hr:0 more";
    EXPECT_TRUE(sink_->contains("hr:0"));
    // "hr:" begins all three stored messages, yet contains() wants the full text.
    EXPECT_FALSE(sink_->contains("hr:"));
    EXPECT_EQ(sink_->count("hr:0"), 2u);
    EXPECT_EQ(sink_->count("hr:0 more"), 1u);
    EXPECT_EQ(sink_->count("more"), 0u);
}

TEST_F(MemorySinkTest, KeepsRecordsInOrderUntilCleared)
{
    install();
    VEYRA_LOG(Severity::Warning) << "one";
    VEYRA_LOG(Severity::Info) << "two";
    EXPECT_THAT(sink_->messages(), ElementsAre("one", "two"));
    sink_->clear();
    EXPECT_THAT(sink_->records(), IsEmpty());
    // clear() empties the sink but leaves it attached to the logger, so "three" is the one record
    // it now holds.
    VEYRA_LOG(Severity::Info) << "three";
    EXPECT_THAT(sink_->messages(), ElementsAre("three"));
}
