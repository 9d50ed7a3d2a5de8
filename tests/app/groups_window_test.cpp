// The groups settings window as the program opens it, on a real store file
// with the logger at DEBUG: the list in name order holding its selection
// across a rename, adding and deleting groups with their log lines and
// saves, the cascade to memberships, failed saves, and the editor built
// afresh for each group.

#include "operator_test_support.h"
#include "router_test_support.h"

#include "startup_test_support.h"
#include "ui/settings/GroupView.h"
#include "ui/settings/GroupsView.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <set>

using namespace windowtest;

namespace {

// Each helper commits its row at once, so the store file already holds it before the window opens
// and reads it. openGroups returns null when no Groups window or no GroupsView is found.
class GroupsWindowTest : public WindowFixture {
protected:
    GroupsView* openGroups()
    {
        router_->open("Groups");
        QMainWindow* window = router_->findWindow("Groups");
        return window ? qobject_cast<GroupsView*>(window->centralWidget()) : nullptr;
    }

    std::shared_ptr<DBModelGroup> group(const std::string& name)
    {
        auto row = DBModelGroup::make(name, false);
        context().insert(row);
        EXPECT_TRUE(context().save());
        return row;
    }
    std::shared_ptr<DBModelConnection> connection(const std::string& name)
    {
        auto row = DBModelConnection::make();
        row->setName(name);
        context().insert(row);
        EXPECT_TRUE(context().save());
        return row;
    }

    // Gives the group names in the order the sidebar list holds its rows.
    static std::vector<std::string> listed(const GroupsView& view)
    {
        std::vector<std::string> out;
        for (const auto& row : view.frame().rows())
            out.push_back(std::static_pointer_cast<DBModelGroup>(row)->name());
        return out;
    }
    static void selectRow(GroupsView& view, int row)
    {
        view.frame().list()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // The log lines of the window without their time stamps.
    std::vector<std::string> windowLog(const std::string& className = "GroupsView")
    {
        // Each log line starts with a 25-character time stamp; a shorter line is kept whole. The
        // leading space in the search keeps another class whose name ends in className from
        // matching.
        std::vector<std::string> out;
        for (const auto& line : logLines()) {
            const std::string tail = line.size() > 25 ? line.substr(25) : line;
            if (tail.find(" " + className + " body: ") != std::string::npos)
                out.push_back(tail);
        }
        return out;
    }
    // Queries the store file directly, so a check sees only what was committed, not what is
    // pending in the context.
    std::vector<std::string> sql(const std::string& query) { return startuptest::sqlRows(store_->filePath(), query); }
};

// With an empty store there is no editor yet, only the prompt, and the delete action stays hidden.
TEST_F(GroupsWindowTest, WithoutGroupsOnlyAddIsOfferedAndThePromptShows)
{
    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(router_->findWindow("Groups")->windowTitle(), "Group");
    EXPECT_EQ(view->frame().headingLabel()->text(), "Groups");
    EXPECT_TRUE(view->frame().headingLabel()->font().bold());
    EXPECT_GE(view->frame().sidebar()->minimumWidth(), 250);
    EXPECT_EQ(view->frame().list()->count(), 0);
    EXPECT_EQ(view->frame().addAction()->text(), "Add Group");
    EXPECT_TRUE(view->frame().addAction()->isVisible());
    EXPECT_FALSE(view->frame().deleteAction()->isVisible());
    ASSERT_NE(view->frame().promptLabel(), nullptr);
    EXPECT_EQ(view->frame().promptLabel()->text(), "Select a Group from the List on the left");
    EXPECT_EQ(view->editor(), nullptr);
}

// The groups are saved as B, A, C, so the list must sort them by name rather than by insertion
// order.
TEST_F(GroupsWindowTest, ListsByNameAndARenameInTheEditorMovesTheRowAndKeepsItSelected)
{
    group("B");
    auto a = group("A");
    group("C");
    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"A", "B", "C"}));

    selectRow(*view, 0);
    ASSERT_EQ(view->frame().selectedRow(), a);
    EXPECT_TRUE(view->frame().deleteAction()->isVisible());
    EXPECT_EQ(view->frame().deleteAction()->text(), "Delete Group");
    GroupView* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->group(), a);

    // Selecting all and typing one key replaces the whole name. The rename reaches the model
    // without Enter: A becomes D, its row moves from index 0 to 2, and the selection follows the
    // object to its new place.
    QLineEdit* name = editor->nameField();
    name->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("D"));
    QCoreApplication::sendEvent(name, &press);
    EXPECT_EQ(a->name(), "D");
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(view->frame().selectedRow(), a);
    EXPECT_EQ(view->frame().list()->currentRow(), 2);
    EXPECT_EQ(view->editor(), editor) << "a rename does not rebuild the editor";

    // Selecting nothing is what hides the delete action again.
    view->frame().select(nullptr);
    EXPECT_FALSE(view->frame().deleteAction()->isVisible());
}

