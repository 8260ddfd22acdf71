// Finding the camera's device stream through the input-stream attribute store.

#include "tests/transform/CameraFixture.h"
#include "tools/devicestream/CameraPresets.h"

#include <gmock/gmock.h>

#include <thread>

using ::testing::ElementsAre;
using veyra::devicestream::Webcam720p;

namespace {

// Release returns the count left after undoing the AddRef, so an object held twice goes to 3 and
// reports 2. The caller must hold a reference, and no other thread may change the count meanwhile.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A pin category that is neither preview nor capture.
constexpr GUID kStillPin{
    0xfb6c428a, 0x0353, 0x11d1, {0x90, 0x5f, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};

// The first four faults break the path to the source transform, so nothing is kept. The last three
// strike after it has been found, when the category or stream number is read, so the source stays.
enum class Fault {
    NotConnected,
    ConnectedToNonAttributes,
    NoConnectionPoint,
    ConnectionPointNotATransform,
    NoCategory,
    NoStreamId,
    OtherCategory,
};

struct DiscoveryCase {
    const char* name;
    Fault fault;
    HRESULT expected;
    // Once the source transform is found it is kept, and discovery is not tried again.
    bool sourceKept;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DiscoveryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiscoveryFailureTest : public CameraTest,
                             public ::testing::WithParamInterface<DiscoveryCase> {
protected:
    // Edits the links that ConnectCamera has set up, so it must run after that call and before
    // discovery.
    void Break(Fault fault)
    {
        ComPtr<IMFAttributes> store;
        ASSERT_EQ(transform_->GetInputStreamAttributes(0, store.ReleaseAndGetAddressOf()), S_OK);
        // An empty attribute store, used where a transform is expected.
        ComPtr<IMFAttributes> unrelated;
        ASSERT_EQ(MFCreateAttributes(unrelated.ReleaseAndGetAddressOf(), 0), S_OK);
        switch (fault) {
            case Fault::NotConnected:
                store->DeleteItem(MFT_CONNECTED_STREAM_ATTRIBUTE);
                break;
            case Fault::ConnectedToNonAttributes:
                // The attribute is present, but the camera does not offer IMFAttributes, so the
                // expected failure is E_NOINTERFACE rather than a missing attribute.
                store->SetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE, camera_.Get());
                break;
            case Fault::NoConnectionPoint:
                deviceStream_->DeleteItem(MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT);
                break;
            case Fault::ConnectionPointNotATransform:
                deviceStream_->SetUnknown(MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT,
                                          unrelated.Get());
                break;
            case Fault::NoCategory:
                deviceStream_->DeleteItem(MF_DEVICESTREAM_STREAM_CATEGORY);
                break;
            case Fault::NoStreamId:
                deviceStream_->DeleteItem(MF_DEVICESTREAM_STREAM_ID);
                break;
            case Fault::OtherCategory:
                deviceStream_->SetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, kStillPin);
                break;
        }
    }
};

TEST_P(DiscoveryFailureTest, IsReportedByTheEnumeration)
{
    const DiscoveryCase& c = GetParam();
    ConnectCamera(Webcam720p());
    Break(c.fault);

    EXPECT_EQ(Discover(), c.expected);
    char hex[16];
    // The log is searched for the code as bare hex digits: E_NOINTERFACE becomes 80004002. Eight
    // digits and the terminator fit easily in the 16 bytes.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c.expected));
    EXPECT_THAT(Reporters(hex), ElementsAre("CMft0::GetInputAvailableType"));
    EXPECT_EQ(Mft0TestPeer::HoldsSourceTransform(*mft_), c.sourceKept);

    // A kept source serves the lists as they stand; otherwise discovery runs again.
    EXPECT_EQ(Discover(), c.sourceKept ? MF_E_NO_MORE_TYPES : c.expected);
    // The output side must give the same answer, whichever enumeration is asked.
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(transform_->GetOutputAvailableType(0, 0, type.ReleaseAndGetAddressOf()),
              c.sourceKept ? MF_E_NO_MORE_TYPES : c.expected);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, DiscoveryFailureTest,
    ::testing::Values(
        DiscoveryCase{"NotConnected", Fault::NotConnected, MF_E_ATTRIBUTENOTFOUND, false},
        DiscoveryCase{"ConnectedToNonAttributes", Fault::ConnectedToNonAttributes, E_NOINTERFACE,
                      false},
        DiscoveryCase{"NoConnectionPoint", Fault::NoConnectionPoint, MF_E_ATTRIBUTENOTFOUND, false},
        DiscoveryCase{"ConnectionPointNotATransform", Fault::ConnectionPointNotATransform,
                      E_NOINTERFACE, false},
        DiscoveryCase{"NoCategory", Fault::NoCategory, MF_E_ATTRIBUTENOTFOUND, true},
        DiscoveryCase{"NoStreamId", Fault::NoStreamId, MF_E_ATTRIBUTENOTFOUND, true},
        DiscoveryCase{"OtherCategory", Fault::OtherCategory, E_UNEXPECTED, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the input-stream store is not even requested. The result is an empty list, c00d36b9 being
// MF_E_NO_MORE_TYPES, and two methods report it, the inner one first.
TEST_F(CameraTest, WithoutInputStoreNothingIsDiscovered)
{
    EXPECT_EQ(Discover(), MF_E_NO_MORE_TYPES);
    EXPECT_THAT(Reporters("c00d36b9"),
                ElementsAre("CMft0::GetMediaType", "CMft0::GetInputAvailableType"));
}

TEST_F(CameraTest, ConnectionMadeAfterAFailedTryIsFound)
{
    // Requesting the store is enough to change the outcome from the test above: discovery now
    // finds a store without a connection and gives MF_E_ATTRIBUTENOTFOUND. As no source was kept,
    // the next enumeration tries again.
    ComPtr<IMFAttributes> store;
    ASSERT_EQ(transform_->GetInputStreamAttributes(0, store.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Discover(), MF_E_ATTRIBUTENOTFOUND);
    ConnectCamera(Webcam720p());
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_EQ(InputTypes().size(), 8u);
}

// The category decides whether the stream is served; the stream number does
// not: the camera's types are always read from its stream 0.
TEST_F(CameraTest, CaptureStreamOfAnyNumberIsServed)
{
    ConnectCamera(Webcam720p(), {PINNAME_VIDEO_CAPTURE, 7});
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_EQ(OutputTypes().size(), 12u);
}

TEST_F(CameraTest, OtherCategoryIsTriedAgainOnlyAfterTheEndOfStreaming)
{
    ConnectCamera(Webcam720p(), {kStillPin, 0});
    EXPECT_EQ(Discover(), E_UNEXPECTED);
    // Correcting the category has no effect yet: the source transform was kept by the failed try,
    // so the lists are served as they stand, which is empty.
    deviceStream_->SetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, PINNAME_VIDEO_PREVIEW);
    EXPECT_EQ(Discover(), MF_E_NO_MORE_TYPES);

    // The end of streaming drops the source and the store that led to it, so the camera has to be
    // connected again before discovery can succeed.
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    ConnectCamera(Webcam720p());
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_EQ(InputTypes().size(), 8u);
}

// Discovery keeps only the source transform; the end of streaming lets go of it
// and of the store that led there.
TEST_F(CameraTest, DiscoveryKeepsOnlyTheSourceTransform)
{
    ConnectCamera(Webcam720p());
    ASSERT_EQ(Discover(), S_OK);
    EXPECT_EQ(References(deviceStream_.Get()), 2u);  // this test and the input-stream store
    EXPECT_EQ(References(camera_.Get()), 3u);        // this test, the device store, the transform

    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    // Each count falls by one: the input-stream store no longer holds the device stream, and the
    // transform no longer holds the camera, which the device store still does.
    EXPECT_EQ(References(deviceStream_.Get()), 1u);
    EXPECT_EQ(References(camera_.Get()), 2u);
}

// Frame server threads may enumerate at once; the lists are built once.
TEST_F(CameraTest, ConcurrentEnumerationsDiscoverOnce)
{
    ConnectCamera(Webcam720p());
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::size_t> counts(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The index is captured by value because the loop changes it while earlier threads may
        // still be running.
        threads.emplace_back([this, &counts, i] {
            // Even threads ask for input types and odd ones for output types, hence 8, 12, 8, 12
            // below. This lets both kinds of enumeration race to be first.
            counts[i] = i % 2 == 0 ? InputTypes().size() : OutputTypes().size();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(counts, ElementsAre(8u, 12u, 8u, 12u));
    // Two lines are the total for a single discovery, however many threads asked.
    EXPECT_EQ(log_->count("camera max resolution, w:1280max h:720"), 2u);
}

}  // namespace
