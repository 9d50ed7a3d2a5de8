#pragma once

// Wall-clock time as the logger, the tick source and the link stamp it.
// Everything that takes a time stamp reads it through a Clock so that tests
// can fix or step the time.

#include <chrono>
#include <memory>
#include <mutex>

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    // Callable from any thread.
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
    // One shared instance; lives for the whole run.
    static std::shared_ptr<const Clock> instance();
};

// A clock that only moves when told to; thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint{}) : now_(start) { }
    TimePoint Now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void Set(TimePoint value)
    {
        std::lock_guard lock(mutex_);
        now_ = value;
    }
    void Advance(std::chrono::system_clock::duration by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_;
};
