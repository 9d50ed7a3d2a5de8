/*
 * Runs the group manager view: a list of the groups in the order the store's live query holds
 * them, with Start, Stop, Wake and Sleep keys for the selected group. Every query change rebuilds
 * the list from scratch and renews the per-group watches. Those watches react only to renames,
 * patching the label and accessible text in place. All four keys are enabled whenever a group is
 * selected. Each key runs through run(), which logs the operation and passes the group's ID to the
 * group manager; the rebuilding_ flag keeps the view's own selection updates from counting as
 * operator picks.
 */
#include "ui/activation/GroupManagerView.h"

#include "support/FileLogger.h"
#include "ui/FloatControl.h"
#include "ui/activation/ActivationWidgets.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

using formparts::plainLabel;

namespace {

// A null group is not gone. A group that is deleted, or only pending deletion, counts as gone.
bool gone(const GroupManagerView::Row& group)
{
    return group && (group->isDeleted() || group->isPendingDeletion());
}

} // namespace

GroupManagerView::GroupManagerView(GroupManager& groupManager, qvstore::StoreContext& modelContext,
                                   WindowActions& windowActions, FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      groupManager_(groupManager),
      modelContext_(modelContext),
      windowActions_(windowActions),
      fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("GroupManagerView"));
    // The texts follow ManagerFrameTexts' order: pin name, title, empty note, noun, note object
    // name, list object name.
    frame_ = activation::buildManagerFrame(this, FloatControl::storedSetting(modelContext_),
                                           {QStringLiteral("Float Groups activation window"), QStringLiteral("Groups"),
                                            QStringLiteral("No groups available"), QStringLiteral("Group"),
                                            QStringLiteral("noGroupsNote"), QStringLiteral("groupList")});
    connect(frame_.list, &QListWidget::itemSelectionChanged, this, &GroupManagerView::takeListSelection);

    connect(frame_.start, &QPushButton::clicked, this, &GroupManagerView::startSelectedGroup);
    connect(frame_.stop, &QPushButton::clicked, this, &GroupManagerView::stopSelectedGroup);
    connect(frame_.wake, &QPushButton::clicked, this, &GroupManagerView::wakeSelectedGroup);
    connect(frame_.sleep, &QPushButton::clicked, this, &GroupManagerView::sleepSelectedGroup);

    // No sort: the groups come in the order the store holds them.
    groups_ = modelContext_.liveQuery<DBModelGroup>();
    groupsWatch_ = groups_->observe([this] {
        watchRows();
        rebuild();
    });
    watchRows();
    rebuild();
}

void GroupManagerView::watchRows()
{
    rowWatches_.clear();
    for (const auto& group : groups_->rows()) {
        // Captures the raw pointer and finds the group's row by address each time, since rows_ is
        // rebuilt after the watch is taken.
        rowWatches_.push_back(group->observe([this, raw = group.get()](std::string_view field) {
            if (field != "name")
                return;
            // A rename changes only the text; the list keeps its order.
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                if (rows_[i].record.get() != raw)
                    continue;
                const QString name = QString::fromStdString(raw->name());
                rows_[i].name->setText(name);
                if (QListWidgetItem* item = frame_.list->item(static_cast<int>(i)))
                    item->setData(Qt::AccessibleTextRole, name);
            }
        }));
    }
}

void GroupManagerView::rebuild()
{
    // A deleted selection is cleared before the list is refilled, so it is not marked selected
    // again.
    dropDeletedSelection();
    rebuilding_ = true;
    // The list and rows_ start empty, so every cell is new after each query change.
    frame_.list->clear();
    rows_.clear();

    const auto groups = groups_->rows();
    for (const auto& group : groups) {
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 2, 4, 2);
        RowWidgets widgets;
        widgets.record = group;
        widgets.name = new ElidedLabel(QString::fromStdString(group->name()), cell);
        layout->addWidget(widgets.name, 0, Qt::AlignVCenter);
        layout->addStretch(1);

        auto* item = new QListWidgetItem(frame_.list);
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(group->name()));
        // The item takes its height from the cell, so the embedded widget fits its row.
        item->setSizeHint(cell->sizeHint());
        frame_.list->setItemWidget(item, cell);
        // The selection is restored by comparing row objects. A selected group missing from the
        // new rows leaves nothing marked in the list, while selected_ is left as it was.
        if (group == selected_) {
            item->setSelected(true);
            frame_.list->setCurrentItem(item);
        }
        rows_.push_back(widgets);
    }
    frame_.emptyNote->setVisible(groups.empty());
    rebuilding_ = false;
    // Keys follow the selection as it stands after the rebuild.
    refreshKeys();
}

void GroupManagerView::dropDeletedSelection()
{
    if (gone(selected_))
        selected_.reset();
}

void GroupManagerView::refreshKeys()
{
    dropDeletedSelection();
    const bool selected = static_cast<bool>(selected_);
    // No state is checked here: a selection enables all four keys, and no selection disables them
    // all.
    for (QPushButton* key : {frame_.start, frame_.stop, frame_.wake, frame_.sleep})
        key->setEnabled(selected);
}

void GroupManagerView::selectGroup(const Row& group)
{
    if (group == selected_)
        return;
    // A gone group becomes no selection.
    selected_ = gone(group) ? nullptr : group;
    // Keeps the selection signal raised here from coming back through takeListSelection.
    rebuilding_ = true;
    activation::showListSelection(frame_.list, selected_ ? activation::rowIndexOf(rows_, selected_) : -1);
    rebuilding_ = false;
    refreshKeys();
}

void GroupManagerView::takeListSelection()
{
    if (rebuilding_)
        return;
    // With nothing selected in the list, selectedRecord gives a null Row, which clears the
    // selection.
    selectGroup(activation::selectedRecord(frame_.list, rows_));
}

void GroupManagerView::run(Operation operation)
{
    dropDeletedSelection();
    // Held for the whole call: a start may open windows meanwhile.
    const Row group = selected_;
    if (!group)
        return;
    // Example: Stop on a group named X logs "Stopping group X".
    const char* prefix = "";
    switch (operation) {
    case Operation::Start: prefix = "Starting group "; break;
    case Operation::Stop: prefix = "Stopping group "; break;
    case Operation::Wake: prefix = "Waking group "; break;
    case Operation::Sleep: prefix = "Sleeping group "; break;
    }
    fileLogger_.Log(enumLogLevel::debug, kClass, "body", prefix + group->name());

    // The manager receives the group's ID, not the row object.
    const qvstore::Uuid groupID = group->GroupID();
    switch (operation) {
    case Operation::Start: groupManager_.Start(groupID, windowActions_); break;
    case Operation::Stop: groupManager_.Stop(groupID, windowActions_); break;
    case Operation::Wake: groupManager_.Wake(groupID); break;
    case Operation::Sleep: groupManager_.Sleep(groupID); break;
    }
}

void GroupManagerView::startSelectedGroup()
{
    run(Operation::Start);
}

void GroupManagerView::stopSelectedGroup()
{
    run(Operation::Stop);
}

void GroupManagerView::wakeSelectedGroup()
{
    run(Operation::Wake);
}

void GroupManagerView::sleepSelectedGroup()
{
    run(Operation::Sleep);
}

void GroupManagerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window system restoring a minimised window, so nothing is
    // reloaded.
    if (!event->spontaneous())
        doOnAppear();
}

void GroupManagerView::doOnAppear()
{
    frame_.floatControl->loadFloatSetting();
    // Only when nothing is selected is the first group picked; an existing selection survives
    // hiding and showing the window.
    if (!selected_ && !rows_.empty())
        selectGroup(rows_.front().record);
}
