#pragma once

// Stand-ins for the services a test does not look at: window actions that
// open nothing, and a system activity that holds nothing back.

#include "control/SystemActivity.h"
#include "control/WindowActions.h"

#include <memory>
#include <string>

namespace testsupport {

class NoWindows final : public WindowActions {
public:
    void openWindow(const std::string&, const WindowValue&) override { }
    void dismissWindow(const std::string&, const WindowValue&) override { }
};

class NoActivity final : public SystemActivity {
public:
    std::shared_ptr<ActivityToken> beginActivity(const std::string&) override
    {
        return std::make_shared<ActivityToken>();
    }
    void endActivity(const std::shared_ptr<ActivityToken>& token) override
    {
        if (token)
            token->release();
    }
};

} // namespace testsupport
