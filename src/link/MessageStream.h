#pragma once

// An unbounded first-in first-out stream with one consumer that runs on the
// thread of a context QObject (the connection, on the main thread).
//
// Producers call yield() from any thread. The consumer handles one item per
// event-loop turn, in order, and takes the next only after the handler for
// this one has returned, so main-thread jobs queued by a handler run before
// the next item. finish() ends the stream for producers; what it still holds
// is delivered, then the end handler runs once and the termination line is
// written to standard output.
//
// Lifetime: shared. Queued turns hold the stream, and Qt drops them when the
// context object is gone, so a stream may outlive its connection safely.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdio>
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
        }
        schedule();
        return true;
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
        : context_(context), onItem_(std::move(onItem)), onEnd_(std::move(onEnd))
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
        QMetaObject::invokeMethod(context, [self] { self->turn(); }, Qt::QueuedConnection);
    }

    // One consumer step on the context's thread.
    void turn()
    {
        T item;
        bool haveItem = false;
        bool end = false;
        {
            std::lock_guard lock(mutex_);
            scheduled_ = false;
            if (!items_.empty()) {
                item = std::move(items_.front());
                items_.pop_front();
                haveItem = true;
            } else if (finished_ && !ended_) {
                ended_ = true;
                end = true;
            }
        }
        if (haveItem) {
            onItem_(item);
            bool more = false;
            {
                std::lock_guard lock(mutex_);
                more = !items_.empty() || finished_;
            }
            if (more)
                schedule();
        } else if (end) {
            std::fputs("Stream terminated: finished\n", stdout);
            std::fflush(stdout);
            if (onEnd_)
                onEnd_();
            // Drop the handlers: they may hold the consumer's state.
            onItem_ = nullptr;
            onEnd_ = nullptr;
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
};