// An add creates a group but does not select it, and two groups may share the default name. Both
// rows are stored with bindOperations 0.
TEST_F(GroupsWindowTest, TwoAddsGiveTwoUnselectedNewGroupsLoggedWithTheirIdentifiers)
{
    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    view->frame().addAction()->trigger();
    view->frame().addAction()->trigger();
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"New Group", "New Group"}));
    EXPECT_EQ(view->frame().selectedRow(), nullptr);
    EXPECT_NE(view->frame().promptLabel(), nullptr);
    EXPECT_EQ(sql("SELECT name, bindOperations FROM DBModelGroup ORDER BY id"),
              (std::vector<std::string>{"New Group|0", "New Group|0"}));

    // Each identifier is stored as 36 characters of upper-case text, and each one shows up in its
    // pair of log lines below.
    const auto ids = sql("SELECT GroupID FROM DBModelGroup ORDER BY id");
    ASSERT_EQ(ids.size(), 2u);
    for (const auto& id : ids) {
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(QString::fromStdString(id).toUpper().toStdString(), id);
    }
    // The expected log lines are matched character for character, so any change to the view's
    // wording fails this test.
    EXPECT_EQ(windowLog(),
              (std::vector<std::string>{
                  "DEBUG Main GroupsView body: Attempting to add new Group: " + ids[0],
                  "DEBUG Main GroupsView body: Adition of new Group successful: " + ids[0],
                  "DEBUG Main GroupsView body: Attempting to add new Group: " + ids[1],
                  "DEBUG Main GroupsView body: Adition of new Group successful: " + ids[1],
              }));
}

// Alpha belongs to both groups and Beta only to Doomed. The delete must leave one membership (Keep
// with Alpha) and both connections.
TEST_F(GroupsWindowTest, DeletingAGroupRemovesItsMembershipsAndKeepsTheConnections)
{
    auto alpha = connection("Alpha");
    auto beta = connection("Beta");
    auto keep = group("Keep");
    auto doomed = group("Doomed");
    context().insert(DBModelGroupConnection::make(doomed, alpha));
    context().insert(DBModelGroupConnection::make(doomed, beta));
    context().insert(DBModelGroupConnection::make(keep, alpha));
    ASSERT_TRUE(context().save());

    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    view->frame().select(doomed);
    ASSERT_NE(view->editor(), nullptr);
    const std::string id = doomed->GroupID().toString();
    view->frame().deleteAction()->trigger();

    EXPECT_EQ(listed(*view), std::vector<std::string>{"Keep"});
    EXPECT_EQ(view->frame().selectedRow(), nullptr);
    EXPECT_NE(view->frame().promptLabel(), nullptr);
    EXPECT_FALSE(view->frame().deleteAction()->isVisible());
    EXPECT_EQ(sql("SELECT name FROM DBModelGroup"), std::vector<std::string>{"Keep"});
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelGroupConnection"), std::vector<std::string>{"1"});
    EXPECT_EQ(sql("SELECT name FROM DBModelConnection ORDER BY name"), (std::vector<std::string>{"Alpha", "Beta"}));
    // The in-memory collections of the connections are checked as well, not just the store.
    EXPECT_EQ(alpha->GroupConnections().size(), 1u);
    EXPECT_TRUE(beta->GroupConnections().empty());
    EXPECT_EQ(windowLog(),
              (std::vector<std::string>{
                  "DEBUG Main GroupsView body: Attempting delete of Group: " + id,
                  "DEBUG Main GroupsView body: Deletion of Group successfull: " + id + " ",
              }));
}

