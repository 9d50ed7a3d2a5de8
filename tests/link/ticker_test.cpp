// The shared tick on the main thread's event loop, in real time.

#include "link/Ticker.h"

#include "common/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// What one subscriber was handed: the tick counts and when they came.
struct Recorder {
    TickSource::Sink sink()
    {
        return [this](int64_t ticks) {
            counts.push_back(ticks);
            arrivals.push_back(steady_clock::now());
        };
    }
    std::vector<int64_t> counts;
    std::vector<steady_clock::time_point> arrivals;
};

// One run of eleven ticks with a sink that takes a third of the interval:
// with relative timing every tick would come 30 ms later than the one
// before, 300 ms in all. Returns what was wrong, or nothing.
std::string MeasureElevenTicks()
{
    Ticker ticker;
    QObject context;
    std::vector<steady_clock::time_point> arrivals;
    const auto subscribed = steady_clock::now();
    auto subscription = ticker.Subscribe(&context, [&](int64_t) {
        arrivals.push_back(steady_clock::now());
        std::this_thread::sleep_for(30ms);
    });
    if (!waitUntil([&] { return arrivals.size() >= 11; }))
        return "fewer than 11 ticks in 5 s";
    subscription.reset();

    if (arrivals[0] - subscribed >= 80ms)
        return "first tick came after " + std::to_string(duration_cast<milliseconds>(arrivals[0] - subscribed).count())
            + " ms";
    for (std::size_t k = 1; k < arrivals.size(); ++k)
        if (arrivals[k] - subscribed < k * 100ms - 2ms)
            return "tick " + std::to_string(k) + " came before its deadline";
    if (arrivals[10] - subscribed >= 1000ms + 150ms)
        return "tick 10 came after " + std::to_string(duration_cast<milliseconds>(arrivals[10] - subscribed).count())
            + " ms";
    return {};
}

} // namespace

TEST(Ticker, FirstTickAtOnceThenAbsoluteDeadlinesWithoutDrift)
{
    // Real time on a shared machine: a run disturbed by the scheduler is
    // measured again; a drifting or late-starting ticker fails every run.
    std::string fault;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fault = MeasureElevenTicks();
        if (fault.empty())
            return;
    }
    FAIL() << fault;
}

TEST(Ticker, EveryTickReachesItsSubscribersInTheOrderTheyCame)
{
    Ticker ticker(5ms);
    QObject a, b, c;
    auto d = std::make_unique<QObject>();
    std::string calls;
    std::unique_ptr<TickSubscription> subC;
    bool dropC = false;
    auto subA = ticker.Subscribe(&a, [&](int64_t) {
        calls += 'a';
        // A subscription ended by an earlier sink of the same tick is not
        // called in it.
        if (dropC)
            subC.reset();
    });
    auto subB = ticker.Subscribe(&b, [&](int64_t) { calls += 'b'; });
    subC = ticker.Subscribe(&c, [&](int64_t) { calls += 'c'; });
    auto subD = ticker.Subscribe(d.get(), [&](int64_t) { calls += 'd'; });
    EXPECT_EQ(ticker.subscriberCount(), 4u);

    // Whole ticks only, each in subscription order.
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 12; }));
    ASSERT_EQ(calls.size() % 4, 0u) << calls;
    for (std::size_t i = 0; i < calls.size(); i += 4)
        EXPECT_EQ(calls.substr(i, 4), "abcd");

    // A gone context and an ended subscription are skipped from then on.
    d.reset();
    subB.reset();
    dropC = true;
    calls.clear();
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 4; }));
    EXPECT_EQ(calls.find_first_not_of('a'), std::string::npos) << calls;
    EXPECT_EQ(subC, nullptr);

    // A later subscriber joins the running ticks, after the earlier ones;
    // once the last one ends the ticker stops, and nothing comes after.
    auto subE = ticker.Subscribe(&b, [&](int64_t) { calls += 'e'; });
    calls.clear();
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 4; }));
    EXPECT_EQ(calls.substr(0, 2), "ae");
    subA.reset();
    subD.reset();
    subE.reset();
    EXPECT_EQ(ticker.subscriberCount(), 0u);
    EXPECT_FALSE(ticker.isRunning());
    calls.clear();
    spin(50ms);
    EXPECT_EQ(calls, "");
}

