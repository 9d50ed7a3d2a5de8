#include "support/Ticker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct Ticker::Subscription::Impl {
    Sink sink;
    // Held while the sink runs, so a cancel from another thread can wait
    // for a call already under way.
    std::mutex callMutex;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<Ticker::State> state;
    std::uint64_t id = 0;
};

struct Ticker::State {
    std::chrono::milliseconds interval;
    std::shared_ptr<const Clock> clock;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, std::shared_ptr<Subscription::Impl>> subscribers;
    std::uint64_t nextId = 1;
    bool running = false;
    std::thread thread;
    std::thread::id timerThread;
};

namespace {

void RunTimer(const std::shared_ptr<Ticker::State>& state)
{
    using Impl = Ticker::Subscription::Impl;
    using steady = std::chrono::steady_clock;
    std::unique_lock lock(state->mutex);
    // Deadlines are absolute, so the time a tick's work takes does not push
    // later ticks back; the first is due at once.
    auto deadline = steady::now();
    std::vector<std::shared_ptr<Impl>> snapshot;
    for (;;) {
        if (state->subscribers.empty()) {
            state->running = false;
            return;
        }
        if (state->changed.wait_until(lock, deadline, [&] { return state->subscribers.empty(); }))
            continue;
        snapshot.clear();
        for (const auto& [id, impl] : state->subscribers)
            snapshot.push_back(impl);
        lock.unlock();

        const TimePoint now = state->clock->Now();
        for (const auto& impl : snapshot) {
            if (impl->cancelled.load())
                continue;
            std::lock_guard call(impl->callMutex);
            if (impl->cancelled.load())
                continue;
            try {
                impl->sink(now);
            } catch (...) {
                // A failing sink must not stop the others' ticks.
            }
        }
        snapshot.clear();

        lock.lock();
        deadline += state->interval;
        const auto current = steady::now();
        // After a stall of more than a whole interval, start afresh from now
        // instead of firing a burst of late ticks.
        if (current - deadline > state->interval)
            deadline = current;
    }
}

void CancelImpl(const std::shared_ptr<Ticker::Subscription::Impl>& impl)
{
    if (!impl)
        return;
    impl->cancelled.store(true);
    bool onTimerThread = false;
    if (auto state = impl->state.lock()) {
        std::lock_guard lock(state->mutex);
        if (state->subscribers.erase(impl->id) > 0 && state->subscribers.empty())
            state->changed.notify_all();
        onTimerThread = state->timerThread == std::this_thread::get_id();
    }
    // From inside a sink the call under way is this one; elsewhere wait for
    // it to end so that the sink's owner can go right after.
    if (!onTimerThread)
        std::lock_guard call(impl->callMutex);
}

} // namespace

Ticker::Subscription::Subscription(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Ticker::Subscription::Subscription(Subscription&& other) noexcept = default;

Ticker::Subscription& Ticker::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        CancelImpl(impl_);
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Ticker::Subscription::~Subscription()
{
    CancelImpl(impl_);
}

void Ticker::Subscription::Cancel()
{
    CancelImpl(impl_);
}

bool Ticker::Subscription::active() const
{
    if (!impl_ || impl_->cancelled.load())
        return false;
    return !impl_->state.expired();
}

Ticker& Ticker::shared()
{
    static Ticker instance;
    return instance;
}

Ticker::Ticker(std::chrono::milliseconds interval, std::shared_ptr<const Clock> clock)
    : state_(std::make_shared<State>())
{
    state_->interval = interval;
    state_->clock = clock ? std::move(clock) : SystemClock::instance();
}

Ticker::~Ticker()
{
    std::thread thread;
    {
        std::lock_guard lock(state_->mutex);
        for (auto& [id, impl] : state_->subscribers)
            impl->cancelled.store(true);
        state_->subscribers.clear();
        state_->changed.notify_all();
        thread = std::move(state_->thread);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

Ticker::Subscription Ticker::Subscribe(Sink sink)
{
    auto impl = std::make_shared<Subscription::Impl>();
    impl->sink = std::move(sink);
    impl->state = state_;
    std::thread finished;
    {
        std::lock_guard lock(state_->mutex);
        impl->id = state_->nextId++;
        state_->subscribers.emplace(impl->id, impl);
        if (!state_->running) {
            // The previous timer thread, if any, has left its loop; it only
            // needs joining.
            finished = std::move(state_->thread);
            state_->running = true;
            state_->thread = std::thread(RunTimer, state_);
            state_->timerThread = state_->thread.get_id();
        }
    }
    if (finished.joinable())
        finished.join();
    return Subscription(std::move(impl));
}

std::size_t Ticker::subscriberCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->subscribers.size();
}

bool Ticker::isRunning() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running;
}
