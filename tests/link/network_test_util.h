#pragma once

// Seams shared by the TCP link tests: a wait with room for connect retries,
// a free loopback port, and a fixture with a DEBUG log in a temporary folder.

#include "common/ConnectionRows.h"
#include "common/QtTestSupport.h"
#include "support/FileLogger.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nettest {

using testsupport::pointAtLoopback;

// Runs the main event loop (the test servers live there) until `done`.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return testsupport::waitUntil(done, timeout);
}

inline std::uint16_t freePort()
{
    return testsupport::freeLoopbackPort();
}

// A temporary folder with the XDG variables pointed into it and a DEBUG
// logger under its logs/; a derived SetUp calls this one first and returns
// when it failed.
class LoggedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        testsupport::pointXdgAt(dir_.filePath("data").toStdString(), dir_.filePath("state").toStdString());
        logger_ = std::make_unique<FileLogger>(dir_.filePath("logs").toStdString(), SystemClock::instance());
        ASSERT_TRUE(logger_->Configure("test.log", true, enumLogLevel::debug, 1, 5));
    }

    void TearDown() override { logger_.reset(); }

    // The whole log so far.
    std::string log() { return testsupport::logFileText(*logger_); }

    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
};

} // namespace nettest
