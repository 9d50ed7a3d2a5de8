/*
 * Builds the groups window around a SettingsFrameOf for groups. The frame is configured with texts
 * and three callbacks: editor makes a GroupView for the selected group, add calls addGroup, and
 * remove calls deleteGroup. The frame owns the list and the selection. addGroup inserts a new
 * unbound group and saves. deleteGroup removes the group, saves, and clears the selection only
 * after a successful save. Both log before and after.
 */
#include "ui/settings/GroupsView.h"

#include "support/FileLogger.h"
#include "ui/settings/GroupView.h"

#include <QVBoxLayout>

namespace {

constexpr const char* kFunction = "body";

} // namespace

GroupsView::GroupsView(qvstore::StoreContext& modelContext, FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      modelContext_(modelContext),
      fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("GroupsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    SettingsFrameOf<DBModelGroup>::Setup setup;
    setup.heading = QStringLiteral("Groups");
    setup.prompt = QString::fromLatin1(kPrompt);
    setup.addText = QStringLiteral("Add Group");
    setup.deleteText = QStringLiteral("Delete Group");
    setup.sidebarMinimumWidth = kSidebarMinimumWidth;
    // The frame calls this for each newly selected group. owner becomes the parent, so the frame
    // disposes of the editor.
    setup.editor = [this](const std::shared_ptr<DBModelGroup>& group, QWidget* owner) -> QWidget* {
        return new GroupView(group, modelContext_, fileLogger_, owner);
    };
    setup.add = [this] { addGroup(); };
    setup.remove = [this](const std::shared_ptr<DBModelGroup>& group) { deleteGroup(group); };
    frame_ = new SettingsFrameOf<DBModelGroup>(modelContext_, std::move(setup), this);
    layout->addWidget(frame_);
}

QSize GroupsView::sizeHint() const
{
    // Example: with a 250 sidebar the window asks for at least 700 by 420, or more if its layout
    // wants it.
    return QWidget::sizeHint().expandedTo(QSize(kSidebarMinimumWidth + 450, 420));
}

GroupView* GroupsView::editor() const
{
    return qobject_cast<GroupView*>(frame_->editor());
}

void GroupsView::addGroup()
{
    const auto group = DBModelGroup::make("New Group", false);
    const std::string id = group->GroupID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting to add new Group: " + id);
    modelContext_.insert(group);
    // On failure the error is already logged. The group stays pending in the context, and the
    // success line is skipped.
    if (!saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Insert of new Group failed. "))
        return;
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Adition of new Group successful: " + id);
}

void GroupsView::deleteGroup(const std::shared_ptr<DBModelGroup>& group)
{
    // A null group is ignored without logging.
    if (!group)
        return;
    const std::string id = group->GroupID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting delete of Group: " + id);
    // The store deletes the group's memberships with it.
    modelContext_.remove(group);
    if (!saveOrLogError(modelContext_, fileLogger_, kClass, kFunction, "Delete of Group from failed: "))
        return;
    // Deselecting makes the frame drop the deleted group's editor and show the prompt.
    frame_->select(nullptr);
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Deletion of Group successfull: " + id + " ");
}
