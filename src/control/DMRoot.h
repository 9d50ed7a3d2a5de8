#pragma once

// The registry of live connections.
//
// Responsibilities: holds one live Connection per stored connection row that
// has been started in this run (kept until the program ends, reused by every
// later start of the row), the ordered list of started identifiers, and the
// token of the keep-awake activity while one is held. The connection
// manager is its only writer; panels, activation and settings windows read
// it to find the live Connection of a row, list started connections and
// colour a link state.
//
// Threads: main thread only, including destruction (it owns the Connection
// objects). DMUpdateLock guards every scan and change of the two lists and
// is not re-entrant: take it, scan, copy what you need, release it, then act.
// The registry's own operations and look-ups take it themselves, so never
// call them while holding it. The change signals are emitted only after the
// lock has been released, so a slot may call any look-up.
//
// Lifetime: one instance, made at start-up before the managers and kept for
// the whole run.

#include "control/SystemActivity.h"
#include "link/Connection.h"
#include "link/StateModel.h"
#include "store/Uuid.h"
#include "support/Colour.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FileLogger;

// One started connection identifier.
struct activeConnection {
    qvstore::Uuid ConnectionID;
    friend bool operator==(const activeConnection&, const activeConnection&) = default;
};

class DMRoot : public QObject {
    Q_OBJECT

public:
    using ConnectionList = std::vector<std::shared_ptr<Connection>>;

    explicit DMRoot(QObject* parent = nullptr);
    // Tests: another logger; the Connections made here log to it too.
    explicit DMRoot(FileLogger& logger, QObject* parent = nullptr);
    ~DMRoot() override;

    DMRoot(const DMRoot&) = delete;
    DMRoot& operator=(const DMRoot&) = delete;

    mutable std::mutex DMUpdateLock;
    FileLogger& fileLogger;

    // Makes sure a Connection exists for the identifier and records the
    // identifier as started.
    void AppendConnection(const qvstore::Uuid& ConnectionID);
    // Removes the identifier's first entry from either list as asked.
    void RemoveConnection(const qvstore::Uuid& ConnectionID, bool fromConnections, bool fromActive);
    // The display colour of the connection's link state; clear when no
    // Connection has the identifier, white when the state has no colour.
    Colour StateColour(const qvstore::Uuid& ConnectionID) const;

    // Look-ups under the lock. A missing Connection reads InterfaceClosed.
    enumStateModelStates stateOf(const qvstore::Uuid& ConnectionID) const;
    std::optional<std::size_t> indexOf(const qvstore::Uuid& ConnectionID) const;
    // The Connection at a position found by indexOf; the list never shrinks
    // in normal operation, but a position out of range gives null.
    std::shared_ptr<Connection> connectionAt(std::size_t index) const;
    // The live Connection of an identifier, or null.
    std::shared_ptr<Connection> connectionFor(const qvstore::Uuid& ConnectionID) const;
    // True when any registered Connection's link is not InterfaceClosed.
    bool anyLinkOpen() const;

    // Plain main-thread reads, without the lock (every writer runs on the
    // main thread too). Also what a holder of DMUpdateLock reads.
    const ConnectionList& connections() const { return connections_; }
    const std::vector<activeConnection>& activeConnections() const { return activeConnections_; }
    // Copies taken under the lock.
    ConnectionList connectionsSnapshot() const;
    std::vector<activeConnection> activeConnectionsSnapshot() const;

    // Replaces the list; observers hear of it only when the sequence of
    // identifiers changes.
    void setConnections(ConnectionList list);
    void setActiveConnections(std::vector<activeConnection> list);

    const std::shared_ptr<ActivityToken>& processActivity() const { return processActivity_; }
    // Every assignment notifies.
    void setProcessActivity(std::shared_ptr<ActivityToken> token);

signals:
    void connectionsChanged();
    void activeConnectionsChanged();
    void processActivityChanged();
    // A registered Connection was created (after connectionsChanged).
    void connectionAdded(Connection* connection);

private:
    // Call with DMUpdateLock held.
    Connection* findLocked(const qvstore::Uuid& id, std::size_t* index = nullptr) const;

    ConnectionList connections_;
    std::vector<activeConnection> activeConnections_;
    std::shared_ptr<ActivityToken> processActivity_;
};
