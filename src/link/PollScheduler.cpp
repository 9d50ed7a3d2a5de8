#include "link/PollScheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

// ---------------------------------------------------------------- tick sources

// Every subscriber on one thread shares one Ticker subscription, and each
// tick reaches that thread as one queued call that runs all their sinks in
// the order they subscribed: one wake-up per tick however many connections
// poll.
class TickHub {
public:
    struct Entry {
        std::shared_ptr<bool> alive;
        QPointer<QObject> context;
        TickSource::Sink sink;
    };

    TickHub(Ticker& ticker, QThread* thread)
        : relay_(new QObject)
    {
        relay_->moveToThread(thread);
        ticker_ = &ticker;
    }

    ~TickHub()
    {
        // Cancel waits for a post already under way, so after it no tick
        // names the relay any more; ticks already queued find no hub.
        subscription_.Cancel();
        relay_->deleteLater();
    }

    TickHub(const TickHub&) = delete;
    TickHub& operator=(const TickHub&) = delete;

    // The first subscriber starts the hub's ticks.
    void add(const std::shared_ptr<TickHub>& self, std::shared_ptr<const Entry> entry)
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        if (subscription_.active())
            return;
        QObject* relay = relay_;
        std::weak_ptr<TickHub> hub = self;
        subscription_ = ticker_->Subscribe([relay, hub](TimePoint) {
            QMetaObject::invokeMethod(
                relay,
                [hub] {
                    if (auto h = hub.lock())
                        h->tick();
                },
                Qt::QueuedConnection);
        });
    }

    void remove(const std::shared_ptr<bool>& alive)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const auto& e) { return e->alive == alive; });
    }

private:
    void tick()
    {
        // A sink may subscribe or cancel while it runs: work on a copy.
        std::vector<std::shared_ptr<const Entry>> current;
        {
            std::lock_guard lock(mutex_);
            current = entries_;
        }
        for (const auto& e : current)
            if (*e->alive && e->context)
                e->sink();
    }

    QObject* relay_;
    Ticker* ticker_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<const Entry>> entries_;
    Ticker::Subscription subscription_;
};

namespace {

class SharedTickerSubscription final : public TickSubscription {
public:
    SharedTickerSubscription(std::shared_ptr<TickHub> hub, QObject* context, TickSource::Sink sink)
        : hub_(std::move(hub))
        , alive_(std::make_shared<bool>(true))
    {
        hub_->add(hub_,
            std::make_shared<const TickHub::Entry>(
                TickHub::Entry { alive_, QPointer<QObject>(context), std::move(sink) }));
    }

    ~SharedTickerSubscription() override
    {
        // Ticks already queued see `alive` false.
        *alive_ = false;
        hub_->remove(alive_);
    }

private:
    std::shared_ptr<TickHub> hub_;
    std::shared_ptr<bool> alive_;
};

class ManualSubscription final : public TickSubscription {
public:
    explicit ManualSubscription(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~ManualSubscription() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};

} // namespace

std::unique_ptr<TickSubscription> SharedTickerSource::Subscribe(QObject* context, Sink sink)
{
    std::shared_ptr<TickHub> hub;
    {
        std::lock_guard lock(hubsMutex_);
        std::erase_if(hubs_, [](const auto& entry) { return entry.second.expired(); });
        QThread* thread = context->thread();
        for (const auto& [owner, weak] : hubs_)
            if (owner == thread)
                hub = weak.lock();
        if (!hub) {
            hub = std::make_shared<TickHub>(ticker_, thread);
            hubs_.emplace_back(thread, hub);
        }
    }
    return std::make_unique<SharedTickerSubscription>(std::move(hub), context, std::move(sink));
}

std::shared_ptr<TickSource> SharedTickerSource::instance()
{
    static const std::shared_ptr<TickSource> shared = std::make_shared<SharedTickerSource>();
    return shared;
}

std::unique_ptr<TickSubscription> ManualTickSource::Subscribe(QObject* context, Sink sink)
{
    auto alive = std::make_shared<bool>(true);
    entries_.push_back(Entry{alive, QPointer<QObject>(context), std::move(sink)});
    return std::make_unique<ManualSubscription>(alive);
}

void ManualTickSource::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        std::erase_if(entries_, [](const Entry& e) { return !*e.alive || !e.context; });
        // A sink may subscribe or cancel while it runs: work on a copy.
        const std::vector<Entry> current = entries_;
        for (const Entry& e : current) {
            if (*e.alive && e.context)
                e.sink();
        }
    }
}

std::size_t ManualTickSource::subscriberCount() const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return *e.alive && e.context; }));
}

// ---------------------------------------------------------------- text helpers

std::string logDateText(TimePoint when)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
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
    auto result = std::to_chars(buffer, buffer + sizeof buffer, milliseconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (std::isfinite(milliseconds) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// ---------------------------------------------------------------- scheduler

PollScheduler::PollScheduler(PollContext context)
    : context_(std::move(context)), alive_(std::make_shared<bool>(true))
{
}

PollScheduler::~PollScheduler()
{
    *alive_ = false;
    subscription_.reset();
}

int64_t PollScheduler::ticksFor(double rttMilliseconds)
{
    return static_cast<int64_t>(std::ceil(std::fabs(rttMilliseconds) / 100.0));
}

int64_t PollScheduler::statusToLCDFor(int64_t n)
{
    if (n < 3)
        return 2;
    if (n > 40)
        return 4;
    return n;
}

int64_t PollScheduler::lcdToStatusFor(int64_t n)
{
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

    tickCount_ = 0;
    sendLCDNext_ = false;
    statusToLCDSeparation_ = kInitialStatusToLCD;
    lcdToStatusSeparation_ = kInitialLCDToStatus;
    statusPostponeCount_ = 0;
    lcdPostponeCount_ = 0;

    std::weak_ptr<bool> alive = alive_;
    subscription_ = ticks.Subscribe(receiver, [this, alive] {
        if (auto a = alive.lock(); a && *a)
            onTick();
    });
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
        sendLCDNext_ = status;
    } else {
        info([&] {
            return name + " message send postponed. Last " + (status ? "GetLCD" : "GetStatus") + " response missing. "
                + tail();
        });
    }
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

    int64_t newValue = kNoResponseSeparation;
    const auto responseTime = response.Get();
    if (!responseTime) {
        info([&] { return name + " - response value is: nil. " + tail(); });
    } else {
        info([&] { return name + " - response: " + logDateText(*responseTime) + ". " + tail(); });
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
    if (!requested || !answered)
        return true;
    if (*answered - *requested >= TimePoint::duration::zero()) {
        postponeCount = 0;
        return true;
    }
    const int64_t c = postponeCount + 1;
    if (c >= kPostponeLimit) {
        postponeCount = 0;
        return true;
    }
    postponeCount = c;
    return false;
}
