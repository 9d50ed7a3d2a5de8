#pragma once

// Where the poll tasks take their 100 ms ticks from: the shared Ticker in
// the program (link/Ticker.h), a ManualTickSource in tests.
//
// A subscriber is handed the ticks it has work on. After each one it may say
// that it has nothing to do before a later tick; the ticks in between are
// then not handed over but counted, and the next call says how many ticks
// have passed since the one before. A subscriber that says nothing is
// handed every tick, each with a count of 1.
//
// Threads: the sinks run on the thread of the context object given to
// Subscribe (the main thread), one after another, in the order the
// subscribers came; a sink may subscribe, or end any subscription, while it
// runs. Subscriptions are used on that thread only.

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// A subscription to ticks; destroying it ends the subscription, after which
// the sink is never called again.
class TickSubscription {
public:
    virtual ~TickSubscription() = default;
    // The subscriber has nothing to do before the `ticks`th tick after the
    // one last handed to it (or, before the first, after subscribing);
    // `ticks` ≥ 1, and every hand-over sets it back to 1 (the next tick).
    virtual void nextWorkIn(int64_t ticks) = 0;
    // Something changed between ticks: hand over the next tick after all.
    virtual void workAtNextTick() = 0;
};

class TickSource {
public:
    // Called with the number of ticks since the last call (1 for the first
    // tick after subscribing).
    using Sink = std::function<void(int64_t ticks)>;
    virtual ~TickSource() = default;
    // The sink is called on the thread of `context` until the subscription
    // is destroyed or the context object is gone; no tick it asked for is
    // dropped (a busy thread gets them later, one after another).
    [[nodiscard]] virtual std::unique_ptr<TickSubscription> Subscribe(QObject* context, Sink sink) = 0;
};

// Ticks only when told to; for tests and benchmarks. Main thread only.
class ManualTickSource final : public TickSource {
public:
    ManualTickSource();
    ~ManualTickSource() override;
    std::unique_ptr<TickSubscription> Subscribe(QObject* context, Sink sink) override;
    // Lets `count` ticks pass, one after another, handing each to the live
    // subscribers that have work on it.
    void Tick(int count = 1);
    std::size_t subscriberCount() const;
    // Hand-overs so far, to all subscribers together.
    std::size_t deliveries() const { return deliveries_; }

    struct Entry;

private:
    std::vector<std::shared_ptr<Entry>> entries_;
    int64_t now_ = 0;
    std::size_t deliveries_ = 0;
};
