/*
 * Builds the header row of a panel window: an optional leading widget, a stretch, the connection
 * picker, a state lamp and, for a whole frame, the float pin button. It mirrors the registry's
 * active connections, in their order, as picker entries and rebuilds them when that list, the
 * connection list or a connection's name changes. It keeps a selected identifier, resolves it to a
 * live Connection and re-emits that connection's status record and flags objects. When the panel
 * is shown without being restored from minimised, it loads the float setting and then picks a
 * connection on its own.
 */
#include "ui/panels/PanelFrame.h"

#include "control/DMRoot.h"
#include "link/Connection.h"
#include "ui/FloatControl.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/StateLamp.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

PanelFrame::PanelFrame(QWidget* panel, DMRoot& dataModel, qvstore::StoreContext& modelContext, App2View value,
                       Options options)
    : QWidget(panel),
      panel_(panel),
      dataModel_(dataModel),
      app2ViewObj_(value),
      options_(options)
{
    setObjectName(QStringLiteral("panelFrame"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    // The stretch pushes picker, lamp and pin to the right; setLeadingWidget inserts in front of
    // it at index 0.
    row_->addStretch(1);

    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("connectionPicker"));
    picker_->setAccessibleName(QStringLiteral("Connection"));
    picker_->setAccessibleDescription(QString::fromLatin1(kPickerHint));
    picker_->setToolTip(QString::fromLatin1(kPickerHint));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row_->addWidget(picker_, 0, Qt::AlignVCenter);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // Item 0 is the "None" entry, and item n is shownEntries_[n - 1]. Index -1, or any index
        // past the entries, clears the selection.
        if (index <= 0 || static_cast<std::size_t>(index) > shownEntries_.size())
            setSelectedConnectionID(std::nullopt);
        else
            setSelectedConnectionID(shownEntries_[static_cast<std::size_t>(index) - 1].first);
    });

    lamp_ = new StateLamp(dataModel_, std::nullopt, this);
    if (options_.idleLamp == IdleLamp::White) {
        // White when nothing is selected or the registry has no connection for the identifier;
        // otherwise the model's state colour.
        lamp_->setColourRule([](DMRoot& model, const std::optional<qvstore::Uuid>& id) {
            if (!id || !model.connectionFor(*id))
                return Colour::white();
            return model.StateColour(*id);
        });
    }
    row_->addWidget(lamp_, 0, Qt::AlignVCenter);

    if (options_.wholeFrame) {
        float_ = new FloatControl(panel_, FloatControl::storedSetting(modelContext), QStringLiteral("Float window"),
                                  QStringLiteral("Select to toggle window float mode"));
        // The pin button moves into this row, while the float control itself works on the panel.
        float_->pinButton()->setParent(this);
        row_->addSpacing(4);
        row_->addWidget(float_->pinButton(), 0, Qt::AlignVCenter);
        // Installed after the float control's own filter, so this one runs
        // first: the stored pin setting is loaded before the control raises
        // the newly shown window.
        panel_->installEventFilter(this);
    }

    connect(&dataModel_, &DMRoot::activeConnectionsChanged, this, &PanelFrame::onActiveConnectionsChanged);
    connect(&dataModel_, &DMRoot::connectionsChanged, this, &PanelFrame::onConnectionsChanged);

    // Seeded so that the first activeConnectionsChanged compares against the list as it stood at
    // construction.
    lastActiveIds_ = activeIds();
    rewatchNames();
    refreshEntries();
}

void PanelFrame::setLeadingWidget(QWidget* widget)
{
    if (leading_ == widget)
        return;
    // The former leading widget is destroyed before the new one takes its place at the row's
    // start.
    delete leading_.data();
    leading_ = widget;
    if (widget) {
        widget->setParent(this);
        row_->insertWidget(0, widget, 0, Qt::AlignVCenter);
    }
}

std::vector<qvstore::Uuid> PanelFrame::activeIds() const
{
    std::vector<qvstore::Uuid> ids;
    ids.reserve(dataModel_.activeConnections().size());
    for (const auto& entry : dataModel_.activeConnections())
        ids.push_back(entry.ConnectionID);
    return ids;
}