// Two pending groups share one GroupID, so every save of the context fails until they are removed.
// The view's add and delete then only write errors to the log, and leave the list, the selection
// and the store as they were.
TEST_F(GroupsWindowTest, FailedSavesAreOnlyLoggedAndADeleteKeepsTheSelection)
{
    auto g = group("G");
    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    view->frame().select(g);

    // A pending row with a repeated identity makes every save fail.
    auto x = DBModelGroup::make("x", false);
    auto y = DBModelGroup::make("y", false);
    y->setGroupID(x->GroupID());
    context().insert(x);
    context().insert(y);

    // The view's slots are called directly, not through the toolbar actions.
    view->addGroup();
    view->deleteGroup(g);
    EXPECT_EQ(view->frame().selectedRow(), g);
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(sql("SELECT name FROM DBModelGroup"), std::vector<std::string>{"G"});
    const auto lines = windowLog();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("ERROR Main GroupsView body: Insert of new Group failed. ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "DEBUG Main GroupsView body: Attempting delete of Group: " + g->GroupID().toString());
    EXPECT_EQ(lines[3].rfind("ERROR Main GroupsView body: Delete of Group from failed: ", 0), 0u) << lines[3];
    // The delete error must carry some detail after its fixed prefix.
    EXPECT_GT(lines[3].size(), std::string("ERROR Main GroupsView body: Delete of Group from failed: ").size());
}

// Alpha is a member of both groups and Beta of none. This checks that the editor's member
// selection belongs to one group only.
TEST_F(GroupsWindowTest, TheEditorOfAnotherGroupStartsWithNoMemberSelected)
{
    auto alpha = connection("Alpha");
    connection("Beta");
    auto first = group("First");
    auto second = group("Second");
    context().insert(DBModelGroupConnection::make(first, alpha));
    context().insert(DBModelGroupConnection::make(second, alpha));
    ASSERT_TRUE(context().save());

    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    view->frame().select(first);
    GroupView* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    editor->memberList()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    ASSERT_NE(editor->selectedGroupConnection(), nullptr);

    // Choosing another group builds a new editor instead of reusing the old one, so no member
    // selection carries over.
    view->frame().select(second);
    GroupView* next = view->editor();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, editor);
    EXPECT_EQ(next->group(), second);
    EXPECT_EQ(next->selectedGroupConnection(), nullptr);
    EXPECT_FALSE(next->deleteButton()->isEnabled());
    EXPECT_EQ(next->selectedConnection(), alpha) << "the first connection by name, chosen when it is shown";
    // Alpha is already a member of the second group, and the add button stays disabled while it is
    // the chosen connection.
    EXPECT_FALSE(next->addButton()->isEnabled());

    // Deleting from the new editor acts on the second group only.
    next->memberList()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // The delete goes through the new editor. Only the second group's membership may go.
    next->deleteGroupConnection();
    EXPECT_TRUE(second->GroupConnections().empty());
    EXPECT_EQ(first->GroupConnections().size(), 1u);
    // The member editor logs under its own class name: two lines for this one delete.
    EXPECT_EQ(windowLog("ConnectionsForGroupView").size(), 2u);
}

// The window grows to show the editor whole when it first appears, within
// the screen, the list keeping its width; Tab reads the editor in order.
TEST_F(GroupsWindowTest, TheEditorIsShownWholeAndTabReadsItInOrder)
{
    // Three members give the editor a filled list before its size is judged.
    auto g = group("Contest station");
    for (int i = 0; i < 3; ++i) {
        auto c = connection("Amplifier " + std::to_string(100 + i));
        context().insert(DBModelGroupConnection::make(g, c));
    }
    ASSERT_TRUE(context().save());
    GroupsView* view = openGroups();
    ASSERT_NE(view, nullptr);
    QWidget* window = view->window();
    // Layouts are settled before the width is read, so the value compared later is the list width
    // after its first layout.
    settleLayouts();
    const int listWidth = view->frame().list()->width();
    view->frame().select(g);
    settleLayouts();
    GroupView* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->frame().list()->width(), listWidth);
    // frameGeometry includes the window frame, so the whole window must fit within the screen's
    // available height.
    EXPECT_LE(window->frameGeometry().height(), window->screen()->availableGeometry().height());
    const auto controls = reachableControls(editor);
    ASSERT_FALSE(controls.empty());
    for (QWidget* w : controls)
        EXPECT_TRUE(shownWholeWidth(w)) << w->metaObject()->className() << " '" << w->accessibleName().toStdString()
                                        << "'";

    // tabWalk needs an active window. The places are taken before the walk, because moving focus
    // can scroll the form.
    activate(window);
    const auto places = placesIn(editor);
    const auto order = tabWalk(editor->nameField(), editor);
    // Comparing as sets means Tab reaches every visible control and nothing outside them.
    EXPECT_EQ(std::set<QWidget*>(order.begin(), order.end()), std::set<QWidget*>(controls.begin(), controls.end()));
    expectReadingOrder(order, places);
}

} // namespace
