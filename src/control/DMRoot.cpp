/*
 * Keeps the registry of live Connection objects and a separate list of active entries, both
 * guarded by DMUpdateLock. Each accessor takes the lock only for its own look-up and returns a
 * copy or a shared pointer, so callers work on a Connection without holding it. Mutators change
 * the lists under the lock, note what changed, and emit their signals only after releasing it, so
 * no directly connected slot runs while it is held.
 */
#include "control/DMRoot.h"

#include "support/FileLogger.h"

#include <algorithm>

// The one-argument constructor uses the shared logger.
DMRoot::DMRoot(QObject* parent) : DMRoot(FileLogger::shared(), parent) { }

DMRoot::DMRoot(FileLogger& logger, QObject* parent) : QObject(parent), fileLogger(logger) { }

DMRoot::~DMRoot() = default;

// The caller must hold DMUpdateLock. A linear scan returns the first Connection with the
// identifier, and writes its index when index is not null; nullptr when absent.
Connection* DMRoot::findLocked(const qvstore::Uuid& id, std::size_t* index) const
{
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        if (connections_[i]->ConnectionID == id) {
            if (index)
                *index = i;
            return connections_[i].get();
        }
    }
    return nullptr;
}

void DMRoot::AppendConnection(const qvstore::Uuid& ConnectionID)
{
    Connection* added = nullptr;
    {
        std::lock_guard lock(DMUpdateLock);
        // An identifier already registered only gets another active entry; no Connection is
        // created and connectionAdded is not emitted.
        if (findLocked(ConnectionID)) {
            activeConnections_.push_back(activeConnection{ConnectionID});
            fileLogger.Log(enumLogLevel::debug, "DMRoot", "AppendConnection",
                           "Connection exists.  Append to only active connections necessary");
        } else {
            fileLogger.Log(enumLogLevel::debug, "DMRoot", "AppendConnection", "Appending new connection");
            // The manager sets the real protocol family and interface kind
            // before every start.
            auto connection = std::make_shared<Connection>(ConnectionID, enumInterfaceProtocols::ExpertDefault,
                                                           enumInterfaceType::Serial, fileLogger);
            added = connection.get();
            connections_.push_back(std::move(connection));
            activeConnections_.push_back(activeConnection{ConnectionID});
        }
    }
    // connectionAdded lets watchers attach to the new Connection; activeConnectionsChanged is
    // emitted in both branches.
    if (added) {
        emit connectionsChanged();
        emit connectionAdded(added);
    }
    emit activeConnectionsChanged();
}

void DMRoot::RemoveConnection(const qvstore::Uuid& ConnectionID, bool fromConnections, bool fromActive)
{
    bool connectionsChangedNow = false;
    bool activeChangedNow = false;
    std::shared_ptr<Connection> removed;
    {
        std::lock_guard lock(DMUpdateLock);
        // The two flags choose the lists independently; with both false nothing changes and
        // nothing is emitted.
        if (fromConnections) {
            std::size_t index = 0;
            if (findLocked(ConnectionID, &index)) {
                // Destroyed after the lock is released and the signal sent.
                removed = std::move(connections_[index]);
                connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
                connectionsChangedNow = true;
            }
        }
        if (fromActive) {
            // Only the first active entry with this identifier is erased.
            const auto it = std::find_if(activeConnections_.begin(), activeConnections_.end(),
                                         [&](const activeConnection& a) { return a.ConnectionID == ConnectionID; });
            if (it != activeConnections_.end()) {
                activeConnections_.erase(it);
                activeChangedNow = true;
            }
        }
    }
    if (connectionsChangedNow)
        emit connectionsChanged();
    if (activeChangedNow)
        emit activeConnectionsChanged();
}

Colour DMRoot::StateColour(const qvstore::Uuid& ConnectionID) const
{
    std::lock_guard lock(DMUpdateLock);
    const Connection* connection = findLocked(ConnectionID);
    // An unregistered identifier gives a clear colour; a registered one whose state has no entry
    // in the map gives white.
    if (!connection)
        return Colour::clear();
    const auto& map = connection->state.StateColourMap();
    const auto it = map.find(connection->state.State());
    return it == map.end() ? Colour::white() : it->second;
}

enumStateModelStates DMRoot::stateOf(const qvstore::Uuid& ConnectionID) const
{
    std::lock_guard lock(DMUpdateLock);
    const Connection* connection = findLocked(ConnectionID);
    // Unregistered identifiers read as InterfaceClosed, the same as a registered closed link.
    return connection ? connection->state.State() : enumStateModelStates::InterfaceClosed;
}

std::optional<std::size_t> DMRoot::indexOf(const qvstore::Uuid& ConnectionID) const
{
    std::lock_guard lock(DMUpdateLock);
    std::size_t index = 0;
    if (!findLocked(ConnectionID, &index))
        return std::nullopt;
    return index;
}

std::shared_ptr<Connection> DMRoot::connectionAt(std::size_t index) const
{
    std::lock_guard lock(DMUpdateLock);
    // An index past the end gives a null pointer rather than throwing.
    return index < connections_.size() ? connections_[index] : nullptr;
}

std::shared_ptr<Connection> DMRoot::connectionFor(const qvstore::Uuid& ConnectionID) const
{
    std::lock_guard lock(DMUpdateLock);
    std::size_t index = 0;
    return findLocked(ConnectionID, &index) ? connections_[index] : nullptr;
}

bool DMRoot::anyLinkOpen() const
{
    std::lock_guard lock(DMUpdateLock);
    // An empty registry has no open link.
    return std::any_of(connections_.begin(), connections_.end(), [](const std::shared_ptr<Connection>& c) {
        return c->state.State() != enumStateModelStates::InterfaceClosed;
    });
}

DMRoot::ConnectionList DMRoot::connectionsSnapshot() const
{
    std::lock_guard lock(DMUpdateLock);
    return connections_;
}

std::vector<activeConnection> DMRoot::activeConnectionsSnapshot() const
{
    std::lock_guard lock(DMUpdateLock);
    return activeConnections_;
}

void DMRoot::setConnections(ConnectionList list)
{
    ConnectionList previous;
    bool changed = false;
    {
        std::lock_guard lock(DMUpdateLock);
        // Changed means a different length or a different identifier at some position; the same
        // identifiers held by new Connection objects count as unchanged.
        changed = list.size() != connections_.size()
            || !std::equal(list.begin(), list.end(), connections_.begin(),
                           [](const std::shared_ptr<Connection>& a, const std::shared_ptr<Connection>& b) {
                               return a->ConnectionID == b->ConnectionID;
                           });
        // An equal list is still stored, only silently.
        previous = std::exchange(connections_, std::move(list));
    }
    if (changed)
        emit connectionsChanged();
}

void DMRoot::setActiveConnections(std::vector<activeConnection> list)
{
    {
        std::lock_guard lock(DMUpdateLock);
        activeConnections_ = std::move(list);
    }
    // Emits on every call, even when the new list equals the old one.
    emit activeConnectionsChanged();
}

void DMRoot::setProcessActivity(std::shared_ptr<ActivityToken> token)
{
    // Emits on every call, including when the same token or nullptr is set again.
    processActivity_ = std::move(token);
    emit processActivityChanged();
}
