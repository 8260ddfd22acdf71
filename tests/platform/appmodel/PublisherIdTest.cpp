/*
 * Compares PublisherId with known pairs of publisher and id, then checks that case, a trailing
 * space and the high byte of a unit each change the result.
 */
#include "platform/appmodel/PublisherId.h"

#include <gtest/gtest.h>

namespace {

struct Derivation {
    const char16_t* publisher;
    const char16_t* id;
};

TEST(PublisherIdTest, DerivesThePlatformsIds)
{
    const Derivation cases[] = {
        {u"CN=Tavrel", u"n1e5az4kkwpja"},
        {u"CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US",
         u"8wekyb3d8bbwe"},
    };
    for (const Derivation& derivation : cases) {
        EXPECT_EQ(veyra::platform::appmodel::PublisherId(derivation.publisher), derivation.id);
    }
}

// The values 0x0113 and 0x0013 share their low byte, so hashing low bytes alone would make them
// equal.
TEST(PublisherIdTest, DependsOnEveryUnitOfThePublisher)
{
    using veyra::platform::appmodel::PublisherId;
    EXPECT_NE(PublisherId(u"CN=Tavrel"), PublisherId(u"CN=tavrel"));
    EXPECT_NE(PublisherId(u"CN=Tavrel"), PublisherId(u"CN=Tavrel "));
    // UTF-16 units, not bytes: a character beyond Latin-1 changes both bytes it has.
    EXPECT_NE(PublisherId(u"CN=Tavr\u0113l"), PublisherId(u"CN=Tavr\u0013l"));
    // Even an empty publisher gives a full-length id.
    EXPECT_EQ(PublisherId(u"").size(), 13u);
}

}  // namespace
