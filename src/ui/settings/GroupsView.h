#pragma once

// The groups settings window: every stored group by name in the sidebar,
// "Add Group" and "Delete Group", and the group editor of the selected
// group in the detail pane.
//
// Responsibilities: adds a group named "New Group" (not bound) and deletes
// the selected one, saving after each; the store deletes a group's
// memberships with it and touches no connection. Everything else about a
// group is edited by its editor. A failed save is only logged and the
// change stays pending.
//
// Threads: main thread only.
//
// Lifetime: made by the window router as the content of the "Groups"
// window; the store context and the logger outlive it.

// Qt first: moc cannot parse the standard <concepts> header unless Qt's
// headers came before it.
#include <QWidget>

#include "ui/settings/SettingsFrame.h"

#include <memory>

class FileLogger;
class GroupView;

class GroupsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kClass = "GroupsView";
    static constexpr const char* kPrompt = "Select a Group from the List on the left";
    static constexpr int kSidebarMinimumWidth = 250;

    GroupsView(qvstore::StoreContext& modelContext, FileLogger& fileLogger, QWidget* parent = nullptr);

    // Adds "New Group" and saves; the selection stays as it is.
    void addGroup();
    // Deletes the group and saves; after a successful save nothing is
    // selected.
    void deleteGroup(const std::shared_ptr<DBModelGroup>& group);

    // Room for the editor beside the sidebar when the window first opens,
    // which is usually before anything is selected.
    QSize sizeHint() const override;

    SettingsFrameOf<DBModelGroup>& frame() const { return *frame_; }
    // The editor of the selected group, or null.
    GroupView* editor() const;

private:
    qvstore::StoreContext& modelContext_;
    FileLogger& fileLogger_;
    SettingsFrameOf<DBModelGroup>* frame_ = nullptr;
};
