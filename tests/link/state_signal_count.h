#pragma once

// Counts emissions of one signal (Qt's test module is not linked here).

#include <QObject>

class SignalCount {
public:
    template <class Sender, class Signal>
    SignalCount(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;

    int count() const { return count_; }
    void clear() { count_ = 0; }

private:
    QObject context_;
    int count_ = 0;
};
