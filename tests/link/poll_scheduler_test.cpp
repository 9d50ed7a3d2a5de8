/*
 * Tests PollScheduler, the poll task that on each tick decides whether to send a status or a
 * display request. It measures round-trip times to widen or narrow the gap between requests,
 * postpones one kind while the other's reply is missing, and marks the link Disconnected after a
 * long silence. Harness builds a PollContext whose callbacks and timestamp slots point into its
 * own members, then starts the scheduler on a ManualTickSource. runTo plays a Script of reply
 * delays against a ManualClock, and tests compare sends per tick, log line counts and state per
 * tick. replyTimingScenarios holds one table of scripts that two tests replay.
 */
#include "link/PollScheduler.h"

#include "common/QtTestSupport.h"

#include <QObject>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Fixed base time; tick n falls at kStart + n × 100 ms, and every expected time stamp is derived
// from it.
const TimePoint kStart = TimePoint{} + std::chrono::hours(24 * 365 * 50);

// A poll task wired to recording fakes: a manual clock, a manual tick source
// and a scripted amplifier that answers each request after a delay (or not).
class Harness {
public:
    // A request as seen by the fake amplifier: the harness tick on which the callback ran, and its
    // kind. The defaulted == lets whole vectors be compared.
    struct Sent {
        int tick;
        char kind; // 'S' status, 'L' display
        bool operator==(const Sent&) const = default;
    };
    // An empty delay means that kind is never answered. Requests from tick answerBeforeTick
    // onwards go unanswered. loseLcdAtTick = -1 matches no tick, since tick_ starts at 0.
    struct Script {
        std::optional<std::chrono::milliseconds> statusDelay;
        std::optional<std::chrono::milliseconds> lcdDelay;
        int answerBeforeTick = 1 << 30; // requests queued later go unanswered
        int loseLcdAtTick = -1;         // the display request of this tick is lost
    };

    // The default script has no delays, so this harness never receives a reply.
    explicit Harness(enumInterfaceProtocols protocol = enumInterfaceProtocols::ExpertDefault)
        : Harness(protocol, Script{})
    {
    }
    // With debugLines false, c.logs reports the debug level as off. SkippingIdleTicks uses this to
    // let the scheduler skip ticks that would only write debug lines.
    Harness(enumInterfaceProtocols protocol, Script script, bool debugLines = true)
        : clock_(std::make_shared<ManualClock>(kStart)),
          protocol_(protocol),
          script_(script)
    {
        // The harness starts Disconnected, and only a delivered reply in runTo moves it to
        // Connected.
        state.setState(enumStateModelStates::Disconnected);
        PollContext c;
        c.id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
        // stopRequested reads the public stop field, so a test can ask for a stop between ticks.
        c.stopRequested = [this] { return stop; };
        c.protocol = [this] { return protocol_; };
        // Every request type other than GetStatus is recorded as a display request. Type 2 status
        // goes through sendType2Status and is also recorded as 'S'.
        c.queueRequest = [this](enumRequestMessageType r) {
            onRequest(r == enumRequestMessageType::GetStatus ? 'S' : 'L');
        };
        c.sendType2Status = [this] { onRequest('S'); };
        // Lines are stored as "LEVEL function: message", the form the expected strings below
        // match.
        c.log = [this](enumLogLevel level, std::string_view function, const std::string& message) {
            logs.push_back(std::string(rawValue(level)) + " " + std::string(function) + ": " + message);
        };
        if (!debugLines)
            c.logs = [](enumLogLevel level) { return level != enumLogLevel::debug; };
        c.clock = clock_;
        // The scheduler reads the request and response stamps through these pointers. The harness
        // writes the response stamps when a reply falls due.
        c.timeOfLastResponse = &lastResponse;
        c.timeOfGetStatusRequest = &statusRequest;
        c.timeOfGetStatusResponse = &statusResponse;
        c.timeOfGetLCDRequest = &lcdRequest;
        c.timeOfGetLCDResponse = &lcdResponse;
        c.state = &state;
        scheduler = std::make_unique<PollScheduler>(c);
        scheduler->start(ticks, &receiver_);
    }

