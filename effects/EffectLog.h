#pragma once
// A plug-in's share of the system's log: the appender initLogging hands over,
// wrapped in a logger of the plug-in's own. Until then nothing is logged.

#include "veyra/SpdlogLevels.h"
#include "veyra/Transform.h"

#include <spdlog/logger.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class EffectLog {
public:
    explicit EffectLog(std::string library) : library_(std::move(library)) {}

    // Records up to severity go to the sink from now on; a null sink stops them.
    void attach(veyra::Severity severity, const std::shared_ptr<spdlog::sinks::sink>& sink)
    {
        std::shared_ptr<spdlog::logger> logger;
        if (sink != nullptr) {
            logger = std::make_shared<spdlog::logger>(library_, sink);
            logger->set_level(veyra::ToSpdlogLevel(severity));
            logger->flush_on(spdlog::level::trace);
        }
        const std::lock_guard lock(mutex_);
        logger_ = std::move(logger);
    }

    // Never throws: the frame must go on whatever the log does. where names the
    // plug-in's function as the record shows it ("AutoScene::processFrame").
    void error(const spdlog::source_loc& where, std::string_view text) const noexcept
    {
        try {
            std::shared_ptr<spdlog::logger> logger;
            {
                const std::lock_guard lock(mutex_);
                logger = logger_;
            }
            if (logger != nullptr) {
                logger->log(where, spdlog::level::err, text);
            }
        } catch (...) {
        }
    }

private:
    const std::string library_;
    mutable std::mutex mutex_;
    std::shared_ptr<spdlog::logger> logger_;
};

// A plug-in object whose log is the appender initLogging hands over.
class LoggingTransform : public Transform {
public:
    int initLogging(veyra::Severity severity,
                    const std::shared_ptr<spdlog::sinks::sink>& appender) override
    {
        log_.attach(severity, appender);
        return 0;
    }

protected:
    explicit LoggingTransform(std::string library) : log_(std::move(library)) {}

    EffectLog log_;
};
