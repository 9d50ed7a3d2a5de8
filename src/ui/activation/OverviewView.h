#pragma once

// The main window's content: every enabled connection with its link state
// and, when the settings ask for it, its message counters and the time of
// its last reply.
//
// Responsibilities: keeps the grid in step with the stored connections (a
// live query of the enabled rows, sorted by name), the application settings
// (statistics columns) and the live links (state lamp and text, counters).
// Each time the window is shown it runs its appear steps: the "Database
// Recreated" alert once per run, the Welcome and Announcements windows when
// the settings ask, the float setting, and the automatic start of every
// enabled connection marked for it with its default windows. Restoring a
// minimised window is not a showing.
//
// Threads: main thread only.
//
// Lifetime: made by the window router as the content of the "Main" window
// and destroyed when that window closes; the manager, registry, store
// context, window actions and logger it refers to live for the whole run.

#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "store/Store.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

class FileLogger;
class FloatControl;
class LED;
class QGridLayout;
class QLabel;
class QLayoutItem;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

class OverviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kNoConnectionsHint = "Add or enable an amplifier Connection";
    static constexpr const char* kAlertTitle = "Database Recreated";
    static constexpr const char* kAlertMessage =
        "To resolve a database issue found in earlier versions it has been necessary to reset all previous "
        "settings.  Please recreate Connections, Groups and configure other Settings as required.";

    // recreatedFlag: the process-wide flag start-up sets; read and
    // cleared here (may be null when nothing can have been recreated).
    OverviewView(ConnectionManager& connectionManager, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                 WindowActions& openWindow, bool* recreatedFlag, FileLogger& fileLogger, QWidget* parent = nullptr);
    ~OverviewView() override;

    // --- what the grid shows, for tests and the accessibility tree
    struct RowCells {
        QLabel* name = nullptr;
        LED* led = nullptr;
        QLabel* state = nullptr;
        // The statistics cells (or the blank cells of a row without a live
        // connection), left to right.
        std::vector<QLabel*> extra;
    };
    const std::vector<RowCells>& rows() const { return rows_; }
    QStringList headerTexts() const;
    bool statisticsShown() const { return showStats_; }
    // The hint row's label while no enabled connection exists, else null.
    QLabel* hintLabel() const { return hint_; }
    FloatControl& floatControl() const { return *float_; }
    // The alert while it is up, else null.
    QMessageBox* databaseAlert() const;
    // The area that holds the grid and scrolls it up and down once the
    // grid is taller than the screen leaves room for.
    QScrollArea* gridArea() const { return area_; }
    bool scrolls() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void doOnAppear();
    void doOnDisappear();
    // Keeps the window within the screen's height: the grid's area is
    // never taller than what is left of it.
    void fitToScreen();
    // Builds the grid anew: when the columns or the live links change.
    void rebuild();
    void fillGrid();
    // Brings the grid to the query's rows, keeping the cells of the rows
    // that stay: when rows are added, removed, renamed or reordered.
    void updateRows();
    RowCells makeRow(const std::shared_ptr<DBModelConnection>& row);
    static std::vector<QWidget*> cellsOf(const RowCells& cells);
    void placeRow(const RowCells& cells, int gridRow, std::unordered_map<QWidget*, QLayoutItem*>& taken);
    void placeCell(QWidget* cell, int gridRow, int column, std::unordered_map<QWidget*, QLayoutItem*>& taken);
    void watchSettings();
    void watchConnectionRows();
    std::shared_ptr<DBModelApp> settingsRow() const;
    void refreshRowState(const qvstore::Uuid& id, QLabel* state);
    void refreshRowStats(const qvstore::Uuid& id, const std::vector<QLabel*>& extra);

    ConnectionManager& connectionManager_;
    DMRoot& dataModel_;
    qvstore::StoreContext& modelContext_;
    WindowActions& openWindow_;
    bool* databaseRecreated_;
    FileLogger& fileLogger_;

    std::shared_ptr<qvstore::LiveQuery<DBModelApp>> appSettings_;
    std::shared_ptr<qvstore::LiveQuery<DBModelConnection>> dbConnections_;
    qvstore::Subscription appSettingsQueryWatch_;
    qvstore::Subscription appSettingsRowWatch_;
    qvstore::Subscription connectionsQueryWatch_;
    std::vector<qvstore::Subscription> connectionRowWatches_;

    FloatControl* float_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QScrollArea* area_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QLabel*> headers_;
    std::vector<RowCells> rows_;
    std::vector<std::shared_ptr<DBModelConnection>> rowRecords_;
    QLabel* hint_ = nullptr;
    bool showStats_ = false;
    QPointer<QMessageBox> alert_;
    bool rebuildQueued_ = false;
};