    // Delivers ticks 1..n (100 ms apart), processing replies as they fall due.
    void runTo(int lastTick)
    {
        // For each tick, replies due at or before the tick time are delivered in time order, each
        // with the clock set to its own arrival time. The clock then moves to the tick time before
        // Tick. For example, a 60 ms status reply to tick 4 lands at +460 ms, before tick 5.
        while (tick_ < lastTick) {
            ++tick_;
            const TimePoint tickTime = kStart + tick_ * 100ms;
            std::sort(pending_.begin(), pending_.end(), [](auto& a, auto& b) { return a.at < b.at; });
            while (!pending_.empty() && pending_.front().at <= tickTime) {
                const Reply r = pending_.front();
                pending_.erase(pending_.begin());
                clock_->Set(r.at);
                // Only Type 1 gets a status response stamp; a Type 2 reply updates only the
                // last-response time and the state.
                if (r.kind == 'S' && protocol_ == enumInterfaceProtocols::ExpertDefault)
                    statusResponse.Set(r.at);
                if (r.kind == 'L')
                    lcdResponse.Set(r.at);
                lastResponse.Set(r.at);
                // Any reply, of either kind, sets Connected.
                state.setState(enumStateModelStates::Connected);
            }
            clock_->Set(tickTime);
            ticks.Tick();
            // stateByTick[i] holds the state after tick i + 1.
            stateByTick.push_back(state.State());
        }
    }

