// Memory that runs out while the type lists grow, or anywhere else during a
// negotiation, reaches the frame server as a result code only.

#include "diagnostics/ProcessLogger.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/transform/CameraFixture.h"
#include "tests/transform/FailingAllocation.h"
#include "tools/devicestream/CameraPresets.h"

#include <chrono>
#include <future>
#include <thread>

using veyra::devicestream::Webcam720p;

namespace {

// Whether another thread gets to read the store, within a bounded wait: a lock
// left held by a failed call would keep it waiting for good.
bool AnotherThreadReads(IMFAttributes* store)
{
    std::promise<void> read;
    std::future<void> done = read.get_future();
    std::thread reader([store, &read] {
        UINT32 count = 0;
        store->GetCount(&count);
        read.set_value();
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // It stays blocked; the test process ends with the failure.
        reader.detach();
        return false;
    }
    reader.join();
    return true;
}

// Without a logger: records are the logging door's own affair.
class OutOfMemoryTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        veyra::UninstallLogger();
        ConnectCamera(Webcam720p());
    }
};

TEST_F(OutOfMemoryTest, InputListThatCannotGrowIsAResult)
{
    testing::internal::CaptureStdout();
    HRESULT hr = S_OK;
    {
        const ArmedAllocationFailure failure(0);
        hr = Discover();
        EXPECT_TRUE(failure.failed());
    }
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("HR=8007000e"), std::string::npos);

    // The source stays held and the lists stand as far as they were built.
    EXPECT_EQ(Discover(), MF_E_NO_MORE_TYPES);
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    ConnectCamera(Webcam720p());
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_EQ(OutputTypes().size(), 12u);
}

// Every allocation of a whole negotiation in turn fails once; each call still
// answers with a result, and no lock of the proposed types stays held.
TEST(OutOfMemorySweep, EveryAllocationOfANegotiationMayFail)
{
    const veyra::test::TemporaryPrefix prefix;
    const ComPtr<IMFMediaType> input = MakeType(Yuy2(1280, 720));
    const ComPtr<IMFMediaType> output = MakeType(Yuy2(1920, 1080));
    bool failed = true;
    for (std::size_t nth = 0; failed; ++nth) {
        SCOPED_TRACE(nth);
        ATL::CComObject<CMft0>* created = nullptr;
        ASSERT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
        const ComPtr<IMFTransform> transform(created);
        ComPtr<IMFTransform> camera;
        ASSERT_EQ(
            veyra::devicestream::CreateDeviceStream(Webcam720p(), camera.ReleaseAndGetAddressOf()),
            S_OK);
        ComPtr<IMFAttributes> device;
        ASSERT_EQ(veyra::devicestream::CreateDeviceStreamAttributes(
                      camera.Get(), {}, device.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<IMFAttributes> store;
        ASSERT_EQ(transform->GetInputStreamAttributes(0, store.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(store->SetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE, device.Get()), S_OK);

        // Room made before arming: the test's own allocations must not be the failing one.
        std::vector<HRESULT> results;
        results.reserve(16);
        testing::internal::CaptureStdout();
        {
            const ArmedAllocationFailure failure(nth);
            for (DWORD index = 0; index < 13; ++index) {
                ComPtr<IMFMediaType> type;
                results.push_back(
                    transform->GetOutputAvailableType(0, index, type.ReleaseAndGetAddressOf()));
            }
            results.push_back(transform->SetInputType(0, input.Get(), 0));
            results.push_back(transform->SetOutputType(0, output.Get(), 0));
            ComPtr<IMFMediaType> current;
            results.push_back(transform->GetOutputCurrentType(0, current.ReleaseAndGetAddressOf()));
            failed = failure.failed();
        }
        testing::internal::GetCapturedStdout();
        // Nothing threw; without a failure the whole negotiation went through.
        if (!failed) {
            EXPECT_EQ(results.back(), S_OK);
        }
        ASSERT_TRUE(AnotherThreadReads(input.Get()));
        ASSERT_TRUE(AnotherThreadReads(output.Get()));
    }
}

}  // namespace
