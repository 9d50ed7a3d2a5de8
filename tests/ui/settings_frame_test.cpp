/*
 * Exercises SettingsFrameOf<DBModelGroup>, a sidebar list of group rows beside an editor for the
 * selected row, against a store opened in a temporary directory with a file logger. The fixture
 * saves rows first, then builds the frame inside a shown, active window. It passes callbacks that
 * count the editors built, record and delete removed rows, and answer the delete question from a
 * flag. Tests drive the frame through its list, select(), its toolbar actions and the keyboard.
 * They then check the listed labels, the selection, whether the editor was rebuilt, and what
 * saveOrLogError writes to the log.
 */
#include "ui/settings/SettingsFrame.h"

#include "app/operator_test_support.h"
#include "common/QtTestSupport.h"
#include "store/Store.h"
#include "support/Clock.h"
#include "support/FileLogger.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace DBSchemaV1;

namespace {

// A stand-in editor: the name as a field that writes every keystroke into
// the row, as the real editors do.
class NameEditor : public QWidget {
public:
    // Holds the same row object the frame lists, so each keystroke renames the row the frame
    // shows.
    NameEditor(std::shared_ptr<DBModelGroup> row, QWidget* parent) : QWidget(parent), row_(std::move(row))
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(QString::fromStdString(row_->name()), this);
        layout->addWidget(field);
        // textEdited fires for user edits only, so filling the field from the row above writes
        // nothing back.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& t) { row_->setName(t.toStdString()); });
    }
    QLineEdit* field = nullptr;

private:
    std::shared_ptr<DBModelGroup> row_;
};

// An entry's widget may be the label itself or a container holding one; the first QLabel child is
// used, and an entry without one reads as empty.
QString labelText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    auto* l = w->findChild<QLabel*>();
    return l ? l->text() : QString();
}

class SettingsFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops set-up, and the test body is then not run.
        ASSERT_TRUE(dir_.isValid());
        const std::filesystem::path base(dir_.path().toStdString());
        logger_ = std::make_unique<FileLogger>(base, SystemClock::instance());
        logger_->Configure("test.log", true, enumLogLevel::debug, 100, 2);
        // The store file lives in the temporary directory, so each test starts from an empty
        // store.
        auto opened = qvstore::Store::open(base / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }

    // Inserts and saves at once, so rows added before makeFrame are already stored when the frame
    // first fills its list.
    std::shared_ptr<DBModelGroup> addGroup(const std::string& name)
    {
        auto g = DBModelGroup::make(name, false);
        context().insert(g);
        EXPECT_TRUE(context().save());
        return g;
    }

    // The frame inside a shown, active top-level window.
    SettingsFrameOf<DBModelGroup>* makeFrame()
    {
        // Each call replaces the window; frame_ is a raw pointer owned by it through Qt parenting
        // and is deleted with it.
        top_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(top_.get());
        frame_ = new SettingsFrameOf<DBModelGroup>(
            context(),
            {
                .heading = QStringLiteral("Groups"),
                .prompt = QStringLiteral("Select a Group from the List on the left"),
                .addText = QStringLiteral("Add Group"),
                .deleteText = QStringLiteral("Delete Group"),
                .sidebarMinimumWidth = 250,
                .rowWidget = {},
                .editor =
                    [this](const std::shared_ptr<DBModelGroup>& g, QWidget* parent) {
                        // The tests use this count to tell a rebuilt editor from a kept one.
                        ++editorsBuilt_;
                        return new NameEditor(g, parent);
                    },
                .add = [this] { addGroup("New Group"); },
                .remove =
                    [this](const std::shared_ptr<DBModelGroup>& g) {
                        // Keeps a reference to each removed row, so a test can compare it with the
                        // row it meant to delete.
                        removed_.push_back(g);
                        context().remove(g);
                        // The removal is saved at once, and a failed save is written to the
                        // fixture's log under these tags.
                        saveOrLogError(context(), *logger_, "GroupsView", "body", "Delete of Group from failed: ");
                    },
                .canDelete = [this](const std::shared_ptr<DBModelGroup>&) { return deletable_; },
            },
            top_.get());
        layout->addWidget(frame_);
        top_->resize(700, 400);
        top_->show();
        top_->activateWindow();
        // The wait's result is not checked; tests that need focus or visibility wait for it
        // themselves.
        testsupport::waitUntil([&] { return top_->isActiveWindow(); });
        return frame_;
    }

    // Reads what the user sees, each entry's label in list order, rather than the rows' stored
    // names.
    QStringList listedNames() const
    {
        QStringList out;
        for (int i = 0; i < frame_->list()->count(); ++i)
            out << labelText(frame_->list()->itemWidget(frame_->list()->item(i)));
        return out;
    }

    // Null both when no editor is shown and when the shown editor is not a NameEditor.
    NameEditor* editor() const { return dynamic_cast<NameEditor*>(frame_->editor()); }

    // Members are destroyed in reverse order. The window and frame therefore go before the store,
    // and the store and logger before the temporary directory is removed.
    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<QWidget> top_;
    SettingsFrameOf<DBModelGroup>* frame_ = nullptr;
    int editorsBuilt_ = 0;
    // Read by canDelete each time the frame asks, so a change takes effect only at the next ask.
    bool deletable_ = true;
    std::vector<std::shared_ptr<DBModelGroup>> removed_;
};