    int countLogs(const std::string& needle) const
    {
        return static_cast<int>(std::count_if(
            logs.begin(), logs.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
    }
    // Returns the 1-based tick number that matches the stateByTick layout.
    std::optional<int> firstTickIn(enumStateModelStates s) const
    {
        for (std::size_t i = 0; i < stateByTick.size(); ++i) {
            if (stateByTick[i] == s)
                return static_cast<int>(i) + 1;
        }
        return std::nullopt;
    }

    ManualTickSource ticks;
    ThreadSafeDate lastResponse, statusRequest, statusResponse, lcdRequest, lcdResponse;
    StateModel state;
    bool stop = false;
    std::vector<Sent> sent;
    std::vector<std::string> logs;
    std::vector<enumStateModelStates> stateByTick;
    std::unique_ptr<PollScheduler> scheduler;

private:
    struct Reply {
        TimePoint at;
        char kind;
    };
    // The request is recorded with the current tick_, which is 0 when Tick is called directly as
    // in BurstOfTicks. The reply is scheduled at Now() + delay, and Now() is the tick time because
    // runTo set it before ticking.
    void onRequest(char kind)
    {
        sent.push_back({tick_, kind});
        if (tick_ >= script_.answerBeforeTick)
            return;
        if (kind == 'L' && tick_ == script_.loseLcdAtTick)
            return;
        const auto delay = kind == 'S' ? script_.statusDelay : script_.lcdDelay;
        if (delay)
            pending_.push_back({clock_->Now() + *delay, kind});
    }

    QObject receiver_;
    std::shared_ptr<ManualClock> clock_;
    enumInterfaceProtocols protocol_;
    Script script_;
    std::vector<Reply> pending_;
    int tick_ = 0;
};

using Sent = Harness::Sent;

// One scripted run: protocol, reply script, number of ticks, expected sends, the optional tick of
// disconnection, and log substrings with their expected counts.
struct Scenario {
    const char* name;
    enumInterfaceProtocols protocol;
    Harness::Script script;
    int ticks;
    std::vector<Sent> expected;
    std::optional<int> disconnectedAt; // first tick that ends Disconnected after Connected
    std::vector<std::pair<std::string, int>> logCounts;
};

const auto T1 = enumInterfaceProtocols::ExpertDefault;
const auto T2 = enumInterfaceProtocols::Expert1kfaRev20;

// In "prompt replies", a 60 ms status and a 230 ms display reply give a status-to-display gap of 2
// ticks and a display-to-status gap of 4, so S and L repeat every 6 ticks. At 450/730 ms the gaps
// widen to 5 and 8 ticks (10→15→23). With no replies both gaps grow to 2000 ms, which is 20 ticks.
std::vector<Scenario> replyTimingScenarios()
{
    return {
        {"prompt replies",
         T1,
         {60ms, 230ms},
         25,
         {{4, 'S'}, {6, 'L'}, {10, 'S'}, {12, 'L'}, {16, 'S'}, {18, 'L'}, {22, 'S'}, {24, 'L'}},
         std::nullopt,
         {{"GetStatus - RTT: 60ms. Connection: ", 3},
          {"GetLCD - calculatedInterval: 230.0, adjustedInterval: 230.0. Connection: ", 3},
          {"separation adjusted", 0},
          {"postponed", 0},
          {"GetStatus - request value is: nil. Connection: ", 1},
          {"GetLCD - request value is: nil. Connection: ", 1}}},
        {"no replies",
         T1,
         {},
         100,
         {{4, 'S'}, {6, 'L'}, {10, 'S'}, {30, 'L'}, {50, 'S'}, {70, 'L'}, {90, 'S'}},
         std::nullopt,
         {{"GetStatus->GetLCD separation adjusted from: 200ms, to: 2000ms. Connection: ", 1},
          {"GetLCD->GetStatus separation adjusted from: 400ms, to: 2000ms. Connection: ", 1},
          {"GetStatus - response value is: nil. Connection: ", 3},
          {"postponed", 0}}},
        {"slow 450 and 730 ms replies",
         T1,
         {450ms, 730ms},
         55,
         {{4, 'S'}, {6, 'L'}, {10, 'S'}, {15, 'L'}, {23, 'S'}, {28, 'L'}, {36, 'S'}, {41, 'L'}, {49, 'S'}, {54, 'L'}},
         std::nullopt,
         {{"GetStatus->GetLCD separation adjusted from: 200ms, to: 500ms. Connection: ", 1},
          {"GetLCD->GetStatus separation adjusted from: 400ms, to: 800ms. Connection: ", 1},
          {"GetStatus - RTT: 450ms. Connection: ", 4},
          {"GetLCD - RTT: 730ms. Connection: ", 4},
          {"postponed", 0}}},
        {"replies that stop",
         T1,
         {60ms, 230ms, 20},
         90,
         {{4, 'S'},
          {6, 'L'},
          {10, 'S'},
          {12, 'L'},
          {16, 'S'},
          {18, 'L'},
          {22, 'S'},
          {28, 'L'},
          {40, 'S'},
          {60, 'L'},
          {68, 'S'},
          {88, 'L'}},
         61,
         {{"GetLCD message send postponed. Last GetStatus response missing. Connection: ", 2},
          {"GetStatus message send postponed. Last GetLCD response missing. Connection: ", 2},
          {"GetStatus - calculatedInterval: -540.0, adjustedInterval: 540.0. Connection: ", 1},
          {"GetStatus - RTT: -540ms. Connection: ", 1},
          {"GetStatus - Time of Response message is earlier than time of Request message. Connection: ", 1},
          {"GetLCD - Time of Response message is earlier than time of Request message. Connection: ", 1},
          {"GetStatus->GetLCD separation adjusted from: 200ms, to: 600ms. Connection: ", 1},
          {"GetStatus->GetLCD separation adjusted from: 600ms, to: 2000ms. Connection: ", 1},
          {"GetLCD->GetStatus separation adjusted from: 400ms, to: 800ms. Connection: ", 1}}},
        {"one lost display reply",
         T1,
         {60ms, 230ms, 1 << 30, 12},
         38,
         {{4, 'S'}, {6, 'L'}, {10, 'S'}, {12, 'L'}, {24, 'S'}, {26, 'L'}, {30, 'S'}, {32, 'L'}, {36, 'S'}, {38, 'L'}},
         std::nullopt,
         {{"GetStatus message send postponed. Last GetLCD response missing. Connection: ", 2},
          {"GetLCD - Time of Response message is earlier than time of Request message. Connection: ", 1},
          {"GetLCD message send postponed", 0}}},
        {"Type 2 prompt then silent",
         T2,
         {50ms, std::nullopt, 21},
         66,
         {{5, 'S'},
          {10, 'S'},
          {15, 'S'},
          {20, 'S'},
          {25, 'S'},
          {30, 'S'},
          {35, 'S'},
          {40, 'S'},
          {45, 'S'},
          {50, 'S'},
          {55, 'S'},
          {60, 'S'},
          {65, 'S'}},
         61,
         {{"Itteration", 0}, {"TimedMsgSend", 0}}},
    };
}

TEST(PollScheduler, ReplyTimingScenarios)
{
    for (const auto& s : replyTimingScenarios()) {
        SCOPED_TRACE(s.name);
        Harness h(s.protocol, s.script);
        h.runTo(s.ticks);
        EXPECT_EQ(h.sent, s.expected);
        for (const auto& [needle, count] : s.logCounts)
            EXPECT_EQ(h.countLogs(needle), count) << needle;

        const bool everConnected = h.firstTickIn(enumStateModelStates::Connected).has_value();
        // Only replies set Connected in this harness, so the state is ever Connected exactly when
        // the script answers status.
        EXPECT_EQ(everConnected, s.script.statusDelay.has_value());
        if (s.disconnectedAt) {
            // Connected until the time-out tick, Disconnected from it on.
            EXPECT_EQ(h.stateByTick[*s.disconnectedAt - 2], enumStateModelStates::Connected);
            EXPECT_EQ(h.stateByTick[*s.disconnectedAt - 1], enumStateModelStates::Disconnected);
            EXPECT_EQ(h.stateByTick.back(), enumStateModelStates::Disconnected);
        } else if (everConnected) {
            EXPECT_EQ(h.stateByTick.back(), enumStateModelStates::Connected);
        }
    }
}

// Without a line to write on every tick the task skips the ticks that have
// nothing to do, and sends, states and lines stay exactly those of a task
// that handles every tick.
TEST(PollScheduler, SkippingIdleTicksChangesNothingButTheirCost)
{
    // Drops the debug lines, which are the only lines the skipping harness is told not to write.
    const auto notDebug = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.rfind("DEBUG ", 0) != 0)
                out.push_back(line);
        return out;
    };
    for (const auto& s : replyTimingScenarios()) {
        SCOPED_TRACE(s.name);
        Harness every(s.protocol, s.script, true);
        Harness skipping(s.protocol, s.script, false);
        every.runTo(s.ticks);
        skipping.runTo(s.ticks);
        EXPECT_EQ(skipping.sent, every.sent);
        EXPECT_EQ(skipping.stateByTick, every.stateByTick);
        EXPECT_EQ(skipping.logs, notDebug(every.logs));
        // A request goes out on about every third tick at most.
        EXPECT_LE(skipping.ticks.deliveries() * 2, static_cast<std::size_t>(s.ticks)) << skipping.ticks.deliveries();
    }