PanelFrame::EntryList PanelFrame::currentEntries() const
{
    // One entry per active connection that has a live Connection, in the active list's order. A
    // connection without a database row gets an empty name.
    EntryList out;
    const auto& live = dataModel_.connections();
    for (const auto& entry : dataModel_.activeConnections()) {
        const auto it = std::find_if(live.begin(), live.end(),
                                     [&](const auto& c) { return c && c->ConnectionID == entry.ConnectionID; });
        if (it == live.end())
            continue;
        const auto& row = (*it)->dbConnection();
        out.emplace_back(entry.ConnectionID, row ? row->name() : std::string());
    }
    return out;
}

std::vector<std::pair<QString, std::optional<qvstore::Uuid>>> PanelFrame::pickerEntries() const
{
    std::vector<std::pair<QString, std::optional<qvstore::Uuid>>> out;
    out.emplace_back(QString::fromLatin1(kNoneEntry), std::nullopt);
    for (const auto& [id, name] : shownEntries_)
        out.emplace_back(QString::fromStdString(name), id);
    return out;
}

void PanelFrame::refreshEntries()
{
    EntryList entries = currentEntries();
    // An unchanged list only resyncs the index and tooltip. The count check makes the first call
    // build the picker even when both lists are empty, so "None" is always present.
    if (entries == shownEntries_ && picker_->count() > 0) {
        syncPickerIndex();
        return;
    }
    shownEntries_ = std::move(entries);
    // Blocked so that clearing and refilling the picker emits none of its signals.
    const QSignalBlocker block(picker_);
    picker_->clear();
    picker_->addItem(QString::fromLatin1(kNoneEntry));
    // A long name ends in "…" rather than widening the window; the item
    // keeps the whole name for its tooltip and for screen readers.
    for (const auto& entry : shownEntries_)
        addNameEntry(picker_, QString::fromStdString(entry.second));
    syncPickerIndex();
}

void PanelFrame::syncPickerIndex()
{
    const QSignalBlocker block(picker_);
    picker_->setCurrentIndex(pickerIndex());
    // The whole name of a chosen name that is cut, else the picker's hint.
    picker_->setToolTip(nameEntryTip(picker_, QString::fromLatin1(kPickerHint)));
}

int PanelFrame::pickerIndex() const
{
    // 0 is "None" and i + 1 is the matching entry.
    if (!selectedConnectionID_)
        return 0;
    for (std::size_t i = 0; i < shownEntries_.size(); ++i) {
        if (shownEntries_[i].first == *selectedConnectionID_)
            return static_cast<int>(i) + 1;
    }
    // A selection that yields no entry shows as a blank choice, not as
    // "None": it is still the panel's selection.
    return -1;
}

void PanelFrame::rewatchNames()
{
    // Every watch is dropped and made afresh for the current connections, so none is left on a
    // removed connection or a replaced database row.
    nameWatches_.reset();
    rowWatches_.clear();
    for (const auto& c : dataModel_.connections()) {
        if (!c)
            continue;
        // A new database row needs its own name watch, so both the watches and the entries are
        // rebuilt.
        nameWatches_.connect(c.get(), &Connection::dbConnectionChanged, this, [this] {
            rewatchNames();
            refreshEntries();
        });
        if (const auto& row = c->dbConnection()) {
            rowWatches_.push_back(row->observe([this](std::string_view field) {
                if (field == "name")
                    refreshEntries();
            }));
        }
    }
}

void PanelFrame::onActiveConnectionsChanged()
{
    // The registry announces every change call; only a different ordered
    // list of identifiers is a change for the panel.
    std::vector<qvstore::Uuid> ids = activeIds();
    if (ids != lastActiveIds_) {
        lastActiveIds_ = std::move(ids);
        // A selection that has left the active list is cleared.
        if (selectedConnectionID_
            && std::find(lastActiveIds_.begin(), lastActiveIds_.end(), *selectedConnectionID_) == lastActiveIds_.end())
            setSelectedConnectionID(std::nullopt);
    }
    refreshEntries();
}

