/*
 * Checks how the parts of a local binding string are joined and split, and how such a string
 * becomes a binding handle and turns back into text. No server is started, so nothing here depends
 * on an endpoint that answers. The strings that the calls return belong to the caller, and the
 * tests pass them through Take, which copies and frees them.
 */
#include "platform/rpc/Rpc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The calls take pointers to non-const text, so the const of a literal is cast away. A null stays
// null and stands for a part not given.
RPC_WSTR W(const char16_t* text)
{
    return const_cast<RPC_WSTR>(text);
}

std::u16string Take(RPC_WSTR& text)
{
    // A null becomes a visible word, so a missing string fails the comparison instead of crashing
    // it, and differs from an empty one.
    std::u16string copy = text == nullptr ? u"(null)" : text;
    RpcStringFreeW(&text);
    return copy;
}

TEST(StringBinding, ComposesThePartsGiven)
{
    // Options go inside the brackets after a comma, the UUID goes in front with an @, and without
    // endpoint and options the brackets are dropped.
    const struct {
        const char16_t *uuid, *endpoint, *options, *expected;
    } cases[] = {
        {nullptr, u"VeyraDMFTRpcEndpoint", nullptr, u"ncalrpc:[VeyraDMFTRpcEndpoint]"},
        {u"af1d6a6e-1efd-47bd-91c9-842acef05ff9", u"E", u"Security=none",
         u"af1d6a6e-1efd-47bd-91c9-842acef05ff9@ncalrpc:[E,Security=none]"},
        {nullptr, nullptr, nullptr, u"ncalrpc:"},
    };
    for (const auto& c : cases) {
        RPC_WSTR text = nullptr;
        ASSERT_EQ(RpcStringBindingComposeW(W(c.uuid), W(u"ncalrpc"), nullptr, W(c.endpoint),
                                           W(c.options), &text),
                  RPC_S_OK);
        EXPECT_EQ(Take(text), c.expected);
    }
}

TEST(StringBinding, ParsesEachPart)
{
    RPC_WSTR uuid = nullptr, protseq = nullptr, address = nullptr, endpoint = nullptr,
             options = nullptr;
    // "1234" is no full UUID, yet it comes back as it is: parsing splits the text and does not
    // check this part.
    ASSERT_EQ(RpcStringBindingParseW(W(u"1234@ncalrpc:host[E,opt]"), &uuid, &protseq, &address,
                                     &endpoint, &options),
              RPC_S_OK);
    EXPECT_EQ(Take(uuid), u"1234");
    EXPECT_EQ(Take(protseq), u"ncalrpc");
    EXPECT_EQ(Take(address), u"host");
    EXPECT_EQ(Take(endpoint), u"E");
    EXPECT_EQ(Take(options), u"opt");

    // Only what is asked for, absent parts empty.
    ASSERT_EQ(RpcStringBindingParseW(W(u"ncalrpc:"), nullptr, nullptr, nullptr, &endpoint, nullptr),
              RPC_S_OK);
    EXPECT_EQ(Take(endpoint), u"");
}

TEST(StringBinding, RefusesTextThatIsNoBinding)
{
    // In turn: no colon, no protocol before it, a bracket left open, text after the closing
    // bracket, and a bracket within the brackets.
    for (const char16_t* text :
         {u"ncalrpc", u":[E]", u"ncalrpc:[E", u"ncalrpc:[E]x", u"ncalrpc:[[E]]"}) {
        RPC_WSTR endpoint = nullptr;
        EXPECT_EQ(RpcStringBindingParseW(W(text), nullptr, nullptr, nullptr, &endpoint, nullptr),
                  RPC_S_INVALID_STRING_BINDING);
        // A failed parse must leave the output null, so the caller has nothing to free.
        EXPECT_EQ(endpoint, nullptr);
    }
}

TEST(BindingHandle, ComesFromAnLocalStringBindingAndGoesBack)
{
    RPC_BINDING_HANDLE binding = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingW(W(u"ncalrpc:[VeyraDMFTRpcEndpoint]"), &binding),
              RPC_S_OK);
    RPC_WSTR text = nullptr;
    ASSERT_EQ(RpcBindingToStringBindingW(binding, &text), RPC_S_OK);
    EXPECT_EQ(Take(text), u"ncalrpc:[VeyraDMFTRpcEndpoint]");
    EXPECT_EQ(RpcBindingFree(&binding), RPC_S_OK);
    EXPECT_EQ(binding, nullptr);
}

TEST(BindingHandle, RefusesWhatCannotReachALocalEndpoint)
{
    // The status tells the kinds of failure apart: another protocol, an unusable endpoint, or text
    // that does not parse. An endpoint names a socket file in the prefix's rpc directory, so a
    // slash could lead out of it. "ncalrpc:" parses, but has no endpoint to bind to.
    const struct {
        const char16_t* text;
        RPC_STATUS status;
    } cases[] = {
        {u"ncacn_ip_tcp:localhost[80]", RPC_S_PROTSEQ_NOT_SUPPORTED},
        {u"ncalrpc:", RPC_S_INVALID_ENDPOINT_FORMAT},
        {u"ncalrpc:[../registry.db]", RPC_S_INVALID_ENDPOINT_FORMAT},
        {u"ncalrpc:[a/b]", RPC_S_INVALID_ENDPOINT_FORMAT},
        {u"not a binding", RPC_S_INVALID_STRING_BINDING},
    };
    for (const auto& c : cases) {
        RPC_BINDING_HANDLE binding = nullptr;
        EXPECT_EQ(RpcBindingFromStringBindingW(W(c.text), &binding), c.status);
        EXPECT_EQ(binding, nullptr);
    }
}

}  // namespace
