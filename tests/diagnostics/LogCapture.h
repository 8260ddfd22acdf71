#pragma once
// A process logger that keeps its records in memory for the length of one test.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"

#include <gtest/gtest.h>

#include <memory>

class LogCapture : public ::testing::Test {
protected:
    void TearDown() override { veyra::UninstallLogger(); }

    // The system's own maximum unless a test asks for another.
    void install(veyra::Severity maxSeverity = veyra::Severity::Debug)
    {
        ASSERT_TRUE(veyra::InstallLogger({sink_}, maxSeverity));
    }

    std::shared_ptr<veyra::MemorySink> sink_ = std::make_shared<veyra::MemorySink>();
};
