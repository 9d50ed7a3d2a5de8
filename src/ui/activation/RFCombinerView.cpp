/*
 * Builds a window for one stored group whose four keys send Tune, Operate, RF Power or Display to
 * every member connection with one press. Two live store queries, for groups and for group
 * memberships, plus the registry's connectionsChanged signal, drive the updates. Each first
 * rebuilds its watches: watchRows re-observes every row, and watchLinks re-observes every live
 * connection's state. Then each calls refresh, which reads the group name and readiness afresh. No
 * member list is kept, so memberIDs walks the stored memberships on every press and every refresh.
 */
#include "ui/activation/RFCombinerView.h"

#include "link/StateModel.h"
#include "ui/FloatControl.h"
#include "ui/activation/ActivationWidgets.h"
#include "ui/panels/PanelKeys.h"
#include "ui/widgets/BevelBox.h"
#include "ui/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using activation::keyButton;

RFCombinerView::RFCombinerView(DMRoot& dataModel, qvstore::StoreContext& modelContext, const qvstore::Uuid& groupID,
                               QWidget* parent)
    : QWidget(parent),
      dataModel_(dataModel),
      modelContext_(modelContext),
      groupID_(groupID)
{
    setObjectName(QStringLiteral("RFCombinerView"));

    float_ = new FloatControl(this, FloatControl::storedSetting(modelContext_), QStringLiteral("Float window"),
                              QStringLiteral("Select to toggle window float mode"));

    auto* outer = new QVBoxLayout(this);
    // The window fits its content and follows it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The sides and bottom use the style's layout margin. The top is zero so the float toolbar
    // sits against the window edge.
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    outer->setContentsMargins(inset, 0, inset, inset);
    outer->setSpacing(0);
    outer->addWidget(activation::floatToolbar(*float_, this));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 10, 0, 0);
    // A long group name ends in "…" rather than widening the window.
    auto* name = new ElidedLabel(QString(), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setMaximumCharacters(30);
    name_ = name;
    name_->setObjectName(QStringLiteral("groupName"));
    header->addWidget(name_);
    header->addStretch(1);
    outer->addLayout(header);
    outer->addSpacing(5);

    auto* box = new BevelBox(this);
    auto* keys = new QHBoxLayout(box);
    keys->setContentsMargins(6, 6, 6, 6);
    keys->setAlignment(Qt::AlignTop);
    tune_ = keyButton(QStringLiteral("Tune"), QStringLiteral("Select to commence automatic Tuning."),
                      QKeySequence(Qt::CTRL | Qt::Key_T), box);
    operate_ = keyButton(QStringLiteral("Operate"), QStringLiteral("Select to toggle Operate/Standby."),
                         QKeySequence(Qt::CTRL | Qt::Key_O), box);
    rfPower_ = keyButton(QStringLiteral("RF Power"), QStringLiteral("Select RF Power level."),
                         QKeySequence(Qt::CTRL | Qt::Key_R), box);
    rfPower_->setAccessibleName(QStringLiteral("RF Power selection"));
    display_ = keyButton(QStringLiteral("Display"), QStringLiteral("Toggle display."),
                         QKeySequence(Qt::CTRL | Qt::Key_D), box);
    // Pairs each key with its request so the loop below lays out and wires all four in one pass.
    // The array order is the left-to-right order of the keys.
    const std::pair<QPushButton*, enumRequestMessageType> requests[] = {
        {tune_, enumRequestMessageType::Tune},
        {operate_, enumRequestMessageType::Operate},
        {rfPower_, enumRequestMessageType::RFPower},
        {display_, enumRequestMessageType::Display},
    };
    for (const auto& [key, request] : requests) {
        keys->addWidget(key, 0, Qt::AlignTop);
        // The request is captured by value as command, so each button's lambda keeps its own
        // request after the loop ends.
        connect(key, &QPushButton::clicked, this, [this, command = request] { sendGroupCommand(command); });
    }
    outer->addWidget(box);

    groups_ = modelContext_.liveQuery<DBModelGroup>();
    // A change to the set of group rows rebuilds the per-row watches before refreshing, so a newly
    // added row is observed too.
    groupsWatch_ = groups_->observe([this] {
        watchRows();
        refresh();
    });
    groupConnections_ = modelContext_.liveQuery<DBModelGroupConnection>();
    groupConnectionsWatch_ = groupConnections_->observe([this] {
        watchRows();
        refresh();
    });
    // Watches the rows already present before the first refresh.
    watchRows();

    // A connection newly added to the registry needs its own state watch, so watchLinks runs
    // before refresh.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, [this] {
        watchLinks();
        refresh();
    });
    watchLinks();

    // Fills the name and the key states before the window is first shown.
    refresh();
}

