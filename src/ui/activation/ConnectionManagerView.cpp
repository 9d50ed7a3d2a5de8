/*
 * Runs the connection manager view: a list of the enabled connections from a live query sorted by
 * name, each showing its name, its live link state text and a lamp, with Start, Stop, Wake and
 * Sleep keys acting on the selected row. Query changes renew the row watches and then rebuild the
 * list; rows that keep their place keep their widgets. Data-model list changes and every link's
 * StateChanged signal refresh the state texts and then the keys. The selection is held as the
 * shared row object, and the rebuilding_ flag keeps list selection signals raised by the view's
 * own updates from being read back as operator picks.
 */
#include "ui/activation/ConnectionManagerView.h"

#include "link/StateModel.h"
#include "support/FileLogger.h"
#include "ui/FloatControl.h"
#include "ui/activation/ActivationWidgets.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/StateLamp.h"
#include "ui/widgets/WidgetRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include <unordered_map>

using formparts::plainLabel;

namespace {

// The string_view need not be null-terminated, so its length is passed explicitly to the UTF-8
// conversion.
QString stateText(enumStateModelStates state)
{
    const std::string_view text = rawValue(state);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A null row counts as not gone. A row that is deleted, or only pending deletion, counts as gone.
bool gone(const ConnectionManagerView::Row& row)
{
    return row && (row->isDeleted() || row->isPendingDeletion());
}

} // namespace

ConnectionManagerView::ConnectionManagerView(ConnectionManager& connectionManager, DMRoot& dataModel,
                                             qvstore::StoreContext& modelContext, WindowActions& windowActions,
                                             FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      connectionManager_(connectionManager),
      dataModel_(dataModel),
      modelContext_(modelContext),
      windowActions_(windowActions),
      fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("ConnectionManagerView"));
    // The texts follow ManagerFrameTexts' order: pin name, title, empty note, noun, note object
    // name, list object name.
    frame_ = activation::buildManagerFrame(this, FloatControl::storedSetting(modelContext_),
                                           {QStringLiteral("Float Connections activation window"),
                                            QStringLiteral("Connections"), QStringLiteral("No connections available"),
                                            QStringLiteral("connection"), QStringLiteral("noConnectionsNote"),
                                            QStringLiteral("connectionList")});
    // Every change of the list's selection goes through takeListSelection, which ignores changes
    // made while rebuilding_ is set.
    connect(frame_.list, &QListWidget::itemSelectionChanged, this, &ConnectionManagerView::takeListSelection);

    connect(frame_.start, &QPushButton::clicked, this, &ConnectionManagerView::startSelectedConnection);
    connect(frame_.stop, &QPushButton::clicked, this, &ConnectionManagerView::stopSelectedConnection);
    connect(frame_.wake, &QPushButton::clicked, this, [this] { runConnectionCommand(Command::Wake); });
    connect(frame_.sleep, &QPushButton::clicked, this, [this] { runConnectionCommand(Command::Sleep); });

    qvstore::FetchDescriptor enabledByName;
    // Only enabled rows enter the query. A row that is disabled drops out at the next refresh.
    enabledByName.predicate = qvstore::Predicate::equals("enabled", qvstore::Value(true));
    enabledByName.sortBy = qvstore::SortKey{"name", {}};
    connections_ = modelContext_.liveQuery<DBModelConnection>(enabledByName);
    connectionsWatch_ = connections_->observe([this] {
        watchRows();
        rebuild();
    });
    watchRows();

    // A first start adds a live connection; every link's state moves the
    // texts and the keys.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, [this] {
        watchLinks();
        refreshStates();
    });
    // Links are watched before the first rebuild, because rebuild ends in refreshStates.
    watchLinks();

    rebuild();
}

void ConnectionManagerView::log(enumLogLevel level, const std::string& message) const
{
    fileLogger_.Log(level, kClass, "body", message);
}

void ConnectionManagerView::watchRows()
{
    rowWatches_.clear();
    for (const auto& row : connections_->rows()) {
        rowWatches_.push_back(row->observe([this](std::string_view field) {
            // Renames and (dis)abling change the order or the membership;
            // the query re-evaluates on the values in memory.
            if (field == "name" || field == "enabled")
                connections_->refresh();
        }));
    }
}

