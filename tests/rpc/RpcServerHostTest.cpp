// The host of an endpoint and the registry of hosts.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/com/HResult.h"
#include "platform/security/Acl.h"
#include "rpc/RpcServerHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tavrel::Veyra::RpcServer::CreateOrGetRpcServer;
using Tavrel::Veyra::RpcServer::DestoryRpcServer;
using Tavrel::Veyra::RpcServer::GetRpcServerHost;
using Tavrel::Veyra::RpcServer::RpcServerHost;

// Both names must yield an app-container SID, because the descriptor test expects one entry for
// each of them after Everyone's.
const std::vector<std::u16string> kNames = {u"Tavrel.VeyraControl_n1e5az4kkwpja",
                                            u"8F2D61B4-0C7A-4E95-A3D8-51B6E07C94F2_19vjjynb4sah6"};

// Each test gets its own sink, installed as the process logger before the body and removed after
// it, so messages can be matched exactly. The host registry is not part of the fixture and
// outlives it; a test that registers hosts has to empty it again.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug)); }
    void TearDown() override { veyra::UninstallLogger(); }
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(HostTest, KeepsCopiesOfItsEndpointAndAllowList)
{
    RpcServerHost host(u"E", kNames);
    ASSERT_NE(host.data, nullptr);
    EXPECT_EQ(host.data->endpoint, u"E");
    EXPECT_EQ(host.GetAllowedAppContainerNames(), kNames);
    EXPECT_EQ(host.openCallback.load(), nullptr);
    EXPECT_EQ(host.closeCallback.load(), nullptr);
    EXPECT_EQ(host.executeCallback.load(), nullptr);
    EXPECT_EQ(host.listening, 0);
    // Construction builds no security objects; the ACL and the Everyone SID are present once
    // InitializeRpcSecurityDescriptor has succeeded.
    EXPECT_EQ(host.data->acl, nullptr);
    EXPECT_EQ(host.data->everyoneSid, nullptr);
}

