#pragma once

// The shared 100 ms tick that paces all amplifier polling.
//
// Responsibilities: one clock for every connection, running only while at
// least one subscription is active. The first subscription starts it with a
// tick at once; tick k then falls due at start + k × interval (absolute
// deadlines, so the time a tick's work takes never pushes later ticks back),
// and a later subscriber joins the running rhythm at its next tick. Every
// subscriber of a tick gets it, in the order they subscribed; no tick a
// subscriber has work on is dropped: a busy thread gets the overdue ones
// later, one after another.
//
// A subscriber says after each tick when it next has work (see TickSource);
// the ticker sleeps until the earliest tick that any subscriber has work on,
// so a tick with nothing to do costs nothing at all.
//
// Threads: none of its own. The ticker belongs to the thread that made it
// (the main thread; shared() must first be called there); its timer is a
// precise single-shot timer on that thread's event loop, and the sinks run
// there. Subscribe, and everything done with a subscription, on that thread
// only, also from inside a sink.
//
// Lifetime: shared() lives until the program ends. A subscription may
// outlive its ticker; it then does nothing.

#include "link/TickSource.h"

#include <chrono>
#include <cstddef>
#include <memory>

class Ticker final : public TickSource {
public:
    static std::shared_ptr<Ticker> shared();

    explicit Ticker(std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~Ticker() override;

    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    std::unique_ptr<TickSubscription> Subscribe(QObject* context, Sink sink) override;

    std::size_t subscriberCount() const;
    // True while ticks are being counted (at least one subscriber).
    bool isRunning() const;
    // How often the ticker has woken its thread, for tests.
    std::size_t wakeUps() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
