// The inventory routine's records, on fake machines, into a memory log.

#include "diagnostics/HardwareInventory.h"
#include "platform/com/Apartment.h"
#include "platform/security/UserName.h"
#include "tests/diagnostics/LogCapture.h"
#include "tests/platform/wmi/FakeMachine.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using veyra::Severity;
using veyra::test::FakeMachine;

// Given as a full signature; the records are expected to carry only "CMft0::RetrieveHardwareInfo".
constexpr const char* kRoutine = "void CMft0::RetrieveHardwareInfo()";
// The same text opens and closes the block, also when a failure cuts the inventory short.
constexpr const char* kBoundary = " HardwareInfo==========";

std::string UserName()
{
    char16_t name[256] = {};
    // Goes in as the buffer's capacity in characters, not bytes.
    DWORD size = 256;
    EXPECT_TRUE(GetUserNameW(name, &size));
    const std::u16string wide(name);
    return std::string(wide.begin(), wide.end());
}

class HardwareInventory : public LogCapture {
protected:
    // The routine on a thread of its own, as the transform runs it.
    void Run(bool singleThreaded = false)
    {
        // COM's apartment belongs to a thread, so a new thread starts without one and leaves the
        // test's own thread untouched. With singleThreaded set, the thread is already in a
        // single-threaded apartment when the routine tries to start COM, which then fails with
        // 0x80010106, the changed-mode error.
        std::thread thread([singleThreaded] {
            if (singleThreaded) {
                CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            }
            veyra::LogHardwareInventory(kRoutine);
            if (singleThreaded) {
                CoUninitialize();
            }
        });
        // Joining first means every record is in the sink before the test reads it.
        thread.join();
    }

    FakeMachine machine_;
};

// Files that are not written show up as empty fields, such as the second disk's serial number, and
// sections without any device keep their bare heading, as "VideoController:" does.
TEST_F(HardwareInventory, LogsEverySectionInOrder)
{
    install();
    machine_.Write("/proc/sys/kernel/osrelease", "6.1.0\n");
    machine_.Write("/sys/block/sda/device/model", "Disk One\n");
    machine_.Write("/sys/block/sda/serial", "S-1\n");
    // The size is a count of 512-byte sectors: 16777216 * 512 is 8589934592 bytes, logged as 8GB.
    // The second disk's 2097152 sectors make 1GB.
    machine_.Write("/sys/block/sda/size", "16777216\n");
    machine_.Write("/sys/block/sdb/device/model", "Disk Two\n");
    machine_.Write("/sys/block/sdb/size", "2097152\n");
    machine_.Write("/sys/class/dmi/id/board_vendor", "Tavrel\n");
    machine_.Write("/sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    // The frequency is in kHz, so 2592000 is logged as 2.592, in GHz.
    machine_.Write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2592000\n");
    machine_.Write("/proc/cpuinfo", "processor\t: 0\nmodel name\t: Chip\n");
    Run();

    EXPECT_EQ(sink_->messages(),
              (std::vector<std::string>{
                  kBoundary,
                  "CurrentUser:" + UserName(),
                  "OperatingSystem:",
                  "    {name:,buildNumber:,version:6.1.0,installDate:,osArchitecture:,"
                  "registeredUser:,serialNumber:}",
                  "VideoController:",
                  "DiskDrive:",
                  "    {name:Disk One,deviceID:/block/sda,serialNumber:S-1,size:8GB}",
                  "    {name:Disk Two,deviceID:/block/sdb,serialNumber:,size:1GB}",
                  "BaseBoard:",
                  "    {name:Base Board,manufacturer:Tavrel,product:,version:,serialNumber:}",
                  "BIOS:",
                  "    {manufacturer:,releaseDate:,serialNumber:}",
                  "PhysicalMemory:",
                  "Processor:",
                  "    {name:Chip,desc:,manufacturer:,numberOfCores:1,processID:,threadCount:1,"
                  "maxClockSpeed:2.592}",
                  kBoundary,
              }));
    for (const veyra::LoggedRecord& record : sink_->records()) {
        EXPECT_EQ(record.function, "CMft0::RetrieveHardwareInfo");
        EXPECT_EQ(record.severity, Severity::Info);
    }
}

// A plain file where the disk folder belongs makes the disk query fail. The error takes the place
// of the "DiskDrive:" heading and the later sections are skipped, but the closing boundary is
// still logged. The operating system line is taken from the result itself, because its content
// does not matter here.
TEST_F(HardwareInventory, FailingQueryKeepsWhatCameBeforeIt)
{
    install();
    machine_.Write("/sys/block", "not a folder");
    Run();
    const std::vector<std::string> messages = sink_->messages();
    EXPECT_EQ(
        messages,
        (std::vector<std::string>{
            kBoundary, "CurrentUser:" + UserName(), "OperatingSystem:", messages.at(3),
            "VideoController:", "Query for xxx failed. Error code = 0x80041004\n", kBoundary}));
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    // Index 5 is the failed query, after the boundary, the user, the two operating system records
    // and "VideoController:".
    EXPECT_EQ(records.at(5).severity, Severity::Error);
}

TEST_F(HardwareInventory, ComThatCannotStartEndsItAfterTheUser)
{
    install();
    Run(true);
    EXPECT_EQ(sink_->messages(),
              (std::vector<std::string>{
                  kBoundary, "CurrentUser:" + UserName(),
                  "Failed to initialize COM library. Error code = 0x80010106\n", kBoundary}));
}

// At maximum Error the headings and device lines are dropped, yet the connection text on standard
// output and the query's error show that the work was still done.
TEST_F(HardwareInventory, QueriesRunWhateverTheLoggerTakes)
{
    install(Severity::Error);
    machine_.Write("/sys/block", "not a folder");
    testing::internal::CaptureStdout();
    Run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connected to ROOT\\CIMV2 WMI namespace\n");
    EXPECT_EQ(sink_->messages(),
              (std::vector<std::string>{"Query for xxx failed. Error code = 0x80041004\n"}));
}

// sink_ exists but was never handed to a logger, so it stays empty while the routine still
// connects.
TEST_F(HardwareInventory, RunsWithoutALogger)
{
    testing::internal::CaptureStdout();
    Run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connected to ROOT\\CIMV2 WMI namespace\n");
    EXPECT_TRUE(sink_->messages().empty());
}

}  // namespace
