#pragma once

// Window actions that only record: every open and dismiss the code under
// test asks for, in order. With a logger, each call also writes a DEBUG
// line, so a test can see where it fell among the other log lines.

#include "control/WindowActions.h"
#include "support/FileLogger.h"

#include <string>
#include <vector>

namespace testsupport {

struct WindowCall {
    std::string action; // "open" or "dismiss"
    std::string id;
    WindowValue value;
    friend bool operator==(const WindowCall&, const WindowCall&) = default;
};

class RecordingWindowActions final : public WindowActions {
public:
    explicit RecordingWindowActions(FileLogger* logger = nullptr) : logger_(logger) { }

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

} // namespace testsupport
