#include "diagnostics/LogSetup.h"

#include "diagnostics/ProcessLogger.h"
#include "diagnostics/WindowsFolder.h"

std::atomic<int> LoggingInitialized{0};

namespace veyra {

const std::shared_ptr<RollingFileSink>& LogFileAppender()
{
    // A function-local static: the language runs its initialiser exactly once,
    // and concurrent first callers wait for it.
    static const std::shared_ptr<RollingFileSink> appender = std::make_shared<RollingFileSink>(
        GetWindowsFolder() + kLogFileName, kLogFileMaxSize, kLogFileCount);
    return appender;
}

void InstallFileLogger()
{
    // InstallLogger creates the logger under its own lock and only while none
    // exists, so the appender is added once however many threads get here.
    InstallLogger({LogFileAppender()}, Severity::Debug);
}

}  // namespace veyra
