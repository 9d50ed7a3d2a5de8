#pragma once

// Starts, stops, wakes and puts to sleep the amplifier of one stored
// connection row.
//
// Responsibilities: joins a stored DBModelConnection row to its live
// Connection in the registry. Before every start it copies the interface
// kind, the amplifier's protocol family and the row into the Connection;
// after a start it opens the row's default windows, after a stop it may
// dismiss them. It holds one keep-awake activity exactly while at least one
// registered link is open: begun by a start that finds none open, released
// by a stop (or a failed start) after which none is, and by the close that
// follows the amplifier's Off reply.
//
// Threads: main thread only. The registry lock is taken only inside the
// registry's look-ups, never around calls into a Connection, the window
// actions or the logger.
//
// Lifetime: one instance, made at start-up after the registry and kept for
// the whole run; the registry, the store context, the logger and the
// activity must outlive it.

#include "control/DMRoot.h"
#include "control/SystemActivity.h"
#include "control/WindowActions.h"
#include "store/DBSchemaV1.h"

#include <QObject>

#include <memory>
#include <string>
#include <string_view>

namespace qvstore {
class StoreContext;
}
class FileLogger;

class ConnectionManager : public QObject {
    Q_OBJECT

public:
    using Row = std::shared_ptr<DBModelConnection>;

    static constexpr const char* kActivityReason = "Realtime amplifier communications are enabled";

    ConnectionManager(DMRoot& dataModel, qvstore::StoreContext& modelContext, FileLogger& fileLogger,
                      std::shared_ptr<SystemActivity> activity, QObject* parent = nullptr);
    ~ConnectionManager() override;

    // True when the connection's own start opened its link.
    virtual bool Start(const Row& row, WindowActions& openWindow);
    // The connection's own stop result, or false when refused.
    virtual bool Stop(const Row& row, WindowActions& dismissWindow);
    // True when a wake was issued (the link is Disconnected).
    virtual bool Wake(const Row& row);
    // True when the amplifier's Off command was queued.
    virtual bool Sleep(const Row& row);
    virtual bool OpenDefaultWindows(const Row& row, WindowActions& openWindow);
    virtual bool CloseDefaultWindows(const Row& row, WindowActions& dismissWindow);

    DMRoot& dataModel;
    qvstore::StoreContext& modelContext;
    FileLogger& fileLogger;

private:
    void log(enumLogLevel level, std::string_view function, const std::string& message) const;
    void watch(Connection* connection);
    // Ends the held activity when no registered link is open.
    void releaseActivityIfIdle(std::string_view function);

    std::shared_ptr<SystemActivity> activity_;
    // While a start is under way its link is not open yet; a release
    // triggered by another link's close must wait for it.
    bool starting_ = false;
};
