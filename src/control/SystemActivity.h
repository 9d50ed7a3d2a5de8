#pragma once

// Keeps the machine from going to sleep while amplifier links are open.
//
// beginActivity hands back a token that stands for the held activity;
// endActivity releases it. Neither fails: where the system offers no way to
// hold the machine awake the token is a no-op.
//
// Threads: main thread. Lifetime: the application owns the implementation
// and gives it to the connection manager; a token may outlive it.

#include <memory>
#include <string>

class ActivityToken {
public:
    virtual ~ActivityToken() = default;
    // Releases what the token holds; later calls do nothing.
    virtual void release() { }
};

class SystemActivity {
public:
    virtual ~SystemActivity() = default;

    virtual std::shared_ptr<ActivityToken> beginActivity(const std::string& reason) = 0;
    virtual void endActivity(const std::shared_ptr<ActivityToken>& token) = 0;
};
