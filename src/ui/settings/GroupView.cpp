/*
 * Edits the member connections of one group. The constructor stacks three sections (group fields,
 * connection picker, member list), wires their signals, and opens two live queries: connections
 * sorted by name, and every membership row. Store changes and widget signals all lead back to the
 * same three refreshes: rebuildPicker, rebuildMembers and refreshAddEnabled. These read the shared
 * state: listedConnections_, pickerRows_, memberRows_ and the two selections. The syncing_ flag
 * stops the list's own selection signal from feeding back while the code sets the selection
 * itself.
 */
#include "ui/settings/GroupView.h"

#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/settings/GroupSections.h"
#include "ui/settings/SettingsFrame.h"

#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kFunction = "body";

// Turns a null row into nullopt, so two absent connections compare equal in isConnectionInGroup.
std::optional<qvstore::Uuid> connectionIdOf(const std::shared_ptr<DBModelConnection>& connection)
{
    if (!connection)
        return std::nullopt;
    return connection->ConnectionID();
}

} // namespace

GroupView::GroupView(std::shared_ptr<DBModelGroup> group, qvstore::StoreContext& modelContext, FileLogger& fileLogger,
                     QWidget* parent)
    : QWidget(parent),
      group_(std::move(group)),
      modelContext_(modelContext),
      fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("GroupView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);

    fields_ = new GroupFieldsSection(group_, this);
    column->addWidget(fields_);
    column->addSpacing(5);
    picker_ = new MemberPickerSection(this);
    column->addWidget(picker_);
    column->addSpacing(5);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addSpacing(5);
    members_ = new MemberListSection(this);
    column->addWidget(members_, 1);

    // pickerRows_ is the exact vector handed to showOptions, so a combo index maps one to one onto
    // it. With nothing chosen, index 0 is the null "None" entry. An index outside the vector is
    // ignored.
    connect(picker_->picker(), &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < pickerRows_.size())
            setSelectedConnection(pickerRows_[static_cast<std::size_t>(index)]);
    });
    connect(picker_->addButton(), &QToolButton::clicked, this, &GroupView::addGroupConnection);
    connect(members_->deleteButton(), &QToolButton::clicked, this, &GroupView::deleteGroupConnection);
    connect(members_->list(), &QListWidget::itemSelectionChanged, this, [this] {
        // Set while syncMemberSelection changes the list itself, so that change is not read back
        // as a user choice.
        if (syncing_)
            return;
        const int row = members_->list()->currentRow();
        const auto selected = members_->list()->selectedItems();
        // No selected item, or a row past memberRows_, clears the member selection.
        if (selected.isEmpty() || row < 0 || static_cast<std::size_t>(row) >= memberRows_.size())
            setSelectedGroupConnection(nullptr);
        else
            setSelectedGroupConnection(memberRows_[static_cast<std::size_t>(row)]);
    });

    // Sorting by name gives the picker's order and decides which connection counts as first.
    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    connections_ = modelContext_.liveQuery<DBModelConnection>(byName);
    connectionsWatch_ = connections_->observe([this] { onConnectionsChanged(); });
    // Unfiltered: isConnectionInGroup picks out this group's rows itself.
    groupConnections_ = modelContext_.liveQuery<DBModelGroupConnection>();
    groupConnectionsWatch_ = groupConnections_->observe([this] {
        rebuildMembers();
        refreshAddEnabled();
    });
    // A change to the group's own membership relation refreshes in the same way as the query does.
    groupWatch_ = group_->observe([this](std::string_view field) {
        if (field == "GroupConnections") {
            rebuildMembers();
            refreshAddEnabled();
        }
    });

    // This snapshot must exist before watchConnectionNames, which walks it. selectedConnection_ is
    // still null here, so the picker shows "None" until the first show.
    listedConnections_ = connections_->rows();
    watchConnectionNames();
    rebuildPicker();
    rebuildMembers();
    refreshAddEnabled();
}

GroupView::~GroupView() = default;

QLineEdit* GroupView::nameField() const
{
    return fields_->nameField();
}
QCheckBox* GroupView::combinerSwitch() const
{
    return fields_->combinerSwitch();
}
QLabel* GroupView::noConnectionsLabel() const
{
    return picker_->noConnectionsLabel();
}
QWidget* GroupView::pickerRow() const
{
    return picker_->pickerRow();
}
QComboBox* GroupView::connectionPicker() const
{
    return picker_->picker();
}
QToolButton* GroupView::addButton() const
{
    return picker_->addButton();
}
QToolButton* GroupView::deleteButton() const
{
    return members_->deleteButton();
}
QListWidget* GroupView::memberList() const
{
    return members_->list();
}

void GroupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system. Only the first show the application
    // itself causes picks the first connection, so later reshows keep the user's choice.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        selectFirstConnection();
    }
}

void GroupView::onConnectionsChanged()
{
    // The query reports every save of a connection row; only a change of
    // the rows or of their order chooses again.
    const auto rows = connections_->rows();
    // The vectors compare shared_ptr identities in order. Equal means an existing row was only
    // saved, so its name is redrawn and the choice is kept.
    if (rows != listedConnections_) {
        listedConnections_ = rows;
        watchConnectionNames();
        selectFirstConnection();
        return;
    }
    rebuildPicker();
    rebuildMembers();
}

void GroupView::watchConnectionNames()
{
    // The old subscriptions are dropped first, so rows no longer listed stop calling back.
    nameWatches_.clear();
    for (const auto& row : listedConnections_) {
        nameWatches_.push_back(row->observe([this](std::string_view field) {
            if (field != "name")
                return;
            rebuildPicker();
            rebuildMembers();
        }));
    }
}