void RFCombinerView::watchRows()
{
    // Emptying the vector first keeps one watch per current row, rather than letting it grow with
    // each rebuild.
    rowWatches_.clear();
    // A rename, or a membership moved to another group or connection, shows
    // before it is saved.
    for (const auto& group : groups_->rows())
        rowWatches_.push_back(group->observe([this](std::string_view) { refresh(); }));
    for (const auto& membership : groupConnections_->rows())
        rowWatches_.push_back(membership->observe([this](std::string_view) { refresh(); }));
}

void RFCombinerView::watchLinks()
{
    // Starting from an empty set means each live connection's StateChanged is connected once per
    // rebuild.
    linkWatches_.reset();
    // The list only grows and every entry lives for the rest of the run.
    for (const auto& live : dataModel_.connectionsSnapshot()) {
        // Null entries in the snapshot are skipped.
        if (live)
            linkWatches_.connect(&live->state, &StateModel::StateChanged, this, &RFCombinerView::refresh);
    }
}

QString RFCombinerView::groupDisplayName() const
{
    for (const auto& group : groups_->rows()) {
        // A deleted row with the matching identifier is passed over, so once the group is deleted
        // the name falls back to kUnknownGroup.
        if (!group->isDeleted() && group->GroupID() == groupID_)
            return QString::fromStdString(group->name());
    }
    return QString::fromLatin1(kUnknownGroup);
}

std::vector<qvstore::Uuid> RFCombinerView::memberIDs() const
{
    std::vector<qvstore::Uuid> out;
    for (const auto& membership : groupConnections_->rows()) {
        // A deleted membership, one of another group, or one whose group or
        // connection row is gone is no member.
        const auto group = membership->Group();
        if (!group || group->GroupID() != groupID_)
            continue;
        const auto connection = membership->Connection();
        if (!connection)
            continue;
        // Duplicates are kept. A connection linked to the group twice appears twice and receives
        // each key press twice.
        out.push_back(connection->ConnectionID());
    }
    return out;
}

void RFCombinerView::sendGroupCommand(enumRequestMessageType request)
{
    // The key sender finds each member's live connection under the registry
    // lock, releases it, and queues only on a Connected link.
    for (const qvstore::Uuid& id : memberIDs())
        sendPanelKey(dataModel_, id, request);
}

bool RFCombinerView::isGroupNotReady() const
{
    for (const qvstore::Uuid& id : memberIDs()) {
        const std::shared_ptr<Connection> live = dataModel_.connectionFor(id);
        // A member with no live connection does not block the keys; only a live one that is not
        // Connected does. An empty group returns false, so its keys stay enabled.
        if (live && live->state.State() != enumStateModelStates::Connected)
            return true;
    }
    return false;
}

void RFCombinerView::refresh()
{
    name_->setText(groupDisplayName());
    // Every key gets the same enabled state; there are no per-key flags here.
    const bool enabled = !isGroupNotReady();
    for (QPushButton* key : {tune_, operate_, rfPower_, display_})
        key->setEnabled(enabled);
}

void RFCombinerView::showEvent(QShowEvent* event)
{
    // The base handler runs first so the widget is fully shown before the setting is applied.
    QWidget::showEvent(event);
    // Showing loads the float setting and nothing else.
    if (!event->spontaneous())
        float_->loadFloatSetting();
}
