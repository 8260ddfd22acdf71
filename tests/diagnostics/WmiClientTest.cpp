// The WMI client over the platform's stand-in, on fake machines and on threads
// in each kind of apartment.

#include "diagnostics/WmiClient.h"
#include "platform/com/Apartment.h"
#include "tests/platform/wmi/FakeMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using veyra::test::FakeMachine;

// The message of the WMIC_ERROR that `action` raises; empty when none.
template <class Action>
std::string ErrorOf(Action action)
{
    // Other exception types pass through. Inside OnFreshThread they would leave the thread's
    // function and end the program.
    try {
        action();
    } catch (const WMIC_ERROR& error) {
        return error.what();
    }
    return {};
}

// Runs `body` on a thread of its own, as the inventory does.
template <class Body>
void OnFreshThread(Body body)
{
    // A new thread has no COM initialisation of its own, so no test inherits an apartment from
    // another. Joining before the return keeps the test's locals, such as its FakeMachine, alive
    // while the body runs.
    std::thread thread(body);
    thread.join();
}

// Describes one disk by its files. An empty `serial` or `sectors` leaves that file out altogether,
// and `sectors` counts units of 512 bytes.
void Disk(const FakeMachine& machine, const std::string& name, const std::string& serial,
          const std::string& sectors)
{
    machine.Write("/sys/block/" + name + "/device/model", "Model " + name + "\n");
    if (!serial.empty()) {
        machine.Write("/sys/block/" + name + "/serial", serial + "\n");
    }
    if (!sectors.empty()) {
        machine.Write("/sys/block/" + name + "/size", sectors + "\n");
    }
}

TEST(WmiClient, DisksKeepTheirOwnValuesAndWholeGibibytes)
{
    const FakeMachine machine;
    Disk(machine, "vda", "A-1", "2097151");  // 1 GiB less 512 bytes
    // Stands between two disks with serial numbers, so a value carried over from the disk before
    // would show up in its record.
    Disk(machine, "vdb", "", "");
    Disk(machine, "vdc", "C-3", "2097152");   // 1 GiB
    Disk(machine, "vdd", "D-4", "16777216");  // 8 GiB
    OnFreshThread([] {
        WMIC wmic;
        const std::vector<DiskDriveInfo> disks = wmic.getDiskDrives();
        // The assertion guards the indexing below. On failure it leaves only the lambda, which
        // here is the rest of the test.
        ASSERT_EQ(disks.size(), 4u);
        EXPECT_EQ(disks[0].name, u"Model vda");
        EXPECT_EQ(disks[0].deviceID, u"/block/vda");
        EXPECT_EQ(disks[0].serialNumber, u"A-1");
        EXPECT_EQ(disks[0].size, 0u);
        EXPECT_EQ(disks[1].serialNumber, u"");
        EXPECT_EQ(disks[1].size, 0u);
        EXPECT_EQ(disks[2].serialNumber, u"C-3");
        EXPECT_EQ(disks[2].size, 1u);
        EXPECT_EQ(disks[3].size, 8u);
    });
}

TEST(WmiClient, ProcessorsInGigahertzWithoutAProcessId)
{
    const FakeMachine machine;
    // Each CPU gets a package of its own and a core list naming only itself, which should come
    // back as two processors of one core and one thread each. The clock is in kilohertz, so
    // 3000000 reads as 3.0 GHz.
    for (const auto& [cpu, kilohertz] : {std::pair{0, "3000000"}, std::pair{1, "1800000"}}) {
        const std::string folder = "/sys/devices/system/cpu/cpu" + std::to_string(cpu);
        machine.Write(folder + "/topology/physical_package_id", std::to_string(cpu) + "\n");
        machine.Write(folder + "/topology/core_cpus_list", std::to_string(cpu) + "\n");
        machine.Write(folder + "/cpufreq/cpuinfo_max_freq", std::string(kilohertz) + "\n");
    }
    // A blank line ends one processor's block, which is how the names A and B stay with their own
    // CPUs.
    machine.Write("/proc/cpuinfo",
                  "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: A\n\n"
                  "processor\t: 1\nvendor_id\t: AuthenticAMD\nmodel name\t: B\n");
    OnFreshThread([] {
        WMIC wmic;
        const std::vector<ProcessorInfo> processors = wmic.getProcessors();
        ASSERT_EQ(processors.size(), 2u);
        EXPECT_EQ(processors[0].name, u"A");
        EXPECT_EQ(processors[0].manufacturer, u"GenuineIntel");
        EXPECT_DOUBLE_EQ(processors[0].maxClockSpeed, 3.0);
        EXPECT_DOUBLE_EQ(processors[1].maxClockSpeed, 1.8);
        EXPECT_EQ(processors[1].numberOfCores, 1u);
        EXPECT_EQ(processors[1].threadCount, 1u);
        for (const ProcessorInfo& processor : processors) {
            EXPECT_TRUE(processor.processID.empty());
        }
    });
}

