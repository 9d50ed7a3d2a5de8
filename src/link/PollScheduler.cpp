/*
 * Runs the poll task's per-tick logic and formats its log times. A tick comes through the
 * subscription made in start and goes through onTicks to onTick. Type 2 then sends a status every
 * kType2Period ticks; Type 1 alternates GetStatus and GetLCD. Each Type 1 request waits a spacing
 * that measure recomputes from its kind's last round trip, and decideSend holds it back while the
 * other kind is unanswered. After each tick, ticksToNextWork tells the subscription how many ticks
 * may pass unhandled.
 */
#include "link/PollScheduler.h"

#include <QObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

// ---------------------------------------------------------------- text helpers

std::string logDateText(TimePoint when)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The whole milliseconds are split from the whole seconds, so the fraction is 0 to 999 and
    // only the seconds go through localtime_r.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(when);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    const int fraction = static_cast<int>((millis - seconds).count());
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d-%s-%04d %02d:%02d:%02d.%03d", local.tm_mday,
                  kMonths[std::clamp(local.tm_mon, 0, 11)], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, fraction);
    return buffer;
}

std::string millisecondsText(double milliseconds)
{
    char buffer[400];
    // With no precision given, fixed format writes the shortest digits that read back as the same
    // double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, milliseconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Whole values gain a fraction: 60 is written as "60" and becomes "60.0". Infinities and NaN
    // are left as written.
    if (std::isfinite(milliseconds) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// ---------------------------------------------------------------- scheduler

PollScheduler::PollScheduler(PollContext context) : context_(std::move(context)), alive_(std::make_shared<bool>(true))
{
}

PollScheduler::~PollScheduler()
{
    *alive_ = false;
    subscription_.reset();
}

int64_t PollScheduler::ticksFor(double rttMilliseconds)
{
    // The sign is dropped and the result rounded up: 250 ms gives 3 ticks, and -150 ms gives 2.
    return static_cast<int64_t>(std::ceil(std::fabs(rttMilliseconds) / 100.0));
}

int64_t PollScheduler::statusToLCDFor(int64_t n)
{
    // Between 3 and 40 the count is kept. Below that it becomes 2, and above 40 it falls back to
    // 4: 1 gives 2, 45 gives 4.
    if (n < 3)
        return 2;
    if (n > 40)
        return 4;
    return n;
}

int64_t PollScheduler::lcdToStatusFor(int64_t n)
{
    // Same shape with a floor of 4 and a fall-back of 8: 3 gives 4, and 45 gives 8.
    if (n < 5)
        return 4;
    if (n > 40)
        return 8;
    return n;
}

std::string PollScheduler::tail() const
{
    return "Connection: " + context_.id;
}

bool PollScheduler::logs(enumLogLevel level) const
{
    return context_.log && (!context_.logs || context_.logs(level));
}

void PollScheduler::start(TickSource& ticks, QObject* receiver)
{
    debug("Start()", [&] { return "Starting to send timed messages. " + tail(); });
    context_.timeOfGetStatusRequest->Clear();
    context_.timeOfGetStatusResponse->Clear();
    context_.timeOfGetLCDRequest->Clear();
    context_.timeOfGetLCDResponse->Clear();

    // Counters and spacings start over each run. With sendLCDNext_ false, the first request of a
    // run is a GetStatus on tick kInitialLCDToStatus.
    tickCount_ = 0;
    sendLCDNext_ = false;
    statusToLCDSeparation_ = kInitialStatusToLCD;
    lcdToStatusSeparation_ = kInitialLCDToStatus;
    statusPostponeCount_ = 0;
    lcdPostponeCount_ = 0;

    std::weak_ptr<bool> alive = alive_;
    // The callback holds only a weak reference to the alive flag, so a tick delivered after
    // destruction, or after the destructor has cleared the flag, does nothing.
    subscription_ = ticks.Subscribe(receiver, [this, alive](int64_t count) {
        if (auto a = alive.lock(); a && *a)
            onTicks(count);
    });
    // Tick 1 checks for a lost amplifier, if it may find one.
    subscription_->nextWorkIn(ticksToNextWork());
}

void PollScheduler::wake()
{
    if (subscription_)
        subscription_->workAtNextTick();
}

void PollScheduler::onTicks(int64_t ticks)
{
    if (!subscription_)
        return;
    // The ticks before this one were skipped because they had nothing to
    // do: on each of them the task would only have counted.
    tickCount_ += ticks - 1;
    // onTick adds the last tick. Three ticks from count 0 leave the count at 3, as three ticks
    // handled one by one would.
    onTick();
    if (subscription_)
        subscription_->nextWorkIn(ticksToNextWork());
}

int64_t PollScheduler::ticksToNextWork() const
{
    if (context_.stopRequested())
        return 1;
    int64_t next = kNoWork;
    if (usesType2(context_.protocol())) {
        // Type 2 sends at count kType2Period, so at count 2 the next work is 3 ticks away. The
        // value is never less than 1.
        next = std::max<int64_t>(1, kType2Period - tickCount_);
    } else {
        // Every Type 1 tick writes its iteration line.
        if (logs(enumLogLevel::debug))
            return 1;
        // The kind waiting to be sent picks its spacing: with GetLCD next, a due of 3 at count 1
        // gives 2 ticks.
        const int64_t due = sendLCDNext_ ? statusToLCDSeparation_ : lcdToStatusSeparation_;
        if (due > tickCount_)
            next = due - tickCount_;
    }
    // The next tick is tick 1, whose time-out check needs a reply older than
    // kResponseTimeout: replies only make the last one newer, so one well
    // inside it now cannot be that old by then.
    if (tickCount_ == 0 && next > 1) {
        const auto last = context_.timeOfLastResponse->Get();
        if (last && context_.clock->Now() - *last > kTimeoutWatch)
            return 1;
    }
    return next;
}

void PollScheduler::end()
{
    if (!subscription_)
        return;
    subscription_.reset();
    debug("Start()", [&] { return "Stopped send of timed messages. " + tail(); });
}

void PollScheduler::onTick()
{
    if (!subscription_)
        return;
    ++tickCount_;
    if (context_.stopRequested()) {
        end();
        return;
    }
    if (tickCount_ == 1)
        timeoutCheck();

    if (usesType2(context_.protocol())) {
        // At or past the period, so a count left over from a Type 1 run
        // cannot stall polling.
        if (tickCount_ >= kType2Period) {
            context_.sendType2Status();
            tickCount_ = 0;
        }
        return;
    }
    statusOrDisplayStep(sendLCDNext_ ? Kind::GetLCD : Kind::GetStatus);
}

void PollScheduler::timeoutCheck()
{
    const TimePoint now = context_.clock->Now();
    // With no reply ever stamped the difference is zero, so a link that has never answered is not
    // moved to Disconnected by this check.
    const TimePoint last = context_.timeOfLastResponse->Get().value_or(now);
    if (now - last > kResponseTimeout && context_.state->State() == enumStateModelStates::Connected)
        context_.state->setState(enumStateModelStates::Disconnected);
}

void PollScheduler::statusOrDisplayStep(Kind kind)
{
    const bool status = kind == Kind::GetStatus;
    const std::string name = status ? "GetStatus" : "GetLCD";
    debug("TimedMsgSend", [&] { return name + " - Itteration: " + std::to_string(tickCount_) + ", " + tail(); });

    const int64_t due = status ? lcdToStatusSeparation_ : statusToLCDSeparation_;
    if (tickCount_ != due)
        return;

    bool send = false;
    if (status) {
        // The spacing that follows this kind is refreshed from its own last round trip before the
        // send is decided.
        measure(kind, *context_.timeOfGetStatusRequest, *context_.timeOfGetStatusResponse, statusToLCDSeparation_,
                "GetStatus->GetLCD");
        send = decideSend(*context_.timeOfGetLCDRequest, *context_.timeOfGetLCDResponse, statusPostponeCount_);
    } else {
        measure(kind, *context_.timeOfGetLCDRequest, *context_.timeOfGetLCDResponse, lcdToStatusSeparation_,
                "GetLCD->GetStatus");
        send = decideSend(*context_.timeOfGetStatusRequest, *context_.timeOfGetStatusResponse, lcdPostponeCount_);
    }

    if (send) {
        context_.queueRequest(status ? enumRequestMessageType::GetStatus : enumRequestMessageType::GetLCD);
        (status ? context_.timeOfGetStatusRequest : context_.timeOfGetLCDRequest)->Set(context_.clock->Now());
        debug("TimedMsgSend", [&] { return name + " message sent. " + tail(); });
        // The alternation flips only on a send. A postponed kind is tried again after the same
        // spacing.
        sendLCDNext_ = status;
    } else {
        info([&] {
            return name + " message send postponed. Last " + (status ? "GetLCD" : "GetStatus") + " response missing. "
                + tail();
        });
    }
    // Reset whether sent or postponed, so the count restarts toward the next spacing and the tick
    // after this one runs timeoutCheck.
    tickCount_ = 0;
}

void PollScheduler::measure(Kind kind, ThreadSafeDate& request, ThreadSafeDate& response, int64_t& separation,
                            std::string_view label)
{
    const std::string name = kind == Kind::GetStatus ? "GetStatus" : "GetLCD";
    const auto requestTime = request.Get();
    if (!requestTime) {
        info([&] { return name + " - request value is: nil. " + tail(); });
        return;
    }
    info([&] { return name + " - request: " + logDateText(*requestTime) + ". " + tail(); });

    // A request with no reply stamp sets the spacing to kNoResponseSeparation, 20 ticks.
    int64_t newValue = kNoResponseSeparation;
    const auto responseTime = response.Get();
    if (!responseTime) {
        info([&] { return name + " - response value is: nil. " + tail(); });
    } else {
        info([&] { return name + " - response: " + logDateText(*responseTime) + ". " + tail(); });
        // Response minus request: a request at 0 ms and a reply at 230 ms give 3 ticks, so a
        // GetStatus sets the following GetLCD spacing to 3.
        const double rtt = std::chrono::duration<double, std::milli>(*responseTime - *requestTime).count();
        const int64_t n = ticksFor(rtt);
        newValue = kind == Kind::GetStatus ? statusToLCDFor(n) : lcdToStatusFor(n);
        info([&] {
            return name + " - calculatedInterval: " + millisecondsText(rtt)
                + ", adjustedInterval: " + millisecondsText(std::fabs(rtt)) + ". " + tail();
        });
        info([&] {
            return name + " - RTT: " + std::to_string(static_cast<int64_t>(std::trunc(rtt))) + "ms. " + tail();
        });
        if (rtt <= 0) {
            // The last request of this kind is still unanswered: forget the
            // stale reply so that the next measurement sees none.
            response.Clear();
            info([&] {
                return name + " - Time of Response message is earlier than time of Request message. " + tail();
            });
        }
    }

    if (newValue != separation) {
        info([&] {
            return std::string(label) + " separation adjusted from: " + std::to_string(separation * 100)
                + "ms, to: " + std::to_string(newValue * 100) + "ms. " + tail();
        });
        separation = newValue;
    }
}

bool PollScheduler::decideSend(ThreadSafeDate& otherRequest, ThreadSafeDate& otherResponse, int64_t& postponeCount)
{
    const auto requested = otherRequest.Get();
    const auto answered = otherResponse.Get();
    // Without both stamps of the other kind there is nothing to wait for, so the request goes out.
    if (!requested || !answered)
        return true;
    if (*answered - *requested >= TimePoint::duration::zero()) {
        postponeCount = 0;
        return true;
    }
    // The other kind is unanswered. The first and second attempts are postponed, and the third,
    // reaching kPostponeLimit, sends anyway and starts the count over.
    const int64_t c = postponeCount + 1;
    if (c >= kPostponeLimit) {
        postponeCount = 0;
        return true;
    }
    postponeCount = c;
    return false;
}
