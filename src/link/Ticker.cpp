#include "link/Ticker.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
using Steady = std::chrono::steady_clock;
// Ticks ahead the timer is set for at most (a day at 100 ms).
constexpr int64_t kFarAhead = 864000;
} // namespace

struct Ticker::State : std::enable_shared_from_this<Ticker::State> {
    struct Entry {
        bool alive = true;
        QPointer<QObject> context;
        Sink sink;
        int64_t last = -1; // the tick last handed over
        int64_t due = 0;   // the next tick with work
    };

    explicit State(std::chrono::milliseconds every) : interval(every) { }

    ~State()
    {
        for (const auto& e : entries)
            e->alive = false;
        // Later: this may run inside the timer's own signal.
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }

    const Steady::duration interval;
    std::vector<std::shared_ptr<Entry>> entries;
    bool running = false;
    Steady::time_point start;
    QPointer<QTimer> timer;
    bool delivering = false;
    // The tick the timer is set for.
    int64_t armed = std::numeric_limits<int64_t>::max();
    std::size_t wakeUps = 0;

    // The last tick that has fallen due at `t`.
    int64_t tickAt(Steady::time_point t) const { return (t - start) / interval; }

    void prune()
    {
        std::erase_if(entries, [](const auto& e) { return !e->alive || !e->context; });
    }

    void add(const std::shared_ptr<Entry>& entry)
    {
        prune();
        if (!running) {
            // A fresh start: tick 0 falls due now.
            running = true;
            start = Steady::now();
            entry->last = -1;
            entry->due = 0;
        } else {
            // The tick that has fallen due comes too while its hand-over is
            // still to come (at a start, or behind a busy thread); one that
            // is being handed over, or was, does not.
            const int64_t current = tickAt(Steady::now());
            const bool waiting = !delivering && armed <= current;
            entry->last = waiting ? current - 1 : current;
            entry->due = entry->last + 1;
        }
        entries.push_back(entry);
        arm();
    }

    // Sets the timer for the earliest tick some subscriber has work on, or
    // stops when nobody listens. Inside a hand-over, the hand-over does it
    // when it ends.
    void arm()
    {
        if (delivering)
            return;
        prune();
        armed = std::numeric_limits<int64_t>::max();
        if (entries.empty()) {
            running = false;
            if (timer)
                timer->stop();
            return;
        }
        int64_t due = std::numeric_limits<int64_t>::max();
        for (const auto& e : entries)
            due = std::min(due, e->due);
        armed = due;
        if (!timer)
            makeTimer();
        const auto now = Steady::now();
        // A tick far ahead is woken for early, and simply not yet due then.
        due = std::min(due, tickAt(now) + kFarAhead);
        const auto wait = start + due * interval - now;
        // Whole milliseconds, rounded up: never before the tick is due.
        const auto ms = std::max<Steady::duration::rep>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        timer->start(static_cast<int>(std::min<Steady::duration::rep>(ms, std::numeric_limits<int>::max())));
    }

    void makeTimer()
    {
        // Parented to the application when there is one on this thread, so
        // it goes with it rather than after it.
        QObject* app = QCoreApplication::instance();
        timer = new QTimer(app && app->thread() == QThread::currentThread() ? app : nullptr);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        std::weak_ptr<State> weak = weak_from_this();
        QObject::connect(timer.data(), &QTimer::timeout, [weak] {
            if (auto state = weak.lock())
                state->fire();
        });
    }

    // Hands every tick that has fallen due to the subscribers that have work
    // on it, tick by tick, each tick in subscription order.
    void fire()
    {
        ++wakeUps;
        auto keep = shared_from_this();
        delivering = true;
        for (;;) {
            prune();
            const int64_t current = tickAt(Steady::now());
            int64_t tick = std::numeric_limits<int64_t>::max();
            for (const auto& e : entries)
                tick = std::min(tick, e->due);
            if (tick > current)
                break;
            // A sink may subscribe or cancel while it runs: work on a copy.
            const auto snapshot = entries;
            for (const auto& e : snapshot) {
                if (!e->alive || !e->context || e->due != tick)
                    continue;
                const int64_t ticks = tick - e->last;
                e->last = tick;
                e->due = tick + 1;
                e->sink(ticks);
            }
        }
        delivering = false;
        arm();
    }
};

namespace {

class TickerSubscription final : public TickSubscription {
public:
    TickerSubscription(std::weak_ptr<Ticker::State> state, std::shared_ptr<Ticker::State::Entry> entry)
        : state_(std::move(state)),
          entry_(std::move(entry))
    {
    }

    ~TickerSubscription() override
    {
        entry_->alive = false;
        if (auto state = state_.lock())
            state->arm();
    }

    void nextWorkIn(int64_t ticks) override
    {
        entry_->due = entry_->last + std::max<int64_t>(1, ticks);
        if (auto state = state_.lock())
            state->arm();
    }

    void workAtNextTick() override
    {
        auto state = state_.lock();
        if (!state || !entry_->alive)
            return;
        entry_->due = std::min(entry_->due, state->tickAt(Steady::now()) + 1);
        state->arm();
    }

private:
    std::weak_ptr<Ticker::State> state_;
    std::shared_ptr<Ticker::State::Entry> entry_;
};

} // namespace

std::shared_ptr<Ticker> Ticker::shared()
{
    static const std::shared_ptr<Ticker> instance = std::make_shared<Ticker>();
    return instance;
}

Ticker::Ticker(std::chrono::milliseconds interval) : state_(std::make_shared<State>(interval)) { }

Ticker::~Ticker() = default;

std::unique_ptr<TickSubscription> Ticker::Subscribe(QObject* context, Sink sink)
{
    auto entry = std::make_shared<State::Entry>();
    entry->context = context;
    entry->sink = std::move(sink);
    state_->add(entry);
    return std::make_unique<TickerSubscription>(state_, std::move(entry));
}

std::size_t Ticker::subscriberCount() const
{
    return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                                  [](const auto& e) { return e->alive && e->context; }));
}

bool Ticker::isRunning() const
{
    return state_->running;
}

std::size_t Ticker::wakeUps() const
{
    return state_->wakeUps;
}