    // A stop asked for between ticks is seen on the next one, whatever the
    // task had planned.
    Harness h(T1, {60ms, 230ms}, false);
    // Tick 4 sends status. The stop is set while the task waits for tick 6, wake() makes it
    // re-check, and tick 5 ends it with no display request.
    h.runTo(4); // the first status request; the next falls due on tick 6
    h.stop = true;
    h.scheduler->wake();
    h.runTo(5);
    EXPECT_FALSE(h.scheduler->running());
    EXPECT_EQ(h.sent, (std::vector<Sent>{{4, 'S'}}));
}

// Each kind counts its own iterations and restarts after a send: status on the 4th, display on the
// 2nd. "request value is: nil" appears because no earlier request stamp exists.
TEST(PollScheduler, IterationAndSentLinesOfTheFirstCycle)
{
    Harness h(T1, {60ms, 230ms});
    h.runTo(6);
    const std::string id = "Connection: 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::vector<std::string> expected{
        "DEBUG Start(): Starting to send timed messages. " + id,
        "DEBUG TimedMsgSend: GetStatus - Itteration: 1, " + id,
        "DEBUG TimedMsgSend: GetStatus - Itteration: 2, " + id,
        "DEBUG TimedMsgSend: GetStatus - Itteration: 3, " + id,
        "DEBUG TimedMsgSend: GetStatus - Itteration: 4, " + id,
        "INFO TimedMsgSend: GetStatus - request value is: nil. " + id,
        "DEBUG TimedMsgSend: GetStatus message sent. " + id,
        "DEBUG TimedMsgSend: GetLCD - Itteration: 1, " + id,
        "DEBUG TimedMsgSend: GetLCD - Itteration: 2, " + id,
        "INFO TimedMsgSend: GetLCD - request value is: nil. " + id,
        "DEBUG TimedMsgSend: GetLCD message sent. " + id,
    };
    EXPECT_EQ(h.logs, expected);
    h.runTo(10);
    // The tick 4 request is stamped +400 ms and its 60 ms reply +460 ms, which gives the logged
    // interval of 60.0.
    EXPECT_EQ(h.countLogs("INFO TimedMsgSend: GetStatus - request: " + logDateText(kStart + 400ms) + ". " + id), 1);
    EXPECT_EQ(h.countLogs("INFO TimedMsgSend: GetStatus - response: " + logDateText(kStart + 460ms) + ". " + id), 1);
    EXPECT_EQ(h.countLogs("INFO TimedMsgSend: GetStatus - calculatedInterval: 60.0, adjustedInterval: 60.0. " + id), 1);
}

