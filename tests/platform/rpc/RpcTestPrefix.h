#pragma once
// What the runtime tests share: a prefix of their own and the probe process.

#include "platform/security/LocalMemory.h"
#include "platform/security/SecurityDescriptor.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/rpc/ProbeInterface.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class RpcTest : public ::testing::Test {
protected:
    std::filesystem::path SocketFile(const std::string& endpoint) const
    {
        return prefix_.Path() / "rpc" / endpoint;
    }

    // The probe process in a mode of its own, once it has said it is ready.
    std::unique_ptr<veyra::test::ChildProcess> StartProbe(const std::vector<std::string>& arguments)
    {
        auto probe = std::make_unique<veyra::test::ChildProcess>(RPC_PROBE, arguments);
        EXPECT_TRUE(probe->WaitForOutput("ready\n")) << probe->Output();
        return probe;
    }

    veyra::test::TemporaryPrefix prefix_;
};

// True once the condition holds, false when it still does not after 20 s.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Owns a client binding for the length of a test.
class Binding {
public:
    explicit Binding(const std::u16string& endpoint) : handle_(probe::Bind(endpoint)) {}
    ~Binding() { probe::Unbind(handle_); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    RPC_BINDING_HANDLE Get() const { return handle_; }

private:
    RPC_BINDING_HANDLE handle_;
};

// A security descriptor whose DACL allows Everyone, or only an app container.
class TestDescriptor {
public:
    explicit TestDescriptor(bool everyone)
    {
        if (everyone) {
            AllocateAndInitializeSid(&SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, 0, 0,
                                     0, 0, 0, 0, &sid_);
        } else {
            DeriveAppContainerSidFromAppContainerName(u"Tavrel.VeyraControl_n1e5az4kkwpja", &sid_);
        }
        EXPLICIT_ACCESS_W entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.ptstrName = static_cast<LPWSTR>(sid_);
        SetEntriesInAclW(1, &entry, nullptr, &acl_);
        InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd_, TRUE, acl_, FALSE);
    }
    ~TestDescriptor()
    {
        LocalFree(acl_);
        FreeSid(sid_);
    }
    TestDescriptor(const TestDescriptor&) = delete;
    TestDescriptor& operator=(const TestDescriptor&) = delete;
    void* Get() { return &sd_; }

private:
    PSID sid_ = nullptr;
    PACL acl_ = nullptr;
    SECURITY_DESCRIPTOR sd_{};
};
