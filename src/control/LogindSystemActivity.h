#pragma once

// The keep-awake activity on Linux: a logind inhibitor lock ("sleep:idle",
// mode "block") taken over the system D-Bus. logind holds the lock for as
// long as the returned descriptor is open, so releasing means closing it.
//
// Without a system bus, or when logind refuses, one log line says so and
// the token does nothing: the links run on regardless.
//
// Threads: main thread (the D-Bus call blocks briefly).

#include "control/SystemActivity.h"

class FileLogger;

class LogindSystemActivity final : public SystemActivity {
public:
    explicit LogindSystemActivity(FileLogger& logger);

    std::shared_ptr<ActivityToken> beginActivity(const std::string& reason) override;
    void endActivity(const std::shared_ptr<ActivityToken>& token) override;

    // Whom logind lists as holding the lock.
    static constexpr const char* kWho = "Quorvane";
    static constexpr const char* kWhat = "sleep:idle";
    static constexpr const char* kMode = "block";

private:
    FileLogger& fileLogger;
};
