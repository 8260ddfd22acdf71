#include "diagnostics/ProcessLogger.h"

#include "diagnostics/RecordFormat.h"

#include <memory>
#include <mutex>

#include <spdlog/logger.h>

namespace veyra {

namespace log_detail {
std::atomic<const ProcessLogger*> g_processLogger{nullptr};
}  // namespace log_detail

namespace {

struct Installed {
    std::shared_ptr<spdlog::logger> logger;
    log_detail::ProcessLogger view;
};

std::mutex g_installMutex;
// Guarded by g_installMutex. Not destroyed when the process exits: threads
// that run to the end of the process (the control server's) may still log
// while the process's static objects are destroyed.
Installed* g_installed = nullptr;

}  // namespace

bool InstallLogger(std::vector<spdlog::sink_ptr> sinks, Severity maxSeverity)
{
    const std::lock_guard lock(g_installMutex);
    if (g_installed != nullptr) {
        return false;
    }
    auto logger = std::make_shared<spdlog::logger>("veyra", sinks.begin(), sinks.end());
    logger->set_formatter(MakeRecordFormatter());
    // The statement has already tested the maximum severity; every record it hands on is
    // written and reaches the sinks at once, never held in a buffer.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    auto installed = std::make_unique<Installed>();
    installed->view = {logger.get(), static_cast<int>(maxSeverity)};
    installed->logger = std::move(logger);
    log_detail::g_processLogger.store(&installed->view, std::memory_order_release);
    g_installed = installed.release();
    return true;
}

void UninstallLogger()
{
    const std::lock_guard lock(g_installMutex);
    log_detail::g_processLogger.store(nullptr, std::memory_order_release);
    delete g_installed;
    g_installed = nullptr;
}

}  // namespace veyra
