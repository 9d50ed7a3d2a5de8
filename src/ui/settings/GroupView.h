#pragma once

// The editor of one stored group: its name, whether it is bound as an RF
// combiner, and which connections are its members.
//
// Built from the sections of GroupSections.h. Responsibilities: the name
// field and the RF combiner switch write the group's row at once (the main
// context's automatic save stores them); the add-member row offers every
// stored connection, sorted by name, and adds the chosen one as a
// membership row; the member list shows the group's memberships in store
// order and deletes the selected one. Adding and
// deleting a membership save explicitly and log; a failed save is only
// logged and the change stays pending.
//
// The choice of connection starts empty; the first connection by name is
// chosen when the editor is first shown and again whenever the list of
// connections changes (a row added or deleted, or the name order changed).
// The add button is disabled while the chosen connection (or, with none
// chosen, a membership without a connection) is already a member of this
// group.
//
// Threads: main thread only.
//
// Lifetime: made by the groups window for the selected group and dropped
// when the selection moves to another group; the store context and the
// logger outlive it.

#include "store/Subscription.h"

#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

namespace DBSchemaV1 {
class DBModelConnection;
class DBModelGroup;
class DBModelGroupConnection;
} // namespace DBSchemaV1
namespace qvstore {
class StoreContext;
template <class T>
class LiveQuery;
} // namespace qvstore

class FileLogger;
class GroupFieldsSection;
class MemberListSection;
class MemberPickerSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

class GroupView : public QWidget {
    Q_OBJECT

public:
    using ConnectionRow = std::shared_ptr<DBSchemaV1::DBModelConnection>;
    using MemberRow = std::shared_ptr<DBSchemaV1::DBModelGroupConnection>;

    static constexpr const char* kClass = "ConnectionsForGroupView";
    static constexpr const char* kNoConnections = "No Connections found";
    static constexpr const char* kNone = "None";
    static constexpr const char* kNoConnection = "No Connection";

    GroupView(std::shared_ptr<DBSchemaV1::DBModelGroup> group, qvstore::StoreContext& modelContext,
              FileLogger& fileLogger, QWidget* parent = nullptr);
    ~GroupView() override;

    const std::shared_ptr<DBSchemaV1::DBModelGroup>& group() const { return group_; }

    // --- operations
    // Chooses the first connection by name, or none when there is none.
    void selectFirstConnection();
    // Whether a membership row of this group links the chosen connection
    // (an absent connection on both sides counts as the same).
    bool isConnectionInGroup() const;
    // Adds the chosen connection as a member and saves; nothing without a
    // choice.
    void addGroupConnection();
    // Deletes the selected member and saves; in every case the member
    // selection ends.
    void deleteGroupConnection();

    // --- the two selections, as the picker and the member list set them
    const ConnectionRow& selectedConnection() const { return selectedConnection_; }
    // A row that is not among the stored connections chooses none.
    void setSelectedConnection(const ConnectionRow& connection);
    const MemberRow& selectedGroupConnection() const { return selectedGroupConnection_; }
    // A row that is not a member of this group selects none.
    void setSelectedGroupConnection(const MemberRow& member);

    // --- parts, for tests and the accessibility tree
    QLineEdit* nameField() const;
    QCheckBox* combinerSwitch() const;
    QLabel* noConnectionsLabel() const;
    QWidget* pickerRow() const;
    QComboBox* connectionPicker() const;
    QToolButton* addButton() const;
    QToolButton* deleteButton() const;
    QListWidget* memberList() const;
    // The picker's options in order (null for "None").
    const std::vector<ConnectionRow>& pickerOptions() const { return pickerRows_; }
    // The member rows in list order.
    const std::vector<MemberRow>& memberRows() const { return memberRows_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onConnectionsChanged();
    void watchConnectionNames();
    void rebuildPicker();
    void rebuildMembers();
    void syncMemberSelection();
    void refreshAddEnabled();

    std::shared_ptr<DBSchemaV1::DBModelGroup> group_;
    qvstore::StoreContext& modelContext_;
    FileLogger& fileLogger_;

    std::shared_ptr<qvstore::LiveQuery<DBSchemaV1::DBModelConnection>> connections_;
    std::shared_ptr<qvstore::LiveQuery<DBSchemaV1::DBModelGroupConnection>> groupConnections_;
    qvstore::Subscription connectionsWatch_;
    qvstore::Subscription groupConnectionsWatch_;
    qvstore::Subscription groupWatch_;
    std::vector<qvstore::Subscription> nameWatches_;
    std::vector<qvstore::Subscription> memberWatches_;
    std::vector<ConnectionRow> listedConnections_;

    ConnectionRow selectedConnection_;
    MemberRow selectedGroupConnection_;
    std::vector<ConnectionRow> pickerRows_;
    std::vector<MemberRow> memberRows_;
    bool shown_ = false;
    bool syncing_ = false;

    GroupFieldsSection* fields_ = nullptr;
    MemberPickerSection* picker_ = nullptr;
    MemberListSection* members_ = nullptr;
};
