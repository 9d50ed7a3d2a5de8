/*
 * Drives group-wide operations by scanning every stored membership row and passing the members of
 * one group, in GroupConnectionID order, to the connection manager. Start, Stop, Wake and Sleep
 * all funnel into run. run picks the log texts and forwards each member; for Start and Stop it
 * then looks up the group itself to open or dismiss its RFCombiner window. The manager keeps no
 * state between calls, and the store and the connection manager are borrowed references.
 */
#include "control/GroupManager.h"

#include "support/FileLogger.h"

GroupManager::GroupManager(DMRoot& model, ConnectionManager& manager, qvstore::StoreContext& context,
                           FileLogger& logger)
    : dataModel(model),
      connectionManager(manager),
      modelContext(context),
      fileLogger(logger)
{
}

std::string storeErrorText(const qvstore::StoreError& error)
{
    // Only the error's message is logged; anything else the error carries is dropped.
    return error.message;
}

void GroupManager::Start(const qvstore::Uuid& groupID, WindowActions& openWindow)
{
    run(Operation::Start, groupID, &openWindow);
}

void GroupManager::Stop(const qvstore::Uuid& groupID, WindowActions& dismissWindow)
{
    run(Operation::Stop, groupID, &dismissWindow);
}

void GroupManager::Wake(const qvstore::Uuid& groupID)
{
    // Wake and Sleep pass no window actions, and run returns before the point where the actions
    // would be used.
    run(Operation::Wake, groupID, nullptr);
}

void GroupManager::Sleep(const qvstore::Uuid& groupID)
{
    run(Operation::Sleep, groupID, nullptr);
}

qvstore::Result<std::shared_ptr<DBModelGroup>> GroupManager::FetchGroup(const qvstore::Uuid& groupID)
{
    qvstore::FetchDescriptor fetch;
    fetch.predicate = qvstore::Predicate::equals("GroupID", qvstore::Value(groupID));
    fetch.limit = 1;
    // With limit 1, at most one row comes back even if several share the identifier. A store error
    // is passed back as it is, while no match gives a null pointer rather than an error.
    auto rows = modelContext.fetch<DBModelGroup>(fetch);
    if (!rows)
        return rows.error();
    if (rows.value().empty())
        return std::shared_ptr<DBModelGroup>();
    return rows.value().front();
}

void GroupManager::run(Operation op, const qvstore::Uuid& groupID, WindowActions* actions)
{
    const std::string gid = groupID.toString();
    const char* tag = "";
    std::string first;
    // Start's line has always been spelt differently from the other three.
    std::string fetchError = "Error fetching GroupCconnections: ";
    switch (op) {
    case Operation::Start:
        tag = "Start()";
        first = "Starting Group: ";
        fetchError = "Error fetching GroupConnections: ";
        break;
    case Operation::Stop:
        tag = "Stop()";
        first = "Stopping Group: ";
        break;
    case Operation::Wake:
        tag = "Wake()";
        first = "Waking Group: ";
        break;
    case Operation::Sleep:
        tag = "Sleep()";
        first = "Sleeping Group: ";
        break;
    }
    fileLogger.Log(enumLogLevel::debug, "GroupManager", tag, first + gid);

    qvstore::FetchDescriptor fetch;
    fetch.sortBy = qvstore::SortKey{"GroupConnectionID", {}};
    // There is no predicate, so every membership row is fetched and filtered by group in the loop
    // below. The cost grows with all memberships, not just this group's.
    auto memberships = modelContext.fetch<DBModelGroupConnection>(fetch);
    // A failed fetch is only logged, and Start and Stop still go on to the RFCombiner step below.
    if (!memberships) {
        fileLogger.Log(enumLogLevel::error, "GroupManager", tag, fetchError + storeErrorText(memberships.error()));
    } else {
        for (const auto& membership : memberships.value()) {
            const auto group = membership->Group();
            // Rows whose group or connection link is missing are skipped without a log line.
            if (!group || group->GroupID() != groupID)
                continue;
            const auto connection = membership->Connection();
            if (!connection)
                continue;
            switch (op) {
            case Operation::Start: connectionManager.Start(connection, *actions); break;
            case Operation::Stop: connectionManager.Stop(connection, *actions); break;
            case Operation::Wake: connectionManager.Wake(connection); break;
            case Operation::Sleep: connectionManager.Sleep(connection); break;
            }
        }
    }

    // Only Start and Stop touch windows. For them actions is never null, since only Wake and Sleep
    // pass nullptr.
    if (op != Operation::Start && op != Operation::Stop)
        return;
    auto group = FetchGroup(groupID);
    if (!group) {
        fileLogger.Log(enumLogLevel::error, "GroupManager", tag,
                       "Error fetching Group: " + storeErrorText(group.error()));
        return;
    }
    // A missing group, or one with bindOperations off, ends here without a window. Otherwise the
    // window is addressed by the group identifier as its value.
    if (!group.value() || !group.value()->bindOperations())
        return;
    if (op == Operation::Start)
        actions->openWindow("RFCombiner", WindowValue(groupID));
    else
        actions->dismissWindow("RFCombiner", WindowValue(groupID));
}
