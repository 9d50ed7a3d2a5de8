/*
 * Drives a connection's life cycle from a stored row: Start registers it, copies the row's
 * settings into the live Connection and starts it; Stop stops it and drops its active entry; Wake
 * and Sleep send power control to a running one. Each operation first reads the current state
 * through the registry and refuses, logging an error in most cases, when that state does not fit.
 * The keep-awake activity begins in Start and is released through releaseActivityIfIdle, called by
 * Stop, a failed Start and the queued handler that watch installs.
 */
#include "control/ConnectionManager.h"

#include "control/DefaultWindows.h"
#include "support/FileLogger.h"

namespace {

// A row with no amplifier passes a text that matches neither known family, so it too gets the
// default.
enumInterfaceProtocols protocolFromText(const std::string& text)
{
    // Exact comparison: a text in another case or spacing is the default
    // family, as the stored rows have always been read.
    if (text == "SPE Expert 1K-FA (Rev 2.0)")
        return enumInterfaceProtocols::Expert1kfaRev20;
    if (text == "SPE Expert 1K-FA (Rev 2.0) Variant 1")
        return enumInterfaceProtocols::Expert1kfaRev20v1;
    return enumInterfaceProtocols::ExpertDefault;
}

std::string stateText(enumStateModelStates state)
{
    return std::string(caseName(state));
}

} // namespace

ConnectionManager::ConnectionManager(DMRoot& model, qvstore::StoreContext& context, FileLogger& logger,
                                     std::shared_ptr<SystemActivity> activity, QObject* parent)
    : QObject(parent),
      dataModel(model),
      modelContext(context),
      fileLogger(logger),
      activity_(std::move(activity))
{
    // Connections announced later are watched as they arrive; those already registered are watched
    // from a snapshot, iterated outside the registry lock.
    connect(&dataModel, &DMRoot::connectionAdded, this, [this](Connection* connection) { watch(connection); });
    for (const auto& connection : dataModel.connectionsSnapshot())
        watch(connection.get());
}

ConnectionManager::~ConnectionManager() = default;

void ConnectionManager::log(enumLogLevel level, std::string_view function, const std::string& message) const
{
    fileLogger.Log(level, "ConnectionManager", function, message);
}

void ConnectionManager::watch(Connection* connection)
{
    // A link can close without passing through Stop: the close on the
    // amplifier's Off reply, or the connection's own guard when that reply
    // never comes. The check runs queued, after whatever operation closed
    // the link has finished its own release.
    connect(&connection->state, &StateModel::StateChanged, this, [this](enumStateModelStates state) {
        // Only a close matters; other state changes leave the activity as it is.
        if (state != enumStateModelStates::InterfaceClosed)
            return;
        QMetaObject::invokeMethod(
            this, [this] { releaseActivityIfIdle("Stop()"); }, Qt::QueuedConnection);
    });
}

void ConnectionManager::releaseActivityIfIdle(std::string_view function)
{
    // While a start is under way or any registered link is still open the activity stays; a
    // missing token means nothing is held.
    if (starting_ || dataModel.anyLinkOpen())
        return;
    const auto token = dataModel.processActivity();
    if (!token)
        return;
    // Without an activity service the token is a bare placeholder, so only the model's reference
    // is cleared.
    if (activity_)
        activity_->endActivity(token);
    dataModel.setProcessActivity(nullptr);
    log(enumLogLevel::debug, function, "ProcessInfo.endActivity()");
}

bool ConnectionManager::Start(const Row& row, WindowActions& openWindow)
{
    if (!row || !row->enabled())
        return false;
    const qvstore::Uuid id = row->ConnectionID();
    const std::string idText = id.toString();

    const enumStateModelStates state = dataModel.stateOf(id);
    log(enumLogLevel::debug, "Start()", "Starting connection " + idText + " state is " + stateText(state));
    // stateOf reports InterfaceClosed for an identifier not yet registered, so a first start
    // passes this check.
    if (state != enumStateModelStates::InterfaceClosed) {
        log(enumLogLevel::error, "Start()",
            "Connection is already running. " + idText + " state is " + stateText(state));
        return false;
    }

    // Creates the Connection only when the registry has none for this identifier; an existing one
    // is reused and only gets another active entry.
    dataModel.AppendConnection(id);
    const auto connection = dataModel.connectionFor(id);
    if (!connection) {
        log(enumLogLevel::error, "Start()",
            "Failed to get Index of a Connection that should exist. Connection: " + idText);
        return false;
    }
    Connection& C = *connection;

    // Each setter notifies only on a real change.
    C.setInterfaceType(row->commsInterface() == 2 ? enumInterfaceType::Network : enumInterfaceType::Serial);
    const auto amplifier = row->Amplifier();
    C.setInterfaceProtocol(protocolFromText(amplifier ? amplifier->interfaceProtocol() : "SPE Expert Default"));
    C.setDbConnection(row);

    starting_ = true;
    // Only the first link to open begins the activity, e.g. with link A open, starting B reuses
    // A's token; a placeholder token stands in when the service gives none, so the held state
    // stays visible.
    if (!dataModel.anyLinkOpen() && !dataModel.processActivity()) {
        auto token = activity_ ? activity_->beginActivity(kActivityReason) : nullptr;
        if (!token)
            token = std::make_shared<ActivityToken>();
        dataModel.setProcessActivity(std::move(token));
        log(enumLogLevel::debug, "Start()", "ProcessInfo.beginActivity()");
    }

    const bool started = C.Start();
    starting_ = false;
    if (!started) {
        // A link that never opened is not a started connection, and must
        // not keep the machine awake.
        dataModel.RemoveConnection(id, false, true);
        releaseActivityIfIdle("Start()");
        return false;
    }
    OpenDefaultWindows(row, openWindow);
    return true;
}

