#pragma once

// The signal connections a window keeps to something it follows, owned
// together: all of them are dropped on reset() and when the set is
// destroyed.
//
// A panel that follows a source which can be replaced (the live connection
// it shows, a status record a link replaces, the links in the registry)
// keeps its watches of the current source in one set and resets it before
// watching the next one, so no signal of a former source reaches it:
//
//     void MyPanel::watch(Connection* connection)
//     {
//         watches_.reset();
//         if (connection)
//             watches_.connect(&connection->state, &StateModel::StateChanged, this, &MyPanel::refresh);
//         refresh();
//     }
//
// As a member it drops its connections when the owner's own members are
// destroyed, before the owner's QObject part (and its children) go: no
// watched signal reaches a half-destroyed owner.
//
// Threads: the thread its owner lives on. Not copyable.

#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <utility>
#include <vector>

class SignalSet {
public:
    SignalSet() = default;
    ~SignalSet() { reset(); }

    SignalSet(const SignalSet&) = delete;
    SignalSet& operator=(const SignalSet&) = delete;

    // QObject::connect, the connection kept in the set.
    template <typename Sender, typename Signal, typename... Rest>
    void connect(const Sender* sender, Signal&& signal, Rest&&... rest)
    {
        add(QObject::connect(sender, std::forward<Signal>(signal), std::forward<Rest>(rest)...));
    }

    // Keeps a connection made elsewhere (a failed one is not kept).
    void add(QMetaObject::Connection connection)
    {
        if (connection)
            connections_.push_back(std::move(connection));
    }

    // Drops every connection in the set; dropping one whose sender or
    // receiver is already gone does nothing.
    void reset()
    {
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
        connections_.clear();
    }

    bool empty() const { return connections_.empty(); }
    std::size_t size() const { return connections_.size(); }

private:
    std::vector<QMetaObject::Connection> connections_;
};
