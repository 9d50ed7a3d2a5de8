#pragma once

// The per-connection poll task: on every 100 ms tick it decides whether to
// ask the amplifier for its status (and, on a Type 1 link, its display),
// adapts the Type 1 request spacing to the measured response times, holds a
// request back while the other kind is unanswered, and moves a connected
// link to Disconnected when no reply has been processed for more than 4.0 s.
//
// Threads: everything here runs on the main thread. Ticks reach it through a
// TickSource: in production the shared Ticker, on the main thread's event
// loop (none dropped, so a busy main thread sees them later, one after
// another); in tests a ManualTickSource that delivers them on demand. After
// each tick the task tells its source when it next has work (a request due,
// the reply time-out check that may fire, a stop asked for, a line to log),
// so the ticks in between cost nothing; they are counted all the same, and
// what goes out, and on which tick, is what handling every tick would give.
//
// Lifetime: the connection makes one PollScheduler per run (launched by
// Start once the link is open) and drops it when a new run begins; the task
// ends at the first tick that sees the stop flag, or when end() is called.

#include "link/StateModel.h"
#include "link/TickSource.h"
#include "support/Clock.h"
#include "support/LogLevel.h"
#include "support/ThreadSafeDate.h"

#include "codec/Protocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QObject;

// What the poll task reads and writes of its connection.
struct PollContext {
    std::string id; // the connection's identifier as log lines show it
    std::function<bool()> stopRequested;
    std::function<enumInterfaceProtocols()> protocol;
    // Type 1: QueueRequest with Routine priority.
    std::function<void(enumRequestMessageType)> queueRequest;
    // Type 2: the status request envelope into the request stream, if any.
    std::function<void()> sendType2Status;
    std::function<void(enumLogLevel, std::string_view function, const std::string& message)> log;
    // Whether a line of a level would be written; without it every line is
    // built and handed to `log`.
    std::function<bool(enumLogLevel)> logs;
    std::shared_ptr<const Clock> clock;
    ThreadSafeDate* timeOfLastResponse = nullptr;
    ThreadSafeDate* timeOfGetStatusRequest = nullptr;
    ThreadSafeDate* timeOfGetStatusResponse = nullptr;
    ThreadSafeDate* timeOfGetLCDRequest = nullptr;
    ThreadSafeDate* timeOfGetLCDResponse = nullptr;
    StateModel* state = nullptr;
};

class PollScheduler {
public:
    static constexpr int64_t kInitialStatusToLCD = 2;
    static constexpr int64_t kInitialLCDToStatus = 4;
    static constexpr int64_t kNoResponseSeparation = 20;
    static constexpr int64_t kType2Period = 5;
    static constexpr int64_t kPostponeLimit = 3;
    static constexpr std::chrono::milliseconds kResponseTimeout{4000};
    // The first tick after a request is not skipped while the last reply is
    // older than this: the time-out check on it might fire, even with the
    // tick coming late behind a busy main thread.
    static constexpr std::chrono::milliseconds kTimeoutWatch{3000};
    // "No work planned": no request will fall due by itself.
    static constexpr int64_t kNoWork = int64_t{1} << 40;

    explicit PollScheduler(PollContext context);
    ~PollScheduler();
    PollScheduler(const PollScheduler&) = delete;
    PollScheduler& operator=(const PollScheduler&) = delete;

    // Logs the start line, clears the four request/response stamps and
    // subscribes to the tick source; ticks go to `receiver`'s thread.
    void start(TickSource& ticks, QObject* receiver);
    // Ends the task now (the closing line is written once).
    void end();
    bool running() const { return subscription_ != nullptr; }
    // The stop flag or the protocol changed: the next tick is handled
    // whatever the task had planned.
    void wake();

    // One tick; public so that a caller can drive it directly.
    void onTick();
    // `ticks` ticks, of which all but the last had nothing to do.
    void onTicks(int64_t ticks);
    // How many ticks from the last one the next that has work is.
    int64_t ticksToNextWork() const;

    // Task state, for tests and the debug view.
    int64_t tickCount() const { return tickCount_; }
    bool sendLCDNext() const { return sendLCDNext_; }
    int64_t statusToLCDSeparation() const { return statusToLCDSeparation_; }
    int64_t lcdToStatusSeparation() const { return lcdToStatusSeparation_; }
    int64_t statusPostponeCount() const { return statusPostponeCount_; }
    int64_t lcdPostponeCount() const { return lcdPostponeCount_; }

    // The spacing for a measured response time of n ticks.
    static int64_t statusToLCDFor(int64_t n);
    static int64_t lcdToStatusFor(int64_t n);
    // Whole ticks covering |rtt| milliseconds (rounded up).
    static int64_t ticksFor(double rttMilliseconds);

private:
    enum class Kind { GetStatus, GetLCD };
    void timeoutCheck();
    void statusOrDisplayStep(Kind kind);
    void measure(Kind kind, ThreadSafeDate& request, ThreadSafeDate& response, int64_t& separation,
                 std::string_view label);
    bool decideSend(ThreadSafeDate& otherRequest, ThreadSafeDate& otherResponse, int64_t& postponeCount);
    // Lines are built only when they will be written: `text` makes them.
    template <class Text>
    void info(Text&& text) const
    {
        if (logs(enumLogLevel::info))
            context_.log(enumLogLevel::info, "TimedMsgSend", text());
    }
    template <class Text>
    void debug(std::string_view function, Text&& text) const
    {
        if (logs(enumLogLevel::debug))
            context_.log(enumLogLevel::debug, function, text());
    }
    bool logs(enumLogLevel level) const;
    std::string tail() const;

    PollContext context_;
    std::unique_ptr<TickSubscription> subscription_;
    std::shared_ptr<bool> alive_;

    int64_t tickCount_ = 0;
    bool sendLCDNext_ = false;
    int64_t statusToLCDSeparation_ = kInitialStatusToLCD;
    int64_t lcdToStatusSeparation_ = kInitialLCDToStatus;
    int64_t statusPostponeCount_ = 0;
    int64_t lcdPostponeCount_ = 0;
};

// "dd-MMM-yyyy HH:mm:ss.SSS" in the local time zone with English month
// abbreviations, as every log line shows a time.
std::string logDateText(TimePoint when);

// A millisecond figure in its shortest exact decimal form, always with a
// fraction ("60.0", "59.873", "1001.0").
std::string millisecondsText(double milliseconds);