TEST_F(SettingsFrameTest, ListsRowsByNameWithPromptAndNoDeleteUntilSelected)
{
    addGroup("Bravo");
    addGroup("alpha");
    addGroup("Alpha");
    makeFrame();

    EXPECT_EQ(frame_->headingLabel()->text(), "Groups");
    EXPECT_TRUE(frame_->headingLabel()->font().bold());
    EXPECT_GE(frame_->sidebar()->minimumWidth(), 250);
    // The store's plain ascending text order: upper case first.
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Bravo", "alpha"}));
    ASSERT_NE(frame_->promptLabel(), nullptr);
    EXPECT_EQ(frame_->promptLabel()->text(), "Select a Group from the List on the left");
    EXPECT_EQ(frame_->editor(), nullptr);
    EXPECT_TRUE(frame_->addAction()->isVisible());
    EXPECT_FALSE(frame_->deleteAction()->isVisible());

    // Selecting through the list widget itself, not select(), still builds the editor and drops
    // the prompt.
    frame_->list()->setCurrentRow(1);
    EXPECT_EQ(frame_->selectedRow()->name(), "Bravo");
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->field->text(), "Bravo");
    EXPECT_EQ(frame_->promptLabel(), nullptr);
    EXPECT_TRUE(frame_->deleteAction()->isVisible());
    EXPECT_TRUE(frame_->deleteAction()->isEnabled());

    // The window's own rule, re-read when it asks.
    deletable_ = false;
    // The rule is asked again; Delete stays visible because a row is still selected, but it is
    // disabled.
    frame_->refreshActions();
    EXPECT_TRUE(frame_->deleteAction()->isVisible());
    EXPECT_FALSE(frame_->deleteAction()->isEnabled());
}

TEST_F(SettingsFrameTest, TypingARenameKeepsTheSelectionTheEditorAndTheFocus)
{
    addGroup("Bravo");
    auto charlie = addGroup("Charlie");
    makeFrame();
    frame_->select(charlie);
    ASSERT_NE(editor(), nullptr);
    QWidget* const built = frame_->editor();
    EXPECT_EQ(editorsBuilt_, 1);
    editor()->field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor()->field->hasFocus(); }));

    // Type "A" at the start: the row moves before Bravo while typing.
    editor()->field->setCursorPosition(0);
    // sendEvent delivers the event at once, so textEdited and the row's setName have run before
    // the next line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(editor()->field, &press);
    EXPECT_EQ(charlie->name(), "ACharlie");
    // The list re-sorts on the unsaved name change, and the current row follows the renamed row
    // from 1 to 0.
    EXPECT_EQ(listedNames(), (QStringList{"ACharlie", "Bravo"}));
    EXPECT_EQ(frame_->list()->currentRow(), 0);

    // The save that follows every turn refreshes the query: same editor.
    ASSERT_TRUE(context().save());
    // The short spin lets the work queued by the save's query refresh run before the checks.
    testsupport::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(frame_->selected(), charlie);
    EXPECT_EQ(frame_->editor(), built);
    EXPECT_EQ(editorsBuilt_, 1);
    EXPECT_TRUE(editor()->field->hasFocus());
    EXPECT_EQ(frame_->list()->selectedItems().size(), 1);
}

TEST_F(SettingsFrameTest, MovingTheSelectionRebuildsTheEditorForTheNewRow)
{
    auto a = addGroup("A");
    auto b = addGroup("B");
    makeFrame();
    int moves = 0;
    // Counts selectionChanged, so each real move must be reported exactly once.
    QObject::connect(frame_, &SettingsFrame::selectionChanged, [&] { ++moves; });

    // Starting from no selection, each of the two moves builds one editor and emits once, giving 2
    // and 2.
    frame_->list()->setCurrentRow(0);
    EXPECT_EQ(frame_->selected(), a);
    frame_->list()->setCurrentRow(1);
    EXPECT_EQ(frame_->selected(), b);
    EXPECT_EQ(editor()->field->text(), "B");
    EXPECT_EQ(editorsBuilt_, 2);
    EXPECT_EQ(moves, 2);

    // Selecting the same row again builds nothing.
    frame_->select(b);
    EXPECT_EQ(editorsBuilt_, 2);
    EXPECT_EQ(moves, 2);
}