void ConnectionManagerView::watchLinks()
{
    // Drops every previous link connection before walking the list again, so no link is connected
    // twice.
    linkWatches_.reset();
    // The list only grows and every entry lives for the rest of the run.
    for (const auto& live : dataModel_.connectionsSnapshot()) {
        // Null entries in the snapshot are skipped.
        if (live)
            linkWatches_.connect(&live->state, &StateModel::StateChanged, this, &ConnectionManagerView::refreshStates);
    }
}

void ConnectionManagerView::rebuild()
{
    // A deleted selection is cleared first, so the rebuild cannot select it again.
    dropDeletedSelection();
    // Set for the whole rebuild, so the list's selection signals during the rebuild do not change
    // selected_.
    rebuilding_ = true;

    // Rows that stay keep their widgets; only new or moved rows get new ones.
    const auto rows = connections_->rows();
    // Rows are matched by the address of their record object. Each record's widgets are kept here
    // so they can be reused.
    std::unordered_map<const void*, RowWidgets> shown;
    std::vector<const void*> before, after;
    for (const auto& widgets : rows_) {
        before.push_back(widgets.record.get());
        shown.emplace(widgets.record.get(), widgets);
    }
    for (const auto& row : rows)
        after.push_back(row.get());
    std::vector<RowWidgets> fresh(rows.size());
    // The callback fills `fresh` only at the indices syncWidgetRows builds a cell for. Example: if
    // it builds only index 1 of three, indices 0 and 2 are copied from `shown` in the loop below.
    syncWidgetRows(frame_.list, before, after, [&](int i, QListWidgetItem*) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 2, 4, 2);
        RowWidgets widgets;
        widgets.record = row;
        widgets.name = new ElidedLabel(QString::fromStdString(row->name()), cell);
        widgets.state = plainLabel(QString(), cell);
        widgets.lamp = new StateLamp(dataModel_, row->ConnectionID(), cell);
        layout->addWidget(widgets.name, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(widgets.state, 0, Qt::AlignVCenter);
        layout->addWidget(widgets.lamp, 0, Qt::AlignVCenter);

        fresh[static_cast<std::size_t>(i)] = widgets;
        return cell;
    });
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (fresh[i].name)
            continue;
        // A kept row must be in `shown`. Its name is set again because a rename can leave a row in
        // the same place.
        fresh[i] = shown.at(rows[i].get());
        fresh[i].name->setText(QString::fromStdString(rows[i]->name()));
    }
    rows_ = std::move(fresh);
    // Shows the selection by record identity. If the selected row has left the query (for example,
    // it was disabled), the list shows no selection while selected_ itself is left unchanged.
    activation::showListSelection(frame_.list, selected_ ? activation::rowIndexOf(rows_, selected_) : -1);
    frame_.emptyNote->setVisible(rows.empty());
    rebuilding_ = false;
    // Runs after rebuilding_ is cleared, so the state texts, accessible texts and keys match the
    // new rows.
    refreshStates();
}

void ConnectionManagerView::refreshStates()
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        RowWidgets& row = rows_[i];
        // stateOf searches under the registry lock and releases it; the lamp
        // asks for its colour afterwards, on its own.
        row.state->setText(stateText(dataModel_.stateOf(row.record->ConnectionID())));
        // The item's accessible text is the name, a comma, then the state text, rebuilt on every
        // state change.
        if (QListWidgetItem* item = frame_.list->item(static_cast<int>(i)))
            item->setData(Qt::AccessibleTextRole, row.name->text() + QStringLiteral(", ") + row.state->text());
    }
    refreshKeys();
}

void ConnectionManagerView::dropDeletedSelection()
{
    if (gone(selected_)) {
        selected_.reset();
        selectedWatch_.reset();
    }
}

enumStateModelStates ConnectionManagerView::selectedState() const
{
    // No selection is treated as InterfaceClosed; refreshKeys also checks that something is
    // selected.
    return selected_ ? dataModel_.stateOf(selected_->ConnectionID()) : enumStateModelStates::InterfaceClosed;
}