void PanelFrame::onConnectionsChanged()
{
    // The live pointer is resolved again, since the selected identifier may have gained or lost
    // its Connection.
    rewatchNames();
    refreshEntries();
    resolveLive();
}

void PanelFrame::setSelectedConnectionID(std::optional<qvstore::Uuid> id)
{
    if (id == selectedConnectionID_) {
        // The same identifier still resyncs the picker, which may be showing a different item
        // after the user picked one.
        syncPickerIndex();
        return;
    }
    selectedConnectionID_ = id;
    syncPickerIndex();
    lamp_->setConnectionID(selectedConnectionID_);
    // Resolved before it is announced, so that whoever hears of the new
    // selection finds its live connection here already.
    const bool liveMoved = takeLive();
    emit selectionChanged(selectedConnectionID_);
    // The live signals follow only when the pointer actually changed, for example from one
    // connection to another or to null.
    if (liveMoved)
        announceLive();
}

void PanelFrame::resolveLive()
{
    if (takeLive())
        announceLive();
}

bool PanelFrame::takeLive()
{
    // The first Connection with the selected identifier, or null when there is none.
    Connection* found = nullptr;
    if (selectedConnectionID_) {
        for (const auto& c : dataModel_.connections()) {
            if (c && c->ConnectionID == *selectedConnectionID_) {
                found = c.get();
                break;
            }
        }
    }
    if (found == live_.data())
        return false;
    // The old connection's watches go before the new ones are made, so no signal from it reaches
    // this frame afterwards.
    liveWatches_.reset();
    live_ = found;
    if (found) {
        liveWatches_.connect(&found->UIP, &UIProperties::StatusMessageObjChanged, this, &PanelFrame::emitStatusRecord);
        liveWatches_.connect(&found->UIP, &UIProperties::flagsChanged, this, &PanelFrame::emitFlagsObject);
    }
    return true;
}

void PanelFrame::announceLive()
{
    // In order: the connection, then its status record, then its flags, each null when nothing is
    // live.
    emit selectedConnectionChanged(live_.data());
    emitStatusRecord();
    emitFlagsObject();
}

ObservableStatusMessage* PanelFrame::statusRecord() const
{
    return live_ ? live_->UIP.StatusMessageObj().get() : nullptr;
}

HWStatusFlags* PanelFrame::flagsObject() const
{
    return live_ ? live_->UIP.flags().get() : nullptr;
}

void PanelFrame::emitStatusRecord()
{
    emit statusRecordChanged(statusRecord());
}

void PanelFrame::emitFlagsObject()
{
    emit flagsObjectChanged(flagsObject());
}

void PanelFrame::selectConnectionOnAppear()
{
    // A connection named in app2ViewObj_ that is active wins at once. Otherwise the choice falls
    // on the only active connection that is not InterfaceClosed, counting one with no live
    // Connection as open. Example: active A (closed), B (open) gives B; adding C with no
    // Connection makes two, so nothing is selected.
    std::optional<qvstore::Uuid> candidate;
    int counted = 0;
    std::optional<qvstore::Uuid> result;
    bool matched = false;
    for (const auto& entry : dataModel_.activeConnections()) {
        const qvstore::Uuid& id = entry.ConnectionID;
        if (app2ViewObj_.containsConnectionID && app2ViewObj_.connectionID == id) {
            result = id;
            matched = true;
            break;
        }
        bool counts = true;
        for (const auto& c : dataModel_.connections()) {
            if (c && c->ConnectionID == id) {
                counts = c->state.State() != enumStateModelStates::InterfaceClosed;
                break;
            }
        }
        if (counts && ++counted == 1)
            candidate = id;
    }
    if (!matched)
        result = counted == 1 ? candidate : std::nullopt;
    setSelectedConnectionID(result);
}

bool PanelFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A spontaneous show is the window system restoring a minimised window:
    // not a new showing.
    if (watched == panel_ && event->type() == QEvent::Show && !event->spontaneous()) {
        // The stored pin setting is loaded before the selection is made.
        if (float_)
            float_->loadFloatSetting();
        selectConnectionOnAppear();
    }
    return QWidget::eventFilter(watched, event);
}