TEST_F(SettingsFrameTest, RowsSavedElsewhereAppearAndTheSelectionHolds)
{
    auto b = addGroup("B");
    makeFrame();
    frame_->select(b);

    // Another context's save (start-up and tasks use their own).
    auto other = store_->newContext();
    other->insert(DBModelGroup::make("A", false));
    ASSERT_TRUE(other->save());
    // The other context's save reaches the frame asynchronously, hence the wait on the row count.
    ASSERT_TRUE(testsupport::waitUntil([&] { return frame_->rows().size() == 2; }));
    EXPECT_EQ(listedNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(frame_->selected(), b);
    EXPECT_EQ(frame_->list()->currentRow(), 1);
    // Still one editor: the new row above shifts the selection's index to 1 without a rebuild.
    EXPECT_EQ(editorsBuilt_, 1);

    // Add goes through the window's own action.
    frame_->addAction()->trigger();
    // No wait is needed here because addGroup saves in the main context; "New Group" sorts after
    // "B".
    EXPECT_EQ(listedNames(), (QStringList{"A", "B", "New Group"}));
    EXPECT_EQ(frame_->selected(), b);
}

TEST_F(SettingsFrameTest, DeleteRemovesTheSelectedRowAndShowsThePromptAgain)
{
    addGroup("A");
    auto b = addGroup("B");
    makeFrame();
    frame_->select(b);
    // QPointer turns null once the old editor is destroyed, so the final check holds before and
    // after deletion.
    const QPointer<QWidget> old = frame_->editor();

    frame_->deleteAction()->trigger();
    ASSERT_EQ(removed_.size(), 1u);
    EXPECT_EQ(removed_.front(), b);
    EXPECT_EQ(frame_->selected(), nullptr);
    EXPECT_EQ(listedNames(), (QStringList{"A"}));
    EXPECT_EQ(frame_->editor(), nullptr);
    ASSERT_NE(frame_->promptLabel(), nullptr);
    EXPECT_FALSE(frame_->deleteAction()->isVisible());
    // Gone from the pane at once, destroyed when control returns to the loop.
    EXPECT_TRUE(!old || (!old->isVisible() && old->parent() != frame_->detailPane()));
}

// Add and Delete, the list and the editor are all reached by Tab, in that
// order, and the toolbar's buttons work from the keyboard.
TEST_F(SettingsFrameTest, TheKeyboardReachesAddDeleteTheListAndTheEditor)
{
    auto a = addGroup("A");
    makeFrame();
    frame_->select(a);
    QWidget* add = frame_->toolbar()->widgetForAction(frame_->addAction());
    QWidget* remove = frame_->toolbar()->widgetForAction(frame_->deleteAction());
    // The Delete button appears only with a selection, so the test waits until it is actually
    // shown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return remove->isVisible(); }));
    // Walks the focus chain from Add within the window and expects Add, Delete, the list and then
    // the editor's field.
    const auto order = windowtest::tabWalk(add, top_.get());
    EXPECT_EQ(order, (std::vector<QWidget*>{add, remove, frame_->list(), editor()->field}));

    add->setFocus(Qt::TabFocusReason);
    // With no widget given, QTest sends the key to the focus widget, here the Add button, which
    // Space presses.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_EQ(listedNames(), (QStringList{"A", "New Group"}));
}

TEST_F(SettingsFrameTest, AFailedExplicitSaveIsLoggedAndStaysPending)
{
    auto a = addGroup("A");
    // A second row with the same unique identifier cannot be stored.
    auto twin = DBModelGroup::make("Twin", false);
    // Gives the twin a's identifier, so the save must fail.
    twin->setGroupID(a->GroupID());
    context().insert(twin);

    EXPECT_FALSE(saveOrLogError(context(), *logger_, "GroupsView", "body", "Insert of new Group failed. "));
    EXPECT_TRUE(context().hasChanges());
    const auto lines = testsupport::logFileLines(*logger_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" ERROR "), std::string::npos) << lines[0];
    // The next check uses 8, the length of "failed. ", so at least one character must follow the
    // prefix.
    EXPECT_NE(lines[0].find("GroupsView body: Insert of new Group failed. "), std::string::npos) << lines[0];
    // The error's own text follows the prefix.
    EXPECT_GT(lines[0].size(), lines[0].find("failed. ") + 8) << lines[0];

    // With the pending twin withdrawn, the save succeeds and logs nothing, so "unused" is never
    // written and the log keeps its one line.
    context().remove(twin);
    EXPECT_TRUE(saveOrLogError(context(), *logger_, "GroupsView", "body", "unused"));
    EXPECT_EQ(testsupport::logFileLines(*logger_).size(), 1u);
}

} // namespace
