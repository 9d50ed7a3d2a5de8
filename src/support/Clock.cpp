#include "support/Clock.h"

// Built once on first call; every call returns the same shared instance.
std::shared_ptr<const Clock> SystemClock::instance()
{
    static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