// The last reply is placed sinceReply before tick 1. Exactly 4000 ms stays Connected and one
// nanosecond more disconnects. InterfaceOpen and Disconnected are left as they are.
TEST(PollScheduler, TimeoutBoundaryIsMoreThanFourSeconds)
{
    struct Row {
        std::chrono::nanoseconds sinceReply;
        enumStateModelStates before;
        enumStateModelStates after;
    };
    const Row rows[] = {
        {4000ms, enumStateModelStates::Connected, enumStateModelStates::Connected},
        {4000ms + 1ns, enumStateModelStates::Connected, enumStateModelStates::Disconnected},
        {10s, enumStateModelStates::InterfaceOpen, enumStateModelStates::InterfaceOpen},
        {10s, enumStateModelStates::Disconnected, enumStateModelStates::Disconnected},
    };
    for (const auto& row : rows) {
        Harness h(T1);
        h.state.setState(row.before);
        // The check runs on tick 1 only (the first tick after a send).
        h.lastResponse.Set(kStart + 100ms - row.sinceReply);
        h.runTo(1);
        EXPECT_EQ(h.state.State(), row.after) << row.sinceReply.count();
    }
    // Not on ticks 2 and 3, however old the last reply.
    Harness h(T1);
    h.state.setState(enumStateModelStates::Connected);
    h.lastResponse.Set(kStart + 100ms);
    h.runTo(1);
    h.lastResponse.Set(kStart - 1h);
    h.runTo(3);
    EXPECT_EQ(h.state.State(), enumStateModelStates::Connected);
    h.runTo(5); // tick 4 sends, tick 5 checks
    EXPECT_EQ(h.state.State(), enumStateModelStates::Disconnected);
    // No reply ever: the check never fires.
    Harness never(T1);
    never.state.setState(enumStateModelStates::Connected);
    never.runTo(60);
    EXPECT_EQ(never.state.State(), enumStateModelStates::Connected);
}

