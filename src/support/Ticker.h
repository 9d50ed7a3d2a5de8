#pragma once

// The shared 100 ms tick that paces all amplifier polling.
//
// Responsibilities: one timer thread with absolute deadlines (start + k ×
// interval), running only while at least one subscription is active; the
// first tick comes at once after the first subscription; every tick's time
// is read once and handed to every active sink.
//
// Threads: sinks run on the timer thread, one after another, and must be
// quick; a sink that belongs to the main thread forwards the time as a queued
// call (every tick reaches every sink, none is dropped). Subscribe and Cancel
// may be called from any thread, also from inside a sink. Cancel called from
// another thread returns only after a call of that sink already under way has
// finished, so the sink's owner may be destroyed right after; a sink must
// therefore not wait for a thread that is cancelling it.
//
// Lifetime: shared() lives until the process exits. A Subscription may
// outlive its Ticker; cancelling it then does nothing.

#include "support/Clock.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class Ticker {
public:
    using Sink = std::function<void(TimePoint)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        // Cancels.
        ~Subscription();

        // Idempotent; see the thread notes above.
        void Cancel();
        bool active() const;

        struct Impl;

    private:
        friend class Ticker;
        explicit Subscription(std::shared_ptr<Impl> impl);
        std::shared_ptr<Impl> impl_;
    };

    static Ticker& shared();

    explicit Ticker(std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                    std::shared_ptr<const Clock> clock = SystemClock::instance());
    // Ends every subscription and stops the timer thread.
    ~Ticker();

    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    [[nodiscard]] Subscription Subscribe(Sink sink);

    std::size_t subscriberCount() const;
    // True while the timer thread is producing ticks.
    bool isRunning() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