TEST(Ticker, RunsOnlyWhileSubscribedRestartsAtOnceAndKeepsItsRhythmForANewcomer)
{
    Ticker ticker;
    QObject context;
    EXPECT_FALSE(ticker.isRunning());
    Recorder first;
    const auto subscribed = steady_clock::now();
    auto a = ticker.Subscribe(&context, first.sink());
    EXPECT_TRUE(ticker.isRunning());
    ASSERT_TRUE(waitUntil([&] { return first.counts.size() >= 2; }));

    // Replacing the only subscriber keeps the ticks on their grid: the
    // newcomer's ticks are the ones the first would have had next, none
    // before its deadline (a fresh start would tick at once).
    Recorder second;
    auto b = ticker.Subscribe(&context, second.sink());
    const std::size_t handed = first.counts.size();
    a.reset();
    ASSERT_TRUE(waitUntil([&] { return second.counts.size() >= 3; }));
    EXPECT_EQ(second.counts, std::vector<int64_t>(second.counts.size(), 1));
    for (std::size_t j = 0; j < second.arrivals.size(); ++j)
        EXPECT_GE(second.arrivals[j] - subscribed, (handed + j) * 100ms - 2ms) << "tick " << handed + j;

    b.reset();
    EXPECT_FALSE(ticker.isRunning());
    const std::size_t seen = second.counts.size();
    spin(150ms);
    EXPECT_EQ(second.counts.size(), seen) << "a tick arrived after the subscription ended";

    // A new start ticks at once: with an hour between ticks, only a tick at
    // once can come within the wait.
    Ticker hourly(1h);
    Recorder once;
    auto c = hourly.Subscribe(&context, once.sink());
    ASSERT_TRUE(waitUntil([&] { return !once.counts.empty(); }));
    c.reset();
    EXPECT_FALSE(hourly.isRunning());
    Recorder again;
    c = hourly.Subscribe(&context, again.sink());
    ASSERT_TRUE(waitUntil([&] { return !again.counts.empty(); }));
    EXPECT_EQ(again.counts[0], 1);
}

TEST(Ticker, SinksMayEndSubscriptionsWhileTheyRun)
{
    Ticker ticker(5ms);
    QObject context;
    std::unique_ptr<TickSubscription> self;
    std::unique_ptr<TickSubscription> other;
    int selfTicks = 0;
    int endedAt = 0;
    std::vector<int> otherSaw; // selfTicks at each of the other sink's ticks
    // The first sink ends both subscriptions on the first tick after the
    // other one has had a tick: whenever the two began, in that tick the
    // other's turn has not come yet.
    self = ticker.Subscribe(&context, [&](int64_t) {
        ++selfTicks;
        if (!otherSaw.empty()) {
            endedAt = selfTicks;
            self.reset();
            other.reset();
        }
    });
    other = ticker.Subscribe(&context, [&](int64_t) { otherSaw.push_back(selfTicks); });
    ASSERT_TRUE(waitUntil([&] { return !ticker.isRunning(); }));
    spin(30ms);
    ASSERT_GT(endedAt, 0);
    EXPECT_EQ(selfTicks, endedAt);
    ASSERT_FALSE(otherSaw.empty());
    EXPECT_LT(otherSaw.back(), endedAt);
}

TEST(Ticker, ASubscriptionMayOutliveItsTicker)
{
    QObject context;
    std::unique_ptr<TickSubscription> subscription;
    {
        Ticker ticker(5ms);
        Recorder recorder;
        subscription = ticker.Subscribe(&context, recorder.sink());
        ASSERT_TRUE(waitUntil([&] { return !recorder.counts.empty(); }));
    }
    subscription->nextWorkIn(2);
    subscription->workAtNextTick();
    subscription.reset();
}

// A subscriber with work on every fourth tick only: the ticks in between
// are counted for it and wake nothing.
TEST(Ticker, TicksWithoutWorkAreCountedButWakeNothing)
{
    Ticker ticker(5ms);
    QObject context;
    std::vector<int64_t> counts;
    std::unique_ptr<TickSubscription> subscription;
    subscription = ticker.Subscribe(&context, [&](int64_t ticks) {
        counts.push_back(ticks);
        subscription->nextWorkIn(4);
    });
    subscription->nextWorkIn(4);
    ASSERT_TRUE(waitUntil([&] { return counts.size() >= 10; }));
    subscription.reset();
    // Counted from subscribing: the first due tick is the fourth.
    EXPECT_EQ(counts, std::vector<int64_t>(counts.size(), 4));
    // Every wake-up handed over a tick (a late one may hand over several).
    EXPECT_LE(ticker.wakeUps(), counts.size());
}

TEST(Ticker, WorkBetweenTicksBringsTheNextOneForward)
{
    Ticker ticker(5ms);
    QObject context;
    std::vector<int64_t> counts;
    std::unique_ptr<TickSubscription> subscription;
    // After every tick, nothing planned for about an hour ...
    subscription = ticker.Subscribe(&context, [&](int64_t ticks) {
        counts.push_back(ticks);
        subscription->nextWorkIn(720000);
    });
    ASSERT_TRUE(waitUntil([&] { return !counts.empty(); }));
    spin(40ms);
    EXPECT_EQ(counts.size(), 1u);
    // ... until something comes up: the next tick is handed over, with
    // every tick since the last counted.
    subscription->workAtNextTick();
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 2; }));
    EXPECT_GE(counts[1], 8);
    EXPECT_LT(counts[1], 720000);
}

TEST(Ticker, ABusyThreadGetsEveryOverdueTickOneAfterAnother)
{
    Ticker ticker(5ms);
    QObject context;
    std::vector<int64_t> counts;
    auto subscription = ticker.Subscribe(&context, [&](int64_t ticks) {
        counts.push_back(ticks);
        if (counts.size() == 2)
            std::this_thread::sleep_for(50ms); // ten ticks' time
    });
    ASSERT_TRUE(waitUntil([&] { return counts.size() >= 20; }));
    subscription.reset();
    // None dropped, none merged.
    EXPECT_EQ(counts, std::vector<int64_t>(counts.size(), 1));
}
