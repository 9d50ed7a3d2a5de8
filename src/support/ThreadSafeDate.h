/*
 * Guards one optional TimePoint with a mutex held for each whole call, so Get returns a copy that
 * later Set or Clear calls cannot change; copying is deleted, as std::mutex cannot be copied.
 */
#pragma once

// An optional time stamp that any thread may set, read or clear.

#include "support/Clock.h"

#include <mutex>
#include <optional>

class ThreadSafeDate {
public:
    ThreadSafeDate() = default;
    ThreadSafeDate(const ThreadSafeDate&) = delete;
    ThreadSafeDate& operator=(const ThreadSafeDate&) = delete;

    void Set(TimePoint when)
    {
        std::lock_guard guard(lock_);
        value_ = when;
    }
    std::optional<TimePoint> Get() const
    {
        std::lock_guard guard(lock_);
        return value_;
    }
    void Clear()
    {
        std::lock_guard guard(lock_);
        value_.reset();
    }

private:
    std::optional<TimePoint> value_;
    // Mutable so that the const Get can lock it.
    mutable std::mutex lock_;
};
