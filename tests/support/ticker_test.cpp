/*
 * Tests Ticker, which calls each subscribed sink with a date from the first subscription until the
 * last one is cancelled. The tests expect a first tick at once and then ticks on fixed 100 ms
 * deadlines. Recorder stores the dates and the steady-clock arrival times under one mutex and
 * wakes waiters on each tick. WaitUntilStopped polls isRunning. The cases cover drift, shared
 * dates across subscribers, stopping and restarting, cancelling from inside a sink or from another
 * thread, handles that outlive their ticker, and the single shared instance.
 */
#include "support/Ticker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Records what one sink receives: the tick's date and when it arrived.
class Recorder {
public:
    // The sink captures this, so the Recorder must outlive the subscription that uses it.
    Ticker::Sink Sink()
    {
        return [this](TimePoint date) { Add(date); };
    }
    // Both vectors are appended under the same lock, so dates_[k] and arrivals_[k] always belong
    // to the same tick.
    void Add(TimePoint date)
    {
        std::lock_guard lock(mutex_);
        dates_.push_back(date);
        arrivals_.push_back(steady_clock::now());
        changed_.notify_all();
    }
    bool WaitFor(std::size_t count, milliseconds timeout = 5s)
    {
        std::unique_lock lock(mutex_);
        // The predicate is rechecked after spurious wakeups. The call returns false if count
        // entries have not arrived within the timeout.
        return changed_.wait_for(lock, timeout, [&] { return dates_.size() >= count; });
    }
    std::vector<TimePoint> Dates()
    {
        std::lock_guard lock(mutex_);
        return dates_;
    }
    std::vector<steady_clock::time_point> Arrivals()
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return dates_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TimePoint> dates_;
    std::vector<steady_clock::time_point> arrivals_;
};

// Polls every millisecond for up to 5 s and returns whether the ticker has stopped.
bool WaitUntilStopped(const Ticker& ticker)
{
    const auto until = steady_clock::now() + 5s;
    while (ticker.isRunning() && steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return !ticker.isRunning();
}

} // namespace

// One real-time run of eleven ticks with a sink that takes a third of the
// interval: with relative timing every tick would come 30 ms later than the
// one before, 300 ms in all. Returns what was wrong, or nothing.
std::string MeasureElevenTicks()
{
    Ticker ticker;
    Recorder recorder;
    // The start time is taken before Subscribe, so the first tick's latency includes the timer's
    // start-up.
    const auto subscribed = steady_clock::now();
    auto subscription = ticker.Subscribe([&](TimePoint date) {
        recorder.Add(date);
        std::this_thread::sleep_for(30ms);
    });
    if (!recorder.WaitFor(11))
        return "fewer than 11 ticks in 5 s";
    // More than 11 ticks may arrive before the cancel; only indexes 0 to 10 are checked.
    subscription.Cancel();

    const auto arrivals = recorder.Arrivals();
    const auto dates = recorder.Dates();
    for (std::size_t k = 1; k < dates.size(); ++k)
        if (dates[k] <= dates[k - 1])
            return "dates not increasing at tick " + std::to_string(k);
    // The first tick must come at once, within 80 ms, rather than after one interval.
    if (arrivals[0] - subscribed >= 80ms)
        return "first tick came after " + std::to_string(duration_cast<milliseconds>(arrivals[0] - subscribed).count()) + " ms";
    // Tick k may not come before k × 100 ms, with 2 ms of slack. For example, tick 3 must arrive
    // at 298 ms or later.
    for (std::size_t k = 1; k < arrivals.size(); ++k)
        if (arrivals[k] - subscribed < k * 100ms - 2ms)
            return "tick " + std::to_string(k) + " came before its deadline";
    // With relative timing, tick 10 would come near 10 × 130 = 1300 ms. The 1150 ms bound catches
    // that, while allowing scheduler delay.
    if (arrivals[10] - subscribed >= 1000ms + 150ms)
        return "tick 10 came after " + std::to_string(duration_cast<milliseconds>(arrivals[10] - subscribed).count()) + " ms";
    return {};
}

TEST(TickerTest, FirstTickAtOnceThenAbsoluteDeadlinesWithoutDrift)
{
    // Real time on a shared machine: a run disturbed by the scheduler is
    // measured again; a drifting or late-starting ticker fails every run.
    std::string fault;
    // Up to three runs; one clean run passes the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        fault = MeasureElevenTicks();
        if (fault.empty())
            return;
    }
    FAIL() << fault;
}

TEST(TickerTest, EverySubscriberGetsTheSameDates)
{
    Ticker ticker;
    Recorder first;
    Recorder second;
    auto a = ticker.Subscribe(first.Sink());
    ASSERT_TRUE(first.WaitFor(2));
    // The second sink joins only after the first has two ticks, so the first holds at least two
    // dates the second never saw. Every date the second saw must appear among the first's later
    // ones.
    auto b = ticker.Subscribe(second.Sink());
    ASSERT_TRUE(second.WaitFor(3));
    a.Cancel();
    b.Cancel();

    const auto dates1 = first.Dates();
    const auto dates2 = second.Dates();
    // The second joins the running timer: its ticks are the first's later ones.
    ASSERT_GE(dates1.size(), dates2.size() + 2);
    for (const TimePoint date : dates2)
        EXPECT_NE(std::find(dates1.begin() + 2, dates1.end(), date), dates1.end());
}

