#pragma once

// The connection manager window's content: every enabled connection by
// name, each with its live link state, and the Start, Stop, Wake and Sleep
// keys for the selected one.
//
// Responsibilities: keeps the list in step with the stored connections (a
// live query of the enabled rows, sorted by name) and with the live links
// (the registry's list and every link's state), enables each key exactly
// while its operation can act on the selection's live state, and hands the
// operations to the shared connection manager. Start and Stop log their
// outcome here; Wake and Sleep leave their logging to the manager. A failed
// or refused operation raises no alert: the log line and the state that
// results are the feedback.
//
// Selection: kept as the stored row object. It changes only when the
// operator picks a row and, on showing, when nothing is selected yet (the
// first row); starting or stopping leaves it alone. A selected row that is
// deleted from the store becomes no selection.
//
// Threads: main thread only. Registry look-ups take and release the
// registry lock themselves; nothing here holds it.
//
// Lifetime: made by the window router as the content of the
// "ConnectionManager" window and destroyed with it; the manager, registry,
// store context, window actions and logger outlive it.

#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "store/Store.h"
#include "ui/SignalSet.h"
#include "ui/activation/ActivationWidgets.h"

#include <QWidget>

#include <memory>
#include <vector>

class FileLogger;
class FloatControl;
class QLabel;
class QListWidget;
class QPushButton;
class StateLamp;

class ConnectionManagerView : public QWidget {
    Q_OBJECT

public:
    using Row = std::shared_ptr<DBModelConnection>;
    enum class Command { Wake, Sleep };

    static constexpr const char* kClass = "ConnectionManagerView";

    // windowActions opens the started connection's default windows and
    // dismisses them when it stops.
    ConnectionManagerView(ConnectionManager& connectionManager, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                          WindowActions& windowActions, FileLogger& fileLogger, QWidget* parent = nullptr);

    // --- selection
    // The selected row, or null.
    const Row& selectedConnection() const { return selected_; }
    // What a click does: selects that row (null: none).
    void selectConnection(const Row& row);

    // --- the keys' actions and rules
    void startSelectedConnection();
    void stopSelectedConnection();
    // Wake or Sleep on the selection; the manager's answer is not used.
    void runConnectionCommand(Command command);
    // Whether Wake is disabled: no selection, no wake method configured, or
    // the live state is not Disconnected.
    bool wakeDisabled() const;
    // A wake method: a serial row raising RTS or DTR, a network row whose
    // Modbus gateway is enabled and used for On; no other interface kind.
    static bool hasWakeMethod(const DBModelConnection& row);

    // --- what the window shows (tests, accessibility)
    struct RowWidgets {
        Row record;
        QLabel* name = nullptr;
        QLabel* state = nullptr;
        StateLamp* lamp = nullptr;
    };
    const std::vector<RowWidgets>& rows() const { return rows_; }
    QLabel* titleLabel() const { return frame_.title; }
    // Shown only while the query yields no row.
    QLabel* emptyNote() const { return frame_.emptyNote; }
    QListWidget* list() const { return frame_.list; }
    QPushButton* startKey() const { return frame_.start; }
    QPushButton* stopKey() const { return frame_.stop; }
    QPushButton* wakeKey() const { return frame_.wake; }
    QPushButton* sleepKey() const { return frame_.sleep; }
    FloatControl& floatControl() const { return *frame_.floatControl; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void doOnAppear();
    void watchRows();
    void watchLinks();
    void rebuild();
    void refreshStates();
    void refreshKeys();
    void dropDeletedSelection();
    void takeListSelection();
    enumStateModelStates selectedState() const;
    void log(enumLogLevel level, const std::string& message) const;

    ConnectionManager& connectionManager_;
    DMRoot& dataModel_;
    qvstore::StoreContext& modelContext_;
    WindowActions& windowActions_;
    FileLogger& fileLogger_;

    std::shared_ptr<qvstore::LiveQuery<DBModelConnection>> connections_;
    qvstore::Subscription connectionsWatch_;
    std::vector<qvstore::Subscription> rowWatches_;
    qvstore::Subscription selectedWatch_;
    SignalSet linkWatches_;

    Row selected_;
    std::vector<RowWidgets> rows_;
    bool rebuilding_ = false;

    activation::ManagerFrame frame_;
};