void GroupView::selectFirstConnection()
{
    // Front is the first connection by name, because the query is sorted.
    selectedConnection_ = listedConnections_.empty() ? nullptr : listedConnections_.front();
    rebuildPicker();
    rebuildMembers();
    refreshAddEnabled();
}

void GroupView::setSelectedConnection(const ConnectionRow& connection)
{
    // Matched by pointer identity, not by connection ID.
    const bool listed = connection
        && std::find(listedConnections_.begin(), listedConnections_.end(), connection) != listedConnections_.end();
    selectedConnection_ = listed ? connection : nullptr;
    rebuildPicker();
    refreshAddEnabled();
}

void GroupView::rebuildPicker()
{
    // Example: with listed [A, B] and nothing chosen, pickerRows_ is [null, A, B] and current is
    // 0. With B chosen it is [A, B] and current is 1.
    pickerRows_.clear();
    // "None" is offered only while nothing is chosen.
    if (!selectedConnection_)
        pickerRows_.push_back(nullptr);
    for (const auto& row : listedConnections_)
        pickerRows_.push_back(row);

    int current = 0;
    for (std::size_t i = 0; i < pickerRows_.size(); ++i) {
        // The null entry is skipped, so current stays 0 when the chosen row is not found.
        if (pickerRows_[i] && pickerRows_[i] == selectedConnection_)
            current = static_cast<int>(i);
    }
    // The index is -1 only for an empty option list. The last argument is false only when no
    // connection is stored.
    picker_->showOptions(pickerRows_, pickerRows_.empty() ? -1 : current, !listedConnections_.empty());
}

void GroupView::rebuildMembers()
{
    // Read from the group's relation rather than from the membership query.
    memberRows_ = group_->GroupConnections();
    memberWatches_.clear();
    for (const auto& member : memberRows_) {
        // A new membership is listed before its connection is linked.
        memberWatches_.push_back(member->observe([this](std::string_view field) {
            if (field == "Connection")
                rebuildMembers();
        }));
    }
    members_->showMembers(memberRows_);
    // A selected member that left this group is no longer selected.
    if (selectedGroupConnection_
        && std::find(memberRows_.begin(), memberRows_.end(), selectedGroupConnection_) == memberRows_.end())
        selectedGroupConnection_.reset();
    syncMemberSelection();
}

void GroupView::syncMemberSelection()
{
    // The guard spans both calls below, because each of them can emit itemSelectionChanged.
    syncing_ = true;
    QListWidget* list = members_->list();
    list->clearSelection();
    const auto it = std::find(memberRows_.begin(), memberRows_.end(), selectedGroupConnection_);
    if (selectedGroupConnection_ && it != memberRows_.end()) {
        const int row = static_cast<int>(it - memberRows_.begin());
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        // Row -1 with Clear leaves no current item, so keyboard focus highlights nothing.
        list->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
    syncing_ = false;
    // Delete is usable only with a member selected.
    members_->deleteButton()->setEnabled(selectedGroupConnection_ != nullptr);
}

void GroupView::setSelectedGroupConnection(const MemberRow& member)
{
    // A row that is no longer in memberRows_ (for example, deleted meanwhile) selects none.
    const bool mine = member && std::find(memberRows_.begin(), memberRows_.end(), member) != memberRows_.end();
    selectedGroupConnection_ = mine ? member : nullptr;
    syncMemberSelection();
}

bool GroupView::isConnectionInGroup() const
{
    const qvstore::Uuid groupId = group_->GroupID();
    const auto chosen = connectionIdOf(selectedConnection_);
    // Example: with no connection chosen, a membership of this group whose Connection is null
    // matches, so the add button is disabled.
    for (const auto& member : groupConnections_->rows()) {
        const auto group = member->Group();
        if (!group || group->GroupID() != groupId)
            continue;
        if (connectionIdOf(member->Connection()) == chosen)
            return true;
    }
    return false;
}

void GroupView::refreshAddEnabled()
{
    picker_->addButton()->setEnabled(!isConnectionInGroup());
}

void GroupView::addGroupConnection()
{
    // Without a chosen connection, nothing is made or logged.
    if (!selectedConnection_)
        return;
    const auto member = DBModelGroupConnection::make(group_, selectedConnection_);
    const std::string id = member->GroupConnectionID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting to add new GroupConnection: " + id);
    // saveOrLogError logs the store's message after the prefix and returns false on failure. The
    // row then stays inserted but unsaved.
    modelContext_.insert(member);
    if (saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Insert of new GroupConnection failed: "))
        fileLogger_.Log(enumLogLevel::debug, kClass, kFunction,
                        "Addition of new GroupConnection was successful: " + id);
    // A failed save commits nothing, so the query would not see the row by
    // itself; the button must still refuse a second add.
    groupConnections_->refresh();
}

void GroupView::deleteGroupConnection()
{
    // The copy keeps the row alive through remove and save, even if the selection is reset
    // meanwhile.
    if (const MemberRow member = selectedGroupConnection_) {
        const std::string id = member->GroupConnectionID().toString();
        fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting delete of GroupConnection: " + id);
        modelContext_.remove(member);
        if (saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Error deleting GroupConnection: "))
            fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Deletion of GroupConnection successfull: " + id);
        // Runs whether or not the save succeeded.
        groupConnections_->refresh();
    }
    // Cleared even when nothing was selected, and before rebuilding so the list shows no
    // selection.
    selectedGroupConnection_.reset();
    rebuildMembers();
    refreshAddEnabled();
}
