/*
 * Checks which settings ProxyBlanket::Set accepts, what a blanket holds after a refusal, and how
 * CoSetProxyBlanket answers a null proxy.
 */
#include "platform/com/ClientSecurity.h"

#include <gtest/gtest.h>

namespace {

using veyra::platform::ProxyBlanket;

// The first four fields are passed to Set in this order; the last is the answer expected.
struct BlanketCase {
    DWORD authn;
    DWORD authz;
    DWORD level;
    DWORD impersonation;
    HRESULT result;
};

TEST(ProxyBlanket, TakesTheLocalServicesAndTheLevelsThePlatformHas)
{
    // The first three rows are accepted. Each later row is the first row with one argument
    // spoiled, so the error can come from that argument alone; the levels 7 and 5 lie just above
    // the highest defined ones.
    const BlanketCase cases[] = {
        {RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE,
         S_OK},
        {RPC_C_AUTHN_GSS_NEGOTIATE, RPC_C_AUTHZ_NAME, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
         RPC_C_IMP_LEVEL_DELEGATE, S_OK},
        {RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, RPC_C_AUTHN_LEVEL_DEFAULT,
         RPC_C_IMP_LEVEL_DEFAULT, S_OK},
        {16, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE,
         HRESULT_FROM_WIN32(RPC_S_UNKNOWN_AUTHN_SERVICE)},
        {RPC_C_AUTHN_WINNT, 3, RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, E_INVALIDARG},
        {RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, 7, RPC_C_IMP_LEVEL_IMPERSONATE, E_INVALIDARG},
        {RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL, 5, E_INVALIDARG},
    };
    for (const BlanketCase& c : cases) {
        ProxyBlanket blanket;
        EXPECT_EQ(blanket.Set(c.authn, c.authz, c.level, c.impersonation, EOAC_NONE), c.result);
        // A refused call must leave the defaults in place. The refused rows ask for levels other
        // than CONNECT, so a partial write would show.
        EXPECT_EQ(blanket.authnService, SUCCEEDED(c.result) ? c.authn : RPC_C_AUTHN_WINNT);
        EXPECT_EQ(blanket.authnLevel, SUCCEEDED(c.result) ? c.level : RPC_C_AUTHN_LEVEL_CONNECT);
    }
}

TEST(ProxyBlanket, AnObjectWithoutClientSecurityIsNoProxy)
{
    // The other settings are ones that Set accepts above, which leaves the null proxy as the
    // reason for the refusal.
    EXPECT_EQ(
        CoSetProxyBlanket(nullptr, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        E_POINTER);
}

}  // namespace
