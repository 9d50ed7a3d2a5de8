#pragma once

// A transport's delegate that records every report in the order it came,
// with the name of the thread it came on ("main" for the main thread), and
// answers receiveBacklogged() as the test sets it. Transports call it from
// several threads at once, so every read takes a copy under its lock.

#include "link/CommunicationsDelegate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

struct DelegateEvent {
    enum Kind { Sent, Received, State } kind;
    enumCMAlertLevel level = enumCMAlertLevel::Nominal;
    enumInfoMessages state = enumInfoMessages::Closed;
    QString message;
    QByteArray bytes;
    QString thread;
};

class RecordingDelegate final : public CommunicationsDelegate {
public:
    void connectionSentData(const QByteArray& bytes) override
    {
        add({DelegateEvent::Sent, {}, {}, {}, bytes, threadName()});
    }
    void connectionReceivedData(const QByteArray& bytes) override
    {
        add({DelegateEvent::Received, {}, {}, {}, bytes, threadName()});
    }
    void connectionState(enumCMAlertLevel level, enumInfoMessages state, const QString& message) override
    {
        add({DelegateEvent::State, level, state, message, {}, threadName()});
    }
    bool receiveBacklogged() const override { return backlogged; }

    // What receiveBacklogged answers.
    std::atomic_bool backlogged{false};

    // Every report so far, in order.
    std::vector<DelegateEvent> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The state reports alone.
    std::vector<DelegateEvent> states() const { return only(DelegateEvent::State); }
    bool hasState(enumInfoMessages state) const
    {
        for (const DelegateEvent& e : states())
            if (e.state == state)
                return true;
        return false;
    }
    // Each write and each read as the transport reported it.
    std::vector<QByteArray> sent() const { return bytesOf(DelegateEvent::Sent); }
    std::vector<QByteArray> received() const { return bytesOf(DelegateEvent::Received); }
    // All the bytes read, joined.
    QByteArray receivedBytes() const
    {
        QByteArray all;
        for (const QByteArray& chunk : received())
            all += chunk;
        return all;
    }

private:
    static QString threadName()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            return QStringLiteral("main");
        return QThread::currentThread()->objectName();
    }
    void add(DelegateEvent e)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    std::vector<DelegateEvent> only(DelegateEvent::Kind kind) const
    {
        std::vector<DelegateEvent> out;
        for (DelegateEvent& e : events())
            if (e.kind == kind)
                out.push_back(std::move(e));
        return out;
    }
    std::vector<QByteArray> bytesOf(DelegateEvent::Kind kind) const
    {
        std::vector<QByteArray> out;
        for (const DelegateEvent& e : only(kind))
            out.push_back(e.bytes);
        return out;
    }

    mutable std::mutex mutex_;
    std::vector<DelegateEvent> events_;
};

} // namespace testsupport