void ConnectionManagerView::refreshKeys()
{
    dropDeletedSelection();
    const bool selected = static_cast<bool>(selected_);
    const enumStateModelStates state = selectedState();
    // Start is enabled only while the link is closed, Stop in every other state, and Sleep only
    // while Connected; wakeDisabled decides Wake.
    frame_.start->setEnabled(selected && state == enumStateModelStates::InterfaceClosed);
    frame_.stop->setEnabled(selected && state != enumStateModelStates::InterfaceClosed);
    frame_.wake->setEnabled(!wakeDisabled());
    frame_.sleep->setEnabled(selected && state == enumStateModelStates::Connected);
}

bool ConnectionManagerView::hasWakeMethod(const DBModelConnection& row)
{
    // Interface kind 1 needs RTS or DTR raised; kind 2 needs Modbus enabled and used for On; any
    // other kind has no wake method.
    switch (row.commsInterface()) {
    case 1: return row.raiseRTS() || row.raiseDTR();
    case 2: return row.modBusEnabled() && row.modBusForOn();
    default: return false;
    }
}

bool ConnectionManagerView::wakeDisabled() const
{
    // This checks gone() itself because the method is public and const and cannot clear the
    // selection.
    if (!selected_ || gone(selected_))
        return true;
    // Without a wake method the registry is not searched at all.
    if (!hasWakeMethod(*selected_))
        return true;
    // With a wake method, Wake is enabled only while the link is Disconnected.
    return selectedState() != enumStateModelStates::Disconnected;
}

void ConnectionManagerView::selectConnection(const Row& row)
{
    // Picking the current row again returns early, so its watch is not taken again.
    if (row == selected_)
        return;
    // A gone row becomes no selection rather than a stale one.
    selected_ = gone(row) ? nullptr : row;
    selectedWatch_.reset();
    if (selected_) {
        // The wake method is read from the row: an edit in the settings
        // window moves the Wake key at once.
        selectedWatch_ = selected_->observe([this](std::string_view) { refreshKeys(); });
    }
    // The flag stops the selection signal raised by showListSelection from coming back through
    // takeListSelection.
    rebuilding_ = true;
    activation::showListSelection(frame_.list, selected_ ? activation::rowIndexOf(rows_, selected_) : -1);
    rebuilding_ = false;
    refreshKeys();
}

void ConnectionManagerView::takeListSelection()
{
    if (rebuilding_)
        return;
    // With nothing selected in the list, selectedRecord gives a null Row, which clears the
    // selection.
    selectConnection(activation::selectedRecord(frame_.list, rows_));
}

void ConnectionManagerView::startSelectedConnection()
{
    dropDeletedSelection();
    // The row is held for the whole call: the operation may open windows
    // and the selection may move meanwhile.
    const Row row = selected_;
    if (!row)
        return;
    // The name is copied before the call, so the log line names the row as it was at the press.
    const std::string name = row->name();
    if (connectionManager_.Start(row, windowActions_))
        log(enumLogLevel::debug, "Connection started successfully: " + name);
    else
        log(enumLogLevel::error, "Failed to start connection: " + name);
    // Refreshes the states and keys at once after the call, instead of waiting for a link signal.
    refreshStates();
}

void ConnectionManagerView::stopSelectedConnection()
{
    dropDeletedSelection();
    const Row row = selected_;
    if (!row)
        return;
    const std::string name = row->name();
    if (connectionManager_.Stop(row, windowActions_))
        log(enumLogLevel::debug, "Connection stopped successfully: " + name);
    else
        log(enumLogLevel::error, "Failed to stop connection: " + name);
    refreshStates();
}

void ConnectionManagerView::runConnectionCommand(Command command)
{
    dropDeletedSelection();
    const Row row = selected_;
    if (!row)
        return;
    // Any value the manager returns is not used; the refresh below shows the resulting state.
    if (command == Command::Wake)
        connectionManager_.Wake(row);
    else
        connectionManager_.Sleep(row);
    refreshStates();
}

void ConnectionManagerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window system restoring a minimised window:
    // not a new showing.
    if (!event->spontaneous())
        doOnAppear();
}

void ConnectionManagerView::doOnAppear()
{
    frame_.floatControl->loadFloatSetting();
    // Only when nothing is selected is the first row picked; an existing selection survives hiding
    // and showing the window.
    if (!selected_ && !rows_.empty())
        selectConnection(rows_.front().record);
}
