/*
 * Implements a tick source driven by explicit Tick calls. Each subscription shares an Entry with
 * the source: the subscription moves the entry's due tick, and Tick compares that with the running
 * count, hands over the ticks passed since the entry's last hand-over, and prunes entries whose
 * subscription was destroyed or whose context object is gone.
 */
#include "link/TickSource.h"

#include <QObject>

#include <algorithm>

struct ManualTickSource::Entry {
    bool alive = true;
    QPointer<QObject> context;
    TickSource::Sink sink;
    int64_t last = 0; // the tick last handed over (the source's count)
    int64_t due = 1;  // the next tick with work
    // Points at the source's count so that workAtNextTick can aim at the tick after the present
    // one.
    const int64_t* now = nullptr;
};

namespace {

class ManualSubscription final : public TickSubscription {
public:
    explicit ManualSubscription(std::shared_ptr<ManualTickSource::Entry> entry) : entry_(std::move(entry)) { }
    ~ManualSubscription() override { entry_->alive = false; }

    // Counted from the last hand-over, not from now, and ticks of 0 or less mean the next tick;
    // with last at 5, nextWorkIn(3) makes tick 8 due.
    void nextWorkIn(int64_t ticks) override { entry_->due = entry_->last + std::max<int64_t>(1, ticks); }
    void workAtNextTick() override { entry_->due = std::min(entry_->due, *entry_->now + 1); }

private:
    std::shared_ptr<ManualTickSource::Entry> entry_;
};

} // namespace

ManualTickSource::ManualTickSource() = default;

ManualTickSource::~ManualTickSource()
{
    // Subscriptions may outlive the source: they must not read its count.
    static const int64_t gone = 0;
    for (const auto& e : entries_)
        e->now = &gone;
}

std::unique_ptr<TickSubscription> ManualTickSource::Subscribe(QObject* context, Sink sink)
{
    auto entry = std::make_shared<Entry>();
    entry->context = context;
    entry->sink = std::move(sink);
    // A new subscriber is due at the next tick, and its first hand-over counts 1.
    entry->last = now_;
    entry->due = now_ + 1;
    entry->now = &now_;
    entries_.push_back(entry);
    return std::make_unique<ManualSubscription>(std::move(entry));
}

void ManualTickSource::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        ++now_;
        std::erase_if(entries_, [](const auto& e) { return !e->alive || !e->context; });
        // A sink may subscribe or cancel while it runs: work on a copy.
        const auto current = entries_;
        for (const auto& e : current) {
            if (!e->alive || !e->context || e->due > now_)
                continue;
            const int64_t ticks = now_ - e->last;
            e->last = now_;
            e->due = now_ + 1;
            ++deliveries_;
            e->sink(ticks);
        }
    }
}

std::size_t ManualTickSource::subscriberCount() const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive && e->context; }));
}
