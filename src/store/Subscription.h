#pragma once

// A handle that keeps one observer registered. Destroying or resetting it
// removes the observer; it is safe to outlive whatever it observes.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace qvstore {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) { }
    Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept
    {
        if (this != &o) {
            reset();
            cancel_ = std::move(o.cancel_);
            o.cancel_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (cancel_) {
            auto c = std::move(cancel_);
            cancel_ = nullptr;
            c();
        }
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// A list of callbacks of one signature. Callbacks may subscribe or cancel
// while a notification runs; a cancelled one is not called again.
template <class... Args>
class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    Subscription add(Callback cb)
    {
        auto id = ++state_->next;
        state_->entries.push_back({id, std::make_shared<Callback>(std::move(cb))});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) {
                std::erase_if(s->entries, [id](const Entry& e) { return e.id == id; });
            }
        });
    }

    void notify(Args... args) const
    {
        auto snapshot = state_->entries; // copies, so handlers may (un)subscribe
        for (const auto& e : snapshot) {
            const bool stillThere = std::any_of(state_->entries.begin(), state_->entries.end(),
                                                [&](const Entry& x) { return x.id == e.id; });
            if (stillThere)
                (*e.cb)(args...);
        }
    }

    bool empty() const { return state_->entries.empty(); }

private:
    struct Entry {
        unsigned long long id;
        std::shared_ptr<Callback> cb;
    };
    struct State {
        unsigned long long next = 0;
        std::vector<Entry> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace qvstore
