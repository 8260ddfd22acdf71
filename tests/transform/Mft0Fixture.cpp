/*
 * Builds the media types and samples the tests feed to the transform, and sets up the log and the
 * object they run against. The logger is installed before the transform is created, so the records
 * of its construction land in log_. transform_ owns the object, while mft_ is a bare pointer to
 * the same one and is valid only while a reference is held.
 */
#include "tests/transform/Mft0Fixture.h"

#include "diagnostics/ProcessLogger.h"
#include "tests/support/ControlServerReady.h"
#include "transform/ProcessState.h"

ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, UINT32 width, UINT32 height)
{
    ComPtr<IMFMediaType> type;
    // The ASSERT_ macros return without a value, so a helper that returns something has to use
    // EXPECT_.
    EXPECT_EQ(MFCreateMediaType(type.ReleaseAndGetAddressOf()), S_OK);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, width, height);
    MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, 30, 1);
    return type;
}

ComPtr<IMFSample> MakeSample(DWORD bufferCount, DWORD bytes)
{
    ComPtr<IMFSample> sample;
    EXPECT_EQ(MFCreateSample(sample.ReleaseAndGetAddressOf()), S_OK);
    for (DWORD i = 0; i < bufferCount; ++i) {
        ComPtr<IMFMediaBuffer> buffer;
        EXPECT_EQ(MFCreateMemoryBuffer(bytes, buffer.ReleaseAndGetAddressOf()), S_OK);
        // A new memory buffer has a current length of zero; without this the sample would carry no
        // data.
        buffer->SetCurrentLength(bytes);
        sample->AddBuffer(buffer.Get());
    }
    return sample;
}

void Mft0Test::SetUp()
{
    // The process's inventory counts as taken: its thread would log beside the
    // test's records and outlive the test's logger.
    InventoryStarted = 1;
    log_ = std::make_shared<veyra::MemorySink>();
    ASSERT_TRUE(veyra::InstallLogger({log_}, veyra::Severity::Debug));
    transform_ = CreateTransform(&mft_);
    ASSERT_TRUE(transform_);
    // The control server the construction started logs until it listens;
    // the tests' own records follow.
    ASSERT_TRUE(veyra::test::WaitForControlServer());
}

void Mft0Test::TearDown()
{
    // The object goes first, so that what it logs at its end still finds the logger.
    transform_.Reset();
    veyra::UninstallLogger();
}

ComPtr<IMFTransform> Mft0Test::CreateTransform(CMft0** object)
{
    ATL::CComObject<CMft0>* created = nullptr;
    EXPECT_EQ(ATL::CComObject<CMft0>::CreateInstance(&created), S_OK);
    if (object != nullptr) {
        *object = created;
    }
    // CreateInstance hands out an object with a reference count of zero. This ComPtr takes the
    // first reference, and the pointer in object adds none.
    return ComPtr<IMFTransform>(created);
}

void Mft0Test::SetTypes()
{
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 640, 480);
    Mft0TestPeer::SetCurrentTypes(*mft_, type.Get(), type.Get());
}

std::vector<std::string> Mft0Test::FunctionsWith(std::string_view prefix) const
{
    std::vector<std::string> functions;
    for (const veyra::LoggedRecord& record : log_->records()) {
        // A function appears once for each matching record, repeats included, and an empty prefix
        // matches them all.
        if (record.message.starts_with(prefix)) {
            functions.push_back(record.function);
        }
    }
    return functions;
}