TEST(PollScheduler, BurstOfTicksWithFrozenClock)
{
    // Ticks queued behind a busy main thread arrive together: the count
    // follows ticks delivered, and the frozen clock never times out.
    Harness h(T1);
    h.state.setState(enumStateModelStates::Connected);
    h.lastResponse.Set(kStart);
    for (int i = 0; i < 100; ++i)
        h.ticks.Tick();
    // The clock stays at kStart, so every send is recorded at harness tick 0. The seven sends keep
    // the same order and count as the first 90 ticks of "no replies".
    EXPECT_EQ(h.sent, (std::vector<Sent>{{0, 'S'}, {0, 'L'}, {0, 'S'}, {0, 'L'}, {0, 'S'}, {0, 'L'}, {0, 'S'}}));
    EXPECT_EQ(h.state.State(), enumStateModelStates::Connected);
}

TEST(PollScheduler, StopEndsAtTheNextTick)
{
    Harness h(T1, {60ms, 230ms});
    h.runTo(5);
    h.stop = true;
    h.runTo(6);
    EXPECT_FALSE(h.scheduler->running());
    EXPECT_EQ(h.ticks.subscriberCount(), 0u);
    EXPECT_EQ(h.logs.back(),
              "DEBUG Start(): Stopped send of timed messages. Connection: 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    h.stop = false;
    h.runTo(40);
    // Only tick 4's status request goes out. Clearing stop after the task has ended does not
    // resume polling.
    EXPECT_EQ(h.sent, (std::vector<Sent>{{4, 'S'}}));
    EXPECT_EQ(h.countLogs("Stopped send"), 1);
}

// From the table, n is |rtt| / 100 rounded up: for example 250 → 3 and −250 → 3. Up to 40 ticks,
// the status-to-display gap is the larger of 2 and n and the display-to-status gap the larger of 4
// and n. At 41 ticks they fall back to 4 and 8.
TEST(PollScheduler, ResponseTimeToSeparation)
{
    struct Row {
        double rtt;
        int64_t n, status, lcd;
    };
    const Row rows[] = {
        {0, 0, 2, 4},   {99.9, 1, 2, 4},      {100.5, 2, 2, 4},   {250, 3, 3, 4},
        {480, 5, 5, 5}, {3999.9, 40, 40, 40}, {4000.5, 41, 4, 8}, {-250, 3, 3, 4},
    };
    for (const auto& r : rows) {
        const int64_t n = PollScheduler::ticksFor(r.rtt);
        EXPECT_EQ(n, r.n) << r.rtt;
        EXPECT_EQ(PollScheduler::statusToLCDFor(n), r.status) << r.rtt;
        EXPECT_EQ(PollScheduler::lcdToStatusFor(n), r.lcd) << r.rtt;
    }
    // Milliseconds text keeps at least one decimal and any further digits given.
    EXPECT_EQ(millisecondsText(1001.0), "1001.0");
    EXPECT_EQ(millisecondsText(59.873), "59.873");
    EXPECT_EQ(millisecondsText(-540.0), "-540.0");
    EXPECT_EQ(logDateText(TimePoint{} + 1234ms), "01-Jan-1970 00:00:01.234");
}

TEST(PollScheduler, MissingOtherStampSendsAndKeepsCount)
{
    // No display reply yet: the other kind counts as answered.
    Harness h(T1, {60ms, std::nullopt});
    h.runTo(10);
    EXPECT_EQ(h.sent, (std::vector<Sent>{{4, 'S'}, {6, 'L'}, {10, 'S'}}));
    // The display stamps: request set, response none: that counts as "send".
    EXPECT_EQ(h.scheduler->statusPostponeCount(), 0);
    EXPECT_EQ(h.countLogs("postponed"), 0);
}

} // namespace