bool ConnectionManager::Stop(const Row& row, WindowActions& dismissWindow)
{
    if (!row)
        return false;
    const qvstore::Uuid id = row->ConnectionID();
    const std::string idText = id.toString();

    const enumStateModelStates state = dataModel.stateOf(id);
    log(enumLogLevel::debug, "Stop()", "Stopping connection " + idText + " state is " + stateText(state));
    // A stop needs a link that is not closed; an unregistered identifier also reads as closed and
    // is refused.
    if (state == enumStateModelStates::InterfaceClosed) {
        log(enumLogLevel::error, "Stop()", "Cannot stop a connection that is already stopped. Connection: " + idText);
        return false;
    }
    const auto connection = dataModel.connectionFor(id);
    if (!connection) {
        log(enumLogLevel::error, "Stop()",
            "Failed to get Index of a Connection that should exist. Connection: " + idText);
        return false;
    }
    Connection& C = *connection;

    // Clears the keep-open request that Sleep may have set, so this stop closes the link.
    C.setKeepInterfaceOpen(false);
    const bool result = C.Stop();
    if (result && row->dismissDefaultWindowsOnClose())
        CloseDefaultWindows(row, dismissWindow);
    // The active entry is removed even when the connection's own stop fails, and the activity is
    // then released if no link remains open.
    dataModel.RemoveConnection(id, false, true);
    releaseActivityIfIdle("Stop()");
    return result;
}

bool ConnectionManager::Wake(const Row& row)
{
    if (!row)
        return false;
    const qvstore::Uuid id = row->ConnectionID();
    const std::string idText = id.toString();

    const enumStateModelStates state = dataModel.stateOf(id);
    log(enumLogLevel::debug, "Wake()", "Waking connection " + idText + " state is " + stateText(state));
    // Only a Disconnected link, the state Sleep leads to, accepts a power-on.
    if (state != enumStateModelStates::Disconnected) {
        log(enumLogLevel::error, "Wake()",
            "Connection is not in a Disconnected state. " + idText + " state is " + stateText(state));
        return false;
    }
    const auto connection = dataModel.connectionFor(id);
    if (!connection)
        return false;
    connection->PowerCtrl(true, false);
    return true;
}

bool ConnectionManager::Sleep(const Row& row)
{
    if (!row)
        return false;
    const qvstore::Uuid id = row->ConnectionID();
    const std::string idText = id.toString();

    const enumStateModelStates state = dataModel.stateOf(id);
    if (state == enumStateModelStates::InterfaceClosed)
        return false;
    log(enumLogLevel::debug, "Sleep()", "Sleeping connection " + idText + " state is " + stateText(state));
    const auto connection = dataModel.connectionFor(id);
    if (!connection)
        return false;
    Connection& C = *connection;
    log(enumLogLevel::debug, "Sleep()",
        "Sending Off Request for connection " + idText + " state is " + stateText(state));

    // The Off reply then leaves the link open, and the poll scheduler moves
    // it to Disconnected once the amplifier falls silent, where Wake works.
    C.setKeepInterfaceOpen(true);
    C.PowerCtrl(false, true);

    // Network rows need the Off command unless Modbus handles power-off; serial rows need it
    // unless RTS or DTR is raised. When it is not needed the result is false, although the power
    // control above was still sent.
    bool offNeeded = false;
    if (row->commsInterface() == 2)
        offNeeded = !(row->modBusEnabled() && row->modBusForOff());
    else
        offNeeded = !(row->raiseRTS() || row->raiseDTR());
    if (!offNeeded)
        return false;
    return C.QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Off);
}

bool ConnectionManager::OpenDefaultWindows(const Row& row, WindowActions& openWindow)
{
    if (!row)
        return false;
    // Hands DefaultWindows the row, a callback forwarding each window identifier and value to
    // openWindow, and a log prefix; its result is returned unchanged.
    return DefaultWindows(
        *row, [&openWindow](const std::string& id, const WindowValue& value) { openWindow.openWindow(id, value); },
        "Opening ", fileLogger);
}

bool ConnectionManager::CloseDefaultWindows(const Row& row, WindowActions& dismissWindow)
{
    if (!row)
        return false;
    // Mirrors OpenDefaultWindows with the dismiss action and the "Closing " prefix.
    return DefaultWindows(
        *row,
        [&dismissWindow](const std::string& id, const WindowValue& value) { dismissWindow.dismissWindow(id, value); },
        "Closing ", fileLogger);
}
