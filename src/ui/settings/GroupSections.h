#pragma once

// The sections the group editor is built from, top to bottom: the group's
// own fields, the row that adds a member, and the member list.
//
// Each owns its controls. The fields section writes and follows its fields
// of the group row; the other two show what the editor gives them and leave
// choosing and storing to it. Names of connections are shown cut with "…"
// past a width, the whole name in their tooltip.
//
// Main thread only. Lifetime: children of the editor.

#include "store/Subscription.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace DBSchemaV1 {
class DBModelConnection;
class DBModelGroup;
class DBModelGroupConnection;
} // namespace DBSchemaV1

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// The name (taken as typed: not trimmed, and it may be empty) and the RF
// combiner switch, written to the group row at once.
class GroupFieldsSection final : public QWidget {
    Q_OBJECT

public:
    GroupFieldsSection(std::shared_ptr<DBSchemaV1::DBModelGroup> group, QWidget* parent);
    ~GroupFieldsSection() override;

    QLineEdit* nameField() const { return name_; }
    QCheckBox* combinerSwitch() const { return combiner_; }

private:
    void load();

    std::shared_ptr<DBSchemaV1::DBModelGroup> group_;
    qvstore::Subscription watch_;
    QLineEdit* name_ = nullptr;
    QCheckBox* combiner_ = nullptr;
};

// "Connection:", the picker and the add button; in their place a note
// while there is no connection at all.
class MemberPickerSection final : public QWidget {
    Q_OBJECT

public:
    explicit MemberPickerSection(QWidget* parent);

    // The options in order (null: "None") with the one at `current` chosen
    // (-1: none); `anyConnection` false shows the note instead.
    void showOptions(const std::vector<std::shared_ptr<DBSchemaV1::DBModelConnection>>& options, int current,
                     bool anyConnection);

    QLabel* noConnectionsLabel() const { return noConnections_; }
    QWidget* pickerRow() const { return pickerRow_; }
    QComboBox* picker() const { return picker_; }
    QToolButton* addButton() const { return add_; }

private:
    QLabel* noConnections_ = nullptr;
    QWidget* pickerRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QToolButton* add_ = nullptr;
};

// The "Connections" heading with the delete button, and the list of
// members (each shown by its connection's name, or "No Connection").
class MemberListSection final : public QWidget {
    Q_OBJECT

public:
    explicit MemberListSection(QWidget* parent);

    void showMembers(const std::vector<std::shared_ptr<DBSchemaV1::DBModelGroupConnection>>& members);

    QToolButton* deleteButton() const { return delete_; }
    QListWidget* list() const { return members_; }

private:
    QToolButton* delete_ = nullptr;
    QListWidget* members_ = nullptr;
};
