#pragma once

// Starts, stops, wakes and puts to sleep every member of a stored group.
//
// Responsibilities: reads the group memberships from the store (ascending by
// GroupConnectionID) and hands each member of the requested group to the
// connection manager. For a group bound as an RF combiner, start opens and
// stop dismisses its "RFCombiner" window after the members.
//
// Threads: main thread only; no lock of its own.
//
// Lifetime: one instance, made at start-up after the connection manager and
// kept for the whole run.

#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "store/Store.h"

#include <memory>
#include <string>
#include <string_view>

class FileLogger;

class GroupManager {
public:
    GroupManager(DMRoot& dataModel, ConnectionManager& connectionManager, qvstore::StoreContext& modelContext,
                 FileLogger& fileLogger);
    virtual ~GroupManager() = default;

    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    virtual void Start(const qvstore::Uuid& groupID, WindowActions& openWindow);
    virtual void Stop(const qvstore::Uuid& groupID, WindowActions& dismissWindow);
    virtual void Wake(const qvstore::Uuid& groupID);
    virtual void Sleep(const qvstore::Uuid& groupID);
    // The group with that identifier, null when there is none, or the
    // store's error.
    virtual qvstore::Result<std::shared_ptr<DBModelGroup>> FetchGroup(const qvstore::Uuid& groupID);

    DMRoot& dataModel;
    ConnectionManager& connectionManager;
    qvstore::StoreContext& modelContext;
    FileLogger& fileLogger;

private:
    enum class Operation { Start, Stop, Wake, Sleep };
    void run(Operation op, const qvstore::Uuid& groupID, WindowActions* actions);
};

// The text an operation logs for a store error.
std::string storeErrorText(const qvstore::StoreError& error);