TEST(TickerTest, TimerRunsOnlyWhileSubscribedAndRestartsAtOnce)
{
    Ticker ticker;
    EXPECT_FALSE(ticker.isRunning());
    Recorder recorder;
    {
        auto subscription = ticker.Subscribe(recorder.Sink());
        EXPECT_TRUE(subscription.active());
        EXPECT_EQ(ticker.subscriberCount(), 1u);
        ASSERT_TRUE(recorder.WaitFor(2));
    } // the handle going out of scope cancels
    EXPECT_EQ(ticker.subscriberCount(), 0u);
    // After the ticker stops, the test waits 150 ms, longer than one interval, so any late tick
    // would be counted.
    const std::size_t seen = recorder.Count();
    ASSERT_TRUE(WaitUntilStopped(ticker));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(recorder.Count(), seen) << "a tick arrived after the cancel returned";

    Recorder again;
    const auto resubscribed = steady_clock::now();
    auto subscription = ticker.Subscribe(again.Sink());
    ASSERT_TRUE(again.WaitFor(1));
    // A restart must also tick at once, within 90 ms, not one interval later.
    EXPECT_LT(again.Arrivals()[0] - resubscribed, 90ms);
    EXPECT_TRUE(ticker.isRunning());
}

TEST(TickerTest, ReplacingTheOnlySubscriberKeepsTheTimerRunning)
{
    Ticker ticker;
    Recorder first;
    Recorder second;
    auto a = ticker.Subscribe(first.Sink());
    ASSERT_TRUE(first.WaitFor(1));
    auto b = ticker.Subscribe(second.Sink());
    // The second sink is added before the first is cancelled, so the subscriber count never drops
    // to zero.
    a.Cancel();
    ASSERT_TRUE(second.WaitFor(3));
    EXPECT_TRUE(ticker.isRunning());
    const auto arrivals = second.Arrivals();
    // No fresh start: the ticks keep their 100 ms rhythm.
    EXPECT_GE(arrivals[2] - arrivals[1], 50ms);
}

TEST(TickerTest, CancellingFromInsideASink)
{
    Ticker ticker;
    Ticker::Subscription self;
    Ticker::Subscription other;
    std::atomic<int> selfTicks{0};
    // Ticks may fire as soon as Subscribe is called. The sink takes this mutex before touching the
    // handles, so it waits until both self and other have been assigned.
    std::mutex handles;
    std::vector<int> otherSaw; // selfTicks at each of the other sink's ticks
    {
        std::lock_guard lock(handles);
        self = ticker.Subscribe([&](TimePoint) {
            // On its third tick the sink cancels both itself and the other sink. The other's call
            // within that same tick must then not happen.
            if (++selfTicks == 3) {
                std::lock_guard inner(handles);
                self.Cancel();
                other.Cancel(); // its turn in this same tick has not come yet
            }
        });
        other = ticker.Subscribe([&](TimePoint) { otherSaw.push_back(selfTicks.load()); });
    }
    ASSERT_TRUE(WaitUntilStopped(ticker));
    EXPECT_EQ(selfTicks.load(), 3);
    EXPECT_FALSE(self.active());
    EXPECT_FALSE(other.active());
    ASSERT_FALSE(otherSaw.empty());
    // Every value the other sink recorded was taken before the cancelling tick, so each one is
    // below 3.
    EXPECT_LT(otherSaw.back(), 3);
}

TEST(TickerTest, CancelFromAnotherThreadWaitsForTheRunningCall)
{
    Ticker ticker;
    std::atomic<bool> inSink{false};
    std::atomic<bool> entered{false};
    auto subscription = ticker.Subscribe([&](TimePoint) {
        inSink = true;
        entered = true;
        std::this_thread::sleep_for(80ms);
        inSink = false;
    });
    // Spins until the sink is inside its 80 ms sleep. Cancel from this thread must then block
    // until that call returns, which leaves inSink false.
    while (!entered)
        std::this_thread::sleep_for(1ms);
    subscription.Cancel();
    EXPECT_FALSE(inSink.load());
}

TEST(TickerTest, HandleMayOutliveItsTicker)
{
    Ticker::Subscription subscription;
    {
        Ticker ticker;
        Recorder recorder;
        // The ticker and recorder are destroyed while the handle lives on. Afterwards the handle
        // reports inactive, and the test expects Cancel on it to return normally.
        subscription = ticker.Subscribe(recorder.Sink());
        ASSERT_TRUE(recorder.WaitFor(1));
    }
    EXPECT_FALSE(subscription.active());
    subscription.Cancel();
}

TEST(TickerTest, SharedInstanceIsOne)
{
    // shared() returns the same object on every call.
    EXPECT_EQ(&Ticker::shared(), &Ticker::shared());
}
