#pragma once

// A first-in first-out stream with one consumer that runs on the thread of
// a context QObject (the connection, on the main thread).
//
// The stream itself takes every item it is given; a producer that can be
// held back (a TCP transport) asks backlogged() and pauses while it is true,
// and the drained handler tells it when to go on.
//
// Producers call yield() from any thread. The consumer handles one item per
// event-loop turn, in order, and takes the next only after the handler for
// this one has returned, so main-thread jobs queued by a handler run before
// the next item. finish() ends the stream for producers; what it still holds
// is delivered, then the end handler runs once. The stream writes nothing of
// its own: its owner logs the end.
//
// Lifetime: shared. Queued turns hold the stream, and Qt drops them when the
// context object is gone, so a stream may outlive its connection safely.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

template <typename T>
class MessageStream : public std::enable_shared_from_this<MessageStream<T>> {
public:
    using Handler = std::function<void(T&)>;
    using EndHandler = std::function<void()>;

    static std::shared_ptr<MessageStream> make(QObject* context, Handler onItem, EndHandler onEnd)
    {
        return std::shared_ptr<MessageStream>(new MessageStream(context, std::move(onItem), std::move(onEnd)));
    }

    // False when the stream has been finished; the item is then dropped.
    bool yield(T item)
    {
        {
            std::lock_guard lock(mutex_);
            if (finished_)
                return false;
            items_.push_back(std::move(item));
            if (high_ > 0 && items_.size() >= high_)
                backlogged_ = true;
        }
        schedule();
        return true;
    }

    // Once `high` items wait, backlogged() is true until the consumer has
    // brought them down to `low`; then `onDrained` runs on the consumer's
    // thread. Set before the first yield.
    void setBackpressure(std::size_t high, std::size_t low, std::function<void()> onDrained)
    {
        std::lock_guard lock(mutex_);
        high_ = high;
        low_ = low;
        onDrained_ = std::move(onDrained);
    }

    bool backlogged() const
    {
        std::lock_guard lock(mutex_);
        return backlogged_;
    }

    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            if (finished_)
                return;
            finished_ = true;
        }
        schedule();
    }

    bool isFinished() const
    {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    // True once the consumer has seen the end (every item delivered).
    bool hasEnded() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

    std::size_t pending() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    MessageStream(QObject* context, Handler onItem, EndHandler onEnd)
        : context_(context),
          onItem_(std::move(onItem)),
          onEnd_(std::move(onEnd))
    {
    }

    void schedule()
    {
        {
            std::lock_guard lock(mutex_);
            if (scheduled_ || ended_)
                return;
            scheduled_ = true;
        }
        QObject* context = context_.data();
        if (!context)
            return;
        auto self = this->shared_from_this();
        QMetaObject::invokeMethod(
            context, [self] { self->turn(); }, Qt::QueuedConnection);
    }

    // One consumer step on the context's thread.
    void turn()
    {
        T item;
        bool haveItem = false;
        bool end = false;
        bool drained = false;
        {
            std::lock_guard lock(mutex_);
            scheduled_ = false;
            if (!items_.empty()) {
                item = std::move(items_.front());
                items_.pop_front();
                haveItem = true;
                if (backlogged_ && items_.size() <= low_) {
                    backlogged_ = false;
                    drained = true;
                }
            } else if (finished_ && !ended_) {
                ended_ = true;
                end = true;
            }
        }
        if (haveItem) {
            if (drained && onDrained_)
                onDrained_();
            onItem_(item);
            bool more = false;
            {
                std::lock_guard lock(mutex_);
                more = !items_.empty() || finished_;
            }
            if (more)
                schedule();
        } else if (end) {
            if (onEnd_)
                onEnd_();
            // Drop the handlers: they may hold the consumer's state.
            onItem_ = nullptr;
            onEnd_ = nullptr;
            std::lock_guard lock(mutex_);
            onDrained_ = nullptr;
        }
    }

    QPointer<QObject> context_;
    Handler onItem_;
    EndHandler onEnd_;
    mutable std::mutex mutex_;
    std::deque<T> items_;
    bool finished_ = false;
    bool scheduled_ = false;
    bool ended_ = false;
    std::size_t high_ = 0;
    std::size_t low_ = 0;
    bool backlogged_ = false;
    std::function<void()> onDrained_;
};
