#pragma once

// Seams for the connection-control tests: a logger and a settings store in
// a temporary folder, recording window actions and a recording keep-awake
// activity, and a wait that keeps the main event loop turning.

#include "control/SystemActivity.h"
#include "control/WindowActions.h"
#include "store/Store.h"
#include "support/FileLogger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace controltest {

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void spin(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

// A DEBUG logger in a temporary state folder; lines are read back without
// their time stamps ("DEBUG Main ConnectionManager Start(): ...").
class TestLog {
public:
    explicit TestLog(const std::filesystem::path& base) : logger_(base, SystemClock::instance())
    {
        logger_.Configure("test.log", true, enumLogLevel::debug, 100, 2);
    }

    FileLogger& logger() { return logger_; }

    std::vector<std::string> lines()
    {
        logger_.Flush();
        std::ifstream in(logger_.logURL());
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            const auto first = line.find(' ');
            const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
            out.push_back(second == std::string::npos ? line : line.substr(second + 1));
        }
        return out;
    }

    // "Class Function: message" of every line (thread and level dropped).
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            // "<LEVEL> <Main|Background> <rest>"
            const auto a = line.find(' ');
            const auto b = a == std::string::npos ? a : line.find(' ', a + 1);
            out.push_back(b == std::string::npos ? line : line.substr(b + 1));
        }
        return out;
    }

    std::size_t count(const std::string& text)
    {
        const auto all = lines();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    bool contains(const std::string& text) { return count(text) > 0; }

    // Index of the first line containing text at or after `from`; -1 if none.
    long indexOf(const std::string& text, long from = 0)
    {
        const auto all = lines();
        for (std::size_t i = static_cast<std::size_t>(std::max(from, 0L)); i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1;
    }

private:
    FileLogger logger_;
};

struct WindowCall {
    std::string action; // "open" or "dismiss"
    std::string id;
    WindowValue value;
    friend bool operator==(const WindowCall&, const WindowCall&) = default;
};

class RecordingWindowActions final : public WindowActions {
public:
    // When set, each call also writes a log line, so tests can see where in
    // the sequence of log lines a window action happened.
    explicit RecordingWindowActions(FileLogger* logger = nullptr) : logger_(logger) {}

    void openWindow(const std::string& id, const WindowValue& value) override { record("open", id, value); }
    void dismissWindow(const std::string& id, const WindowValue& value) override { record("dismiss", id, value); }

    std::vector<WindowCall> calls;

private:
    void record(const std::string& action, const std::string& id, const WindowValue& value)
    {
        calls.push_back({action, id, value});
        if (logger_)
            logger_->Log(enumLogLevel::debug, "Windows", action, id);
    }
    FileLogger* logger_;
};

class RecordingSystemActivity final : public SystemActivity {
public:
    struct Token final : ActivityToken {
        explicit Token(RecordingSystemActivity* owner) : owner_(owner) {}
        void release() override
        {
            if (!released_) {
                released_ = true;
                --owner_->held;
            }
        }
        RecordingSystemActivity* owner_;
        bool released_ = false;
    };

    std::shared_ptr<ActivityToken> beginActivity(const std::string& reason) override
    {
        reasons.push_back(reason);
        ++begins;
        ++held;
        return std::make_shared<Token>(this);
    }
    void endActivity(const std::shared_ptr<ActivityToken>& token) override
    {
        ++ends;
        if (token)
            token->release();
    }

    int begins = 0;
    int ends = 0;
    int held = 0;
    std::vector<std::string> reasons;
};

// A temporary folder with the XDG variables pointed at it, a logger and a
// real settings store file.
class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
        qputenv("XDG_STATE_HOME", dir_.filePath("state").toUtf8());
        log_ = std::make_unique<TestLog>(dir_.filePath("state").toStdString());
        auto opened = qvstore::Store::open(storePath());
        ASSERT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
        store_ = opened.value();
    }

    void TearDown() override
    {
        store_.reset();
        log_.reset();
    }

    std::filesystem::path storePath() const
    {
        return std::filesystem::path(dir_.filePath("data").toStdString()) / "Quorvane" / "default.store";
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }
    FileLogger& logger() { return log_->logger(); }
    TestLog& log() { return *log_; }

    QTemporaryDir dir_;
    std::unique_ptr<TestLog> log_;
    std::shared_ptr<qvstore::Store> store_;
};

} // namespace controltest
