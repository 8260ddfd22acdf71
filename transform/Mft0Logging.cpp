#include "diagnostics/Log.h"
#include "diagnostics/LogSetup.h"
#include "transform/Mft0.h"

using veyra::Severity;

// Concurrent first calls both pass the test below: each then finds the one
// appender and the one logger (LogSetup.h), and hands the appender to the
// plug-ins of its own object.
int CMft0::InitLogging()
{
    if (LoggingInitialized.load() != 0) {
        VEYRA_LOG(Severity::Info) << "Don't InitLogging again";
        return 0;
    }
    const std::shared_ptr<veyra::RollingFileSink>& appender = veyra::LogFileAppender();
    veyra::InstallFileLogger();
    VEYRA_LOG(Severity::Info) << "InitLogging";
    for (Transform* plugin : m_connection.transforms()) {
        plugin->initLogging(Severity::Debug, appender);
    }
    LoggingInitialized.store(1);
    return 0;
}
