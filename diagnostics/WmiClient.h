#pragma once
// A WMI client for one thread: connects it to ROOT\CIMV2, runs "SELECT * FROM"
// queries and copies the properties the inventory needs into plain records.
// Every failure raises WMIC_ERROR with a one-line message that names the step
// and the COM result; exhausted memory stays std::bad_alloc.

#include "diagnostics/WmiRecords.h"
#include "platform/wmi/Wbem.h"

#include <exception>
#include <sstream>
#include <string>
#include <vector>

class WMIC_ERROR : public std::exception {
public:
    explicit WMIC_ERROR(const char* message) : m_message(message) {}
    explicit WMIC_ERROR(std::string message) : m_message(std::move(message)) {}
    WMIC_ERROR(const WMIC_ERROR& other) = default;
    ~WMIC_ERROR() override = default;

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class WMIC {
public:
    // Initialises COM for the calling thread in the multithreaded apartment,
    // creates the locator, connects and sets the proxy blanket; prints
    // "Connected to ROOT\CIMV2 WMI namespace" once connected.
    WMIC();
    // Releases what is still held and ends the thread's COM use with it.
    ~WMIC();
    WMIC(const WMIC&) = delete;
    WMIC& operator=(const WMIC&) = delete;

    // "SELECT * FROM " and the class name, unchecked. The caller owns and
    // releases the enumerator. A failure closes the client before it raises.
    IEnumWbemClassObject* query(std::u16string className);

    OperatingSystemInfo getOperatingSystem();
    std::vector<VideoControllerInfo> getVideoControllers();
    std::vector<DiskDriveInfo> getDiskDrives();
    BaseBoardInfo getBaseBoard();
    BiosInfo getBios();
    std::vector<PhysicalMemoryInfo> getPhysicalMemory();
    std::vector<ProcessorInfo> getProcessors();

private:
    // Composes the message of a failed step from m_hres and raises it.
    [[noreturn]] void fail(const char* step);

    HRESULT m_hres = S_OK;
    std::ostringstream m_message;
    ComPtr<IWbemLocator> m_pLocator;
    ComPtr<IWbemServices> m_pServices;
};
