#include "ui/settings/GroupView.h"

#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/settings/SettingsFrame.h"
#include "ui/widgets/BareCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kFunction = "body";

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The desktop theme's "add" symbol; a drawn plus where the theme has none,
// so the symbol-only button never shows blank.
QIcon plusIcon(const QWidget& widget)
{
    QIcon themed = QIcon::fromTheme(QStringLiteral("list-add"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(widget.palette().color(QPalette::ButtonText), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 6), QPointF(16, 26));
    p.drawLine(QPointF(6, 16), QPointF(26, 16));
    p.end();
    return QIcon(pixmap);
}

QIcon trashIcon(const QWidget& widget)
{
    return QIcon::fromTheme(QStringLiteral("user-trash"), widget.style()->standardIcon(QStyle::SP_TrashIcon));
}

QToolButton* symbolButton(const QIcon& icon, const QString& name, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The plain (borderless) look.
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    button->setToolTip(hint);
    return button;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

std::optional<qvstore::Uuid> connectionIdOf(const std::shared_ptr<DBModelConnection>& connection)
{
    if (!connection)
        return std::nullopt;
    return connection->ConnectionID();
}

} // namespace

GroupView::GroupView(std::shared_ptr<DBModelGroup> group, qvstore::StoreContext& modelContext,
                     FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), modelContext_(modelContext), fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("GroupView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);

    // Name
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = plainLabel(QStringLiteral("Name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("groupName"));
    name_->setPlaceholderText(QStringLiteral("Required"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setAccessibleDescription(QStringLiteral("Enter the name of this Group"));
    nameLabel->setBuddy(name_);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    column->addLayout(nameRow);
    // Taken as typed: not trimmed, and it may be empty.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { group_->setName(text.toStdString()); });

    // RF combiner
    auto* combinerRow = new QHBoxLayout;
    combinerRow->addWidget(plainLabel(QStringLiteral("RF Combiner group:"), this));
    combinerRow->addStretch(1);
    combiner_ = new BareCheckBox(this);
    combiner_->setObjectName(QStringLiteral("rfCombiner"));
    combiner_->setAccessibleName(QStringLiteral("RF Combiner group"));
    combiner_->setAccessibleDescription(QStringLiteral("Select to Bind as an RF Combiner group"));
    combiner_->setToolTip(QStringLiteral("Select to Bind as an RF Combiner group"));
    combinerRow->addWidget(combiner_);
    column->addLayout(combinerRow);
    connect(combiner_, &QCheckBox::toggled, this, [this](bool on) { group_->setBindOperations(on); });

    // Add a member
    column->addSpacing(5);
    noConnections_ = plainLabel(QString::fromLatin1(kNoConnections), this);
    noConnections_->setObjectName(QStringLiteral("noConnections"));
    noConnections_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(noConnections_);

    pickerRow_ = new QWidget(this);
    auto* pickerLayout = new QHBoxLayout(pickerRow_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    auto* pickerLabel = plainLabel(QStringLiteral("Connection:"), pickerRow_);
    picker_ = new QComboBox(pickerRow_);
    picker_->setObjectName(QStringLiteral("connectionPicker"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(QStringLiteral("Connection:"));
    picker_->setAccessibleDescription(QStringLiteral("Choose a Connection to add to this Group"));
    pickerLabel->setBuddy(picker_);
    add_ = symbolButton(plusIcon(*this), QStringLiteral("Add Connection to Group button"),
                        QStringLiteral("Select to add chosen Connection to this Group"), pickerRow_);
    add_->setObjectName(QStringLiteral("addConnection"));
    pickerLayout->addWidget(pickerLabel);
    pickerLayout->addWidget(picker_);
    pickerLayout->addStretch(1);
    pickerLayout->addWidget(add_);
    column->addWidget(pickerRow_);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < pickerRows_.size())
            setSelectedConnection(pickerRows_[static_cast<std::size_t>(index)]);
    });
    connect(add_, &QToolButton::clicked, this, &GroupView::addGroupConnection);

    // Divider
    column->addSpacing(5);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addSpacing(5);

    // Members
    auto* memberHeading = new QHBoxLayout;
    memberHeading->addWidget(plainLabel(QStringLiteral("Connections"), this));
    memberHeading->addStretch(1);
    delete_ = symbolButton(trashIcon(*this), QStringLiteral("Delete Connection from Group button"),
                           QStringLiteral("Select to delete chosen Connection from this Group"), this);
    delete_->setObjectName(QStringLiteral("deleteConnection"));
    memberHeading->addWidget(delete_);
    column->addLayout(memberHeading);
    connect(delete_, &QToolButton::clicked, this, &GroupView::deleteGroupConnection);

    members_ = new QListWidget(this);
    members_->setObjectName(QStringLiteral("members"));
    members_->setSelectionMode(QAbstractItemView::SingleSelection);
    members_->setAccessibleName(QStringLiteral("Connections"));
    // The list takes the height the window leaves.
    column->addWidget(members_, 1);
    connect(members_, &QListWidget::itemSelectionChanged, this, [this] {
        if (syncing_)
            return;
        const int row = members_->currentRow();
        const auto selected = members_->selectedItems();
        if (selected.isEmpty() || row < 0 || static_cast<std::size_t>(row) >= memberRows_.size())
            setSelectedGroupConnection(nullptr);
        else
            setSelectedGroupConnection(memberRows_[static_cast<std::size_t>(row)]);
    });

    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    connections_ = modelContext_.liveQuery<DBModelConnection>(byName);
    connectionsWatch_ = connections_->observe([this] { onConnectionsChanged(); });
    groupConnections_ = modelContext_.liveQuery<DBModelGroupConnection>();
    groupConnectionsWatch_ = groupConnections_->observe([this] {
        rebuildMembers();
        refreshAddEnabled();
    });
    groupWatch_ = group_->observe([this](std::string_view field) {
        if (field == "GroupConnections") {
            rebuildMembers();
            refreshAddEnabled();
        } else if (field == "name" || field == "bindOperations") {
            loadGroupFields();
        }
    });

    listedConnections_ = connections_->rows();
    loadGroupFields();
    watchConnectionNames();
    rebuildPicker();
    rebuildMembers();
    refreshAddEnabled();
}

GroupView::~GroupView() = default;

void GroupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        selectFirstConnection();
    }
}

void GroupView::loadGroupFields()
{
    const QString name = fromStd(group_->name());
    // Only a change from elsewhere is written back, so typing keeps the
    // cursor where it is.
    if (name_->text() != name)
        name_->setText(name);
    const QSignalBlocker block(combiner_);
    combiner_->setChecked(group_->bindOperations());
}

void GroupView::onConnectionsChanged()
{
    // The query reports every save of a connection row; only a change of
    // the rows or of their order chooses again.
    const auto rows = connections_->rows();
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
    selectedConnection_ = listedConnections_.empty() ? nullptr : listedConnections_.front();
    rebuildPicker();
    rebuildMembers();
    refreshAddEnabled();
}

void GroupView::setSelectedConnection(const ConnectionRow& connection)
{
    const bool listed =
        connection && std::find(listedConnections_.begin(), listedConnections_.end(), connection) !=
                          listedConnections_.end();
    selectedConnection_ = listed ? connection : nullptr;
    rebuildPicker();
    refreshAddEnabled();
}

void GroupView::rebuildPicker()
{
    const bool none = listedConnections_.empty();
    noConnections_->setVisible(none);
    pickerRow_->setVisible(!none);

    pickerRows_.clear();
    // "None" is offered only while nothing is chosen.
    if (!selectedConnection_)
        pickerRows_.push_back(nullptr);
    for (const auto& row : listedConnections_)
        pickerRows_.push_back(row);

    const QSignalBlocker block(picker_);
    picker_->clear();
    int current = 0;
    for (std::size_t i = 0; i < pickerRows_.size(); ++i) {
        const auto& row = pickerRows_[i];
        picker_->addItem(row ? fromStd(row->name()) : QString::fromLatin1(kNone));
        if (row && row == selectedConnection_)
            current = static_cast<int>(i);
    }
    picker_->setCurrentIndex(pickerRows_.empty() ? -1 : current);
}

void GroupView::rebuildMembers()
{
    memberRows_ = group_->GroupConnections();
    memberWatches_.clear();
    for (const auto& member : memberRows_) {
        // A new membership is listed before its connection is linked.
        memberWatches_.push_back(member->observe([this](std::string_view field) {
            if (field == "Connection")
                rebuildMembers();
        }));
    }
    const QSignalBlocker block(members_);
    members_->clear();
    for (const auto& member : memberRows_) {
        const auto connection = member->Connection();
        auto* item = new QListWidgetItem(connection ? fromStd(connection->name()) : QString::fromLatin1(kNoConnection));
        members_->addItem(item);
    }
    // A selected member that left this group is no longer selected.
    if (selectedGroupConnection_ &&
        std::find(memberRows_.begin(), memberRows_.end(), selectedGroupConnection_) == memberRows_.end())
        selectedGroupConnection_.reset();
    syncMemberSelection();
}

void GroupView::syncMemberSelection()
{
    syncing_ = true;
    members_->clearSelection();
    const auto it = std::find(memberRows_.begin(), memberRows_.end(), selectedGroupConnection_);
    if (selectedGroupConnection_ && it != memberRows_.end()) {
        const int row = static_cast<int>(it - memberRows_.begin());
        members_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        members_->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
    syncing_ = false;
    delete_->setEnabled(selectedGroupConnection_ != nullptr);
}

void GroupView::setSelectedGroupConnection(const MemberRow& member)
{
    const bool mine = member && std::find(memberRows_.begin(), memberRows_.end(), member) != memberRows_.end();
    selectedGroupConnection_ = mine ? member : nullptr;
    syncMemberSelection();
}

bool GroupView::isConnectionInGroup() const
{
    const qvstore::Uuid groupId = group_->GroupID();
    const auto chosen = connectionIdOf(selectedConnection_);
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
    add_->setEnabled(!isConnectionInGroup());
}

void GroupView::addGroupConnection()
{
    if (!selectedConnection_)
        return;
    const auto member = DBModelGroupConnection::make(group_, selectedConnection_);
    const std::string id = member->GroupConnectionID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting to add new GroupConnection: " + id);
    modelContext_.insert(member);
    if (saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Insert of new GroupConnection failed: "))
        fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Addition of new GroupConnection was successful: " + id);
    // A failed save commits nothing, so the query would not see the row by
    // itself; the button must still refuse a second add.
    groupConnections_->refresh();
}

void GroupView::deleteGroupConnection()
{
    if (const MemberRow member = selectedGroupConnection_) {
        const std::string id = member->GroupConnectionID().toString();
        fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting delete of GroupConnection: " + id);
        modelContext_.remove(member);
        if (saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Error deleting GroupConnection: "))
            fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Deletion of GroupConnection successfull: " + id);
        groupConnections_->refresh();
    }
    selectedGroupConnection_.reset();
    rebuildMembers();
    refreshAddEnabled();
}