TEST(WmiClient, EmptyClassesGiveEmptyListsAndEmptyRecords)
{
    // Nothing is written to the machine. Lists must come back empty and single records with empty
    // fields, without an error from any reader.
    const FakeMachine machine;
    OnFreshThread([] {
        WMIC wmic;
        EXPECT_TRUE(wmic.getVideoControllers().empty());
        EXPECT_TRUE(wmic.getDiskDrives().empty());
        EXPECT_TRUE(wmic.getPhysicalMemory().empty());
        EXPECT_TRUE(wmic.getProcessors().empty());
        const BaseBoardInfo board = wmic.getBaseBoard();
        EXPECT_TRUE(board.name.empty() && board.manufacturer.empty() && board.product.empty() &&
                    board.version.empty() && board.serialNumber.empty());
        const BiosInfo bios = wmic.getBios();
        EXPECT_TRUE(bios.manufacturer.empty() && bios.releaseDate.empty() &&
                    bios.serialNumber.empty());
        // The system exists, but this machine tells nothing of it.
        EXPECT_TRUE(wmic.getOperatingSystem().name.empty());
    });
}

// The client needs a multithreaded apartment, so a thread already in a single-threaded one fails
// with RPC_E_CHANGED_MODE, 0x80010106. It never gets as far as connecting, hence no machine and no
// connection line.
TEST(WmiClient, SingleThreadedThreadFailsWithoutEndingItsApartment)
{
    OnFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ErrorOf([] { WMIC wmic; }),
                  "Failed to initialize COM library. Error code = 0x80010106\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Still in its own apartment: no CoUninitialize followed the failure.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // Two calls, because an initialisation answered with S_FALSE counts as well and must be
        // balanced like the first.
        CoUninitialize();
        CoUninitialize();
    });
}

TEST(WmiClient, MultithreadedThreadKeepsItsOwnInitialisation)
{
    const FakeMachine machine;
    OnFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            // The inner scope destroys the client before the thread's state is probed. Had it
            // ended COM once too often, the probe below would return S_OK instead of S_FALSE.
            WMIC wmic;
            EXPECT_TRUE(wmic.getDiskDrives().empty());
        }
        // The client balanced its own initialisation; the thread's stays.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
        // A different apartment is possible only once every initialisation has been balanced, so
        // S_OK shows that the client left none behind.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    });
}

TEST(WmiClient, FailedQueryClosesTheClientAndEndsItsComUse)
{
    const FakeMachine machine;
    OnFreshThread([] {
        WMIC wmic;
        // An unknown class is reported as WBEM_E_INVALID_CLASS, 0x80041010, the same text as in
        // the test with doubles.
        EXPECT_EQ(ErrorOf([&] { wmic.query(u"Win32_Fan"); }),
                  "Query for xxx failed. Error code = 0x80041010\n");
        // COM has been ended: the thread may enter another apartment.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // The client is destroyed after this, when COM has already ended on the thread, so its
        // destructor runs on a client that the failed query has closed.
        CoUninitialize();
    });
}

TEST(WmiClient, UnreadableSourceFailsItsReader)
{
    const FakeMachine machine;
    // A plain file where a folder is expected makes the listing fail. The client still connects,
    // and the error, 0x80041004, comes only from the reader that needs the folder.
    machine.Write("/sys/block", "not a folder");
    OnFreshThread([] {
        WMIC wmic;
        EXPECT_EQ(ErrorOf([&] { wmic.getDiskDrives(); }),
                  "Query for xxx failed. Error code = 0x80041004\n");
    });
}

TEST(WmiClient, PrintsOneLinePerConnection)
{
    const FakeMachine machine;
    OnFreshThread([] {
        testing::internal::CaptureStdout();
        {
            // Destroyed before the second client is built, so the expected text also shows that
            // closing a client prints nothing.
            WMIC first;
        }
        WMIC second;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Connected to ROOT\\CIMV2 WMI namespace\n"
                  "Connected to ROOT\\CIMV2 WMI namespace\n");
    });
}

TEST(WmiClient, RecordsOfThisMachine)
{
    // Without a FakeMachine the client reads the real system, whose values differ from one host to
    // another, so only their presence can be checked.
    OnFreshThread([] {
        WMIC wmic;
        const OperatingSystemInfo system = wmic.getOperatingSystem();
        EXPECT_FALSE(system.version.empty());
        EXPECT_FALSE(wmic.getProcessors().empty());
    });
}

}  // namespace