TEST_F(HostTest, AnEmptyEndpointOrAllowListLeavesItWithoutData)
{
    const struct {
        std::u16string endpoint;
        std::vector<std::u16string> names;
    } cases[] = {{u"", kNames}, {u"E", {}}, {u"", {}}};
    for (const auto& c : cases) {
        // Without this, the message from an earlier case would satisfy the check for a later one.
        log_->clear();
        RpcServerHost host(c.endpoint, c.names);
        EXPECT_EQ(host.data, nullptr);
        EXPECT_TRUE(log_->contains("endpoint and allowedAppContainerNames cannot be empty"));
        // Nothing reads through the missing data.
        EXPECT_TRUE(host.GetAllowedAppContainerNames().empty());
        SECURITY_DESCRIPTOR sd{};
        EXPECT_EQ(host.InitializeRpcSecurityDescriptor(&sd), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(HostTest, TheDescriptorLetsEveryoneAndEachAllowedAppContainerIn)
{
    // Two of the four names give no SID: the empty one, and the one of 65 units, which is over the
    // 64 that Windows allows. That leaves Everyone plus two names, hence the three entries below.
    RpcServerHost host(u"E", {kNames[0], u"", std::u16string(65, u'x'), kNames[1]});
    SECURITY_DESCRIPTOR sd{};
    // Twice: the second build replaces the first.
    ASSERT_EQ(host.InitializeRpcSecurityDescriptor(&sd), ERROR_SUCCESS);
    ASSERT_EQ(host.InitializeRpcSecurityDescriptor(&sd), ERROR_SUCCESS);
    EXPECT_TRUE(veyra::platform::security::GrantsEveryone(&sd));
    // The descriptor points at the ACL held by the host's data, not at a copy, so it depends on
    // that ACL staying alive.
    EXPECT_EQ(sd.Dacl, host.data->acl);

    // Names that yield no app-container SID get no entry.
    const auto& entries = host.data->explicitAccess;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Trustee.TrusteeType, TRUSTEE_IS_WELL_KNOWN_GROUP);
    // The trustee is given as a SID, so ptstrName carries a SID pointer and not text; EqualSid
    // below relies on the same.
    EXPECT_EQ(entries[0].Trustee.ptstrName, host.data->everyoneSid);
    std::vector<veyra::platform::security::AceView> aces;
    ASSERT_TRUE(veyra::platform::security::ReadAces(host.data->acl, aces));
    ASSERT_EQ(aces.size(), 3u);
    // Entries and ACEs are compared index by index, so the ACL must keep the order of the entries:
    // Everyone, kNames[0], kNames[1].
    for (std::size_t i = 0; i < aces.size(); ++i) {
        EXPECT_EQ(entries[i].grfAccessPermissions, GENERIC_ALL);
        EXPECT_EQ(entries[i].grfAccessMode, SET_ACCESS);
        EXPECT_EQ(aces[i].mask, GENERIC_ALL);
        EXPECT_TRUE(EqualSid(aces[i].sid, entries[i].Trustee.ptstrName));
    }
    // Derived independently of the host, to show that the entry after Everyone's belongs to
    // kNames[0]. The caller owns this SID and releases it with FreeSid.
    PSID control = nullptr;
    ASSERT_EQ(DeriveAppContainerSidFromAppContainerName(kNames[0].c_str(), &control), S_OK);
    EXPECT_TRUE(EqualSid(aces[1].sid, control));
    FreeSid(control);
}

TEST_F(HostTest, AnAllowListWithoutAppContainersGivesTheEveryoneEntryOnly)
{
    // A list holding one empty name is not an empty list, so the host does get its data.
    RpcServerHost host(u"E", {u""});
    SECURITY_DESCRIPTOR sd{};
    ASSERT_EQ(host.InitializeRpcSecurityDescriptor(&sd), ERROR_SUCCESS);
    ASSERT_EQ(host.data->explicitAccess.size(), 1u);
    EXPECT_TRUE(veyra::platform::security::GrantsEveryone(&sd));
}

TEST_F(HostTest, TheEndpointOfAClientBindingIsReadAndOutsideACallThereIsNone)
{
    RPC_BINDING_HANDLE binding = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingW(const_cast<RPC_WSTR>(u"ncalrpc:[Somewhere]"), &binding),
              RPC_S_OK);
    EXPECT_EQ(RpcServerHost::HandleToEndPoint(&binding), u"Somewhere");
    RpcBindingFree(&binding);

    log_->clear();
    // Both steps log a failure: the first one does not end the lookup, and the result is still an
    // empty string.
    RPC_BINDING_HANDLE none = nullptr;
    EXPECT_EQ(RpcServerHost::HandleToEndPoint(&none), u"");
    EXPECT_EQ(log_->messages(), (std::vector<std::string>{"RpcBindingServerFromClient, ret:1725",
                                                          "RpcBindingToStringBinding, ret:1702"}));
}

TEST_F(HostTest, CreatingTwiceGivesTheFirstHostWithItsOwnAllowList)
{
    RpcServerHost* first = CreateOrGetRpcServer(u"Endpoint", kNames);
    EXPECT_TRUE(log_->contains("Create a new RpcServerHost, endpoint:Endpoint"));
    // The second allow list is ignored for an endpoint that already has a host.
    RpcServerHost* second = CreateOrGetRpcServer(u"Endpoint", {u"Other_1234567890123"});
    EXPECT_EQ(first, second);
    EXPECT_TRUE(log_->contains("Get a exist RpcServerHost, endpoint:Endpoint"));
    EXPECT_EQ(second->GetAllowedAppContainerNames(), kNames);
    EXPECT_EQ(GetRpcServerHost(u"Endpoint").get(), first);
    // Looked up by exact code units.
    EXPECT_EQ(GetRpcServerHost(u"endpoint"), nullptr);
    DestoryRpcServer();
}

TEST_F(HostTest, AHostRefusedItsDataIsRegisteredAndReturnedAllTheSame)
{
    RpcServerHost* host = CreateOrGetRpcServer(u"", kNames);
    ASSERT_NE(host, nullptr);
    // A non-null host is therefore no proof of a usable one; its data must be checked as well.
    EXPECT_EQ(host->data, nullptr);
    EXPECT_EQ(GetRpcServerHost(u"").get(), host);
    DestoryRpcServer();
}

TEST_F(HostTest, DestroyingForgetsEveryHostInTheOrderOfTheirEndpoints)
{
    // With no host registered this logs nothing, which holds only if earlier tests emptied the
    // registry.
    DestoryRpcServer();
    EXPECT_TRUE(log_->messages().empty());

    // Created as B then A, so the expected A then B shows endpoint order, not creation order.
    CreateOrGetRpcServer(u"B", kNames);
    CreateOrGetRpcServer(u"A", kNames);
    log_->clear();
    DestoryRpcServer();
    EXPECT_EQ(log_->messages(), (std::vector<std::string>{
                                    "Destory RpcServerHost, endpoint:A", "delete RpcDataManager",
                                    "Destory RpcServerHost, endpoint:B", "delete RpcDataManager"}));
    EXPECT_EQ(GetRpcServerHost(u"A"), nullptr);
    EXPECT_EQ(GetRpcServerHost(u"B"), nullptr);
}

}  // namespace
