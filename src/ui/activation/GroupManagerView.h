#pragma once

// The group manager window's content: every stored group by name and the
// Start, Stop, Wake and Sleep keys for the selected one.
//
// Responsibilities: keeps the list in step with the stored groups (a live
// query of all groups, in the store's order, and each group's name), logs
// each operation it asks for before handing the group's identifier to the
// shared group manager, and enables the keys exactly while a group is
// selected. It reads no live link state: the group and connection managers
// report on the members themselves.
//
// Selection: kept as the stored group object; it changes only when the
// operator picks a row and, on showing, when nothing is selected yet (the
// first row). A selected group deleted from the store becomes no selection.
//
// Threads: main thread only; no lock is taken here.
//
// Lifetime: made by the window router as the content of the "GroupManager"
// window and destroyed with it; the manager, store context, window actions
// and logger outlive it. An RF combiner window opened by a group start
// stays open when this window closes.

#include "control/GroupManager.h"
#include "control/WindowActions.h"
#include "store/Store.h"
#include "ui/activation/ActivationWidgets.h"

#include <QWidget>

#include <memory>
#include <vector>

class FileLogger;
class FloatControl;
class QLabel;
class QListWidget;
class QPushButton;

class GroupManagerView : public QWidget {
    Q_OBJECT

public:
    using Row = std::shared_ptr<DBModelGroup>;

    static constexpr const char* kClass = "GroupManagerView";

    // windowActions opens and dismisses a bound group's RF combiner window.
    GroupManagerView(GroupManager& groupManager, qvstore::StoreContext& modelContext, WindowActions& windowActions,
                     FileLogger& fileLogger, QWidget* parent = nullptr);

    // --- selection
    const Row& selectedGroup() const { return selected_; }
    // What a click does: selects that group (null: none).
    void selectGroup(const Row& group);

    // --- the keys' actions
    void startSelectedGroup();
    void stopSelectedGroup();
    void wakeSelectedGroup();
    void sleepSelectedGroup();

    // --- what the window shows (tests, accessibility)
    struct RowWidgets {
        Row record;
        QLabel* name = nullptr;
    };
    const std::vector<RowWidgets>& rows() const { return rows_; }
    QLabel* titleLabel() const { return frame_.title; }
    // Shown only while there is no group.
    QLabel* emptyNote() const { return frame_.emptyNote; }
    QListWidget* list() const { return frame_.list; }
    QPushButton* startKey() const { return frame_.start; }
    QPushButton* stopKey() const { return frame_.stop; }
    QPushButton* wakeKey() const { return frame_.wake; }
    QPushButton* sleepKey() const { return frame_.sleep; }
    FloatControl& floatControl() const { return *frame_.floatControl; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Operation { Start, Stop, Wake, Sleep };

    void run(Operation operation);
    void doOnAppear();
    void watchRows();
    void rebuild();
    void refreshKeys();
    void dropDeletedSelection();
    void takeListSelection();

    GroupManager& groupManager_;
    qvstore::StoreContext& modelContext_;
    WindowActions& windowActions_;
    FileLogger& fileLogger_;

    std::shared_ptr<qvstore::LiveQuery<DBModelGroup>> groups_;
    qvstore::Subscription groupsWatch_;
    std::vector<qvstore::Subscription> rowWatches_;

    Row selected_;
    std::vector<RowWidgets> rows_;
    bool rebuilding_ = false;

    activation::ManagerFrame frame_;
};
