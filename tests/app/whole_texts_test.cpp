// Texts shown whole: a long connection or group name ends in "…" with the
// whole name in its tooltip wherever a window shows it, and never widens
// its window past the screen; the overview's state column holds its
// longest state.

#include "router_test_support.h"

#include "ui/activation/OverviewView.h"
#include "ui/settings/GroupView.h"
#include "ui/settings/GroupsView.h"
#include "ui/widgets/ElidedLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>

using namespace windowtest;

namespace {

// Exactly 200 characters, a 35-character phrase plus 165 'x', as the first test asserts. That is
// long enough that the tests expect every view to cut it.
const QString kLongName = QStringLiteral("Station amplifier on the long wire ") + QString(165, QLatin1Char('x'));

// Adds helpers to WindowFixture that store a connection row and make it look started, so windows
// have a live connection to show.
class WholeTexts : public WindowFixture {
protected:
    // Stores an enabled connection under the given name. A failed save is reported as a test
    // failure, but the row is still returned.
    std::shared_ptr<DBModelConnection> storedRow(const QString& name)
    {
        auto row = DBModelConnection::make();
        row->setName(name.toStdString());
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface("/dev/null-quorvane-test");
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }
    // The registry entry of a started row in a given state, without a link
    // (recorded as started too).
    void fakeStarted(const std::shared_ptr<DBModelConnection>& row, enumStateModelStates state)
    {
        // The entry has to be appended before connectionFor can return it. Attaching the stored
        // row gives the live entry the row's name.
        dataModel_->AppendConnection(row->ConnectionID());
        auto live = dataModel_->connectionFor(row->ConnectionID());
        live->setDbConnection(row);
        live->state.setState(state);
    }
};

TEST_F(WholeTexts, ALongNameEndsInAnEllipsisWithTheWholeNameInItsTooltipWhereverItIsShown)
{
    ASSERT_EQ(kLongName.size(), 200);
    auto row = storedRow(kLongName);
    fakeStarted(row, enumStateModelStates::Connected);
    // The group takes the same long name and holds the row as its member, so group views show the
    // long text too.
    auto group = DBModelGroup::make(kLongName.toStdString(), true);
    context().insert(group);
    context().insert(DBModelGroupConnection::make(group, row));
    ASSERT_TRUE(context().save().ok());

    // Each window id paired with the value it is opened with: the combiner gets the group's id,
    // the panel and gauges get a view of the started row, and the rest get nothing.
    struct Window {
        const char* id;
        WindowValue value;
    };
    const Window windows[] = {
        {"Main", {}},
        {"ConnectionManager", {}},
        {"GroupManager", {}},
        {"Announcements", {}},
        {"RFCombiner", WindowValue(group->GroupID())},
        {"LCDPanel", WindowValue(App2View(true, row->ConnectionID()))},
        {"Gauges", WindowValue(App2View(true, row->ConnectionID()))},
        {"Connections", {}},
        {"Groups", {}},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.id);
        router_->open(w.id, w.value);
        QMainWindow* window = router_->windows(w.id).front();
        // Settles first so labels have their final size and text before they are read.
        settle();
        int shown = 0;
        // Labels holding the full name but not visible are skipped. Each visible one must display
        // a cut text ending in U+2026 and carry the whole name as its tooltip.
        for (const ElidedLabel* label : window->findChildren<ElidedLabel*>()) {
            if (label->text() != kLongName || !label->isVisible())
                continue;
            ++shown;
            EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
            EXPECT_EQ(label->toolTip(), kLongName);
        }
        for (const QComboBox* picker : window->findChildren<QComboBox*>()) {
            // Picker items are matched by their tooltip role because the item text itself is cut.
            // The picker's own tooltip only has to match while that item is selected.
            const int index = picker->findData(kLongName, Qt::ToolTipRole);
            if (index < 0)
                continue;
            ++shown;
            EXPECT_TRUE(picker->itemText(index).endsWith(QChar(0x2026)));
            if (picker->currentIndex() == index) {
                EXPECT_EQ(picker->toolTip(), kLongName);
            }
        }
        // Every listed window must show the name at least once, in a label or a picker, and stay
        // under 900 pixels wide.
        EXPECT_GE(shown, 1) << "the name is shown somewhere";
        EXPECT_LT(window->width(), 900) << "the name widened the window";
    }

    // The group editor offers the connection in its picker and lists it as
    // a member.
    auto* groups = qobject_cast<GroupsView*>(router_->windows("Groups").front()->centralWidget());
    ASSERT_NE(groups, nullptr);
    // Selecting the group fills the editor; its picker is then expected to have the long-named
    // connection current.
    groups->frame().select(group);
    settle();
    GroupView* editor = groups->editor();
    ASSERT_NE(editor, nullptr);
    const QComboBox* picker = editor->connectionPicker();
    ASSERT_EQ(picker->currentData(Qt::ToolTipRole).toString(), kLongName);
    EXPECT_TRUE(picker->currentText().endsWith(QChar(0x2026))) << picker->currentText().toStdString();
    EXPECT_EQ(picker->toolTip(), kLongName);
    ASSERT_EQ(editor->memberList()->count(), 1);
    const QListWidgetItem* member = editor->memberList()->item(0);
    EXPECT_TRUE(member->text().endsWith(QChar(0x2026))) << member->text().toStdString();
    EXPECT_EQ(member->toolTip(), kLongName);
    // The member item keeps the whole name for accessibility as well as in its tooltip.
    EXPECT_EQ(member->data(Qt::AccessibleTextRole).toString(), kLongName);
    EXPECT_LT(groups->window()->width(), 900) << "the name widened the window";
}

TEST_F(WholeTexts, OverviewStateColumnHoldsItsLongestState)
{
    // A short name, so only the state text varies. The width reached with InterfaceOpen is the one
    // the other states are measured against.
    auto row = storedRow(QStringLiteral("Linear"));
    fakeStarted(row, enumStateModelStates::InterfaceOpen);
    router_->open("Main");
    QMainWindow* window = router_->windows("Main").front();
    auto* view = qobject_cast<OverviewView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    settle();
    const int width = window->width();
    for (enumStateModelStates state :
         {enumStateModelStates::Disconnected, enumStateModelStates::Connected, enumStateModelStates::InterfaceClosed}) {
        // For each state, the label must fit its text and lie wholly inside the window. The window
        // width must stay what it was with InterfaceOpen.
        dataModel_->connectionFor(row->ConnectionID())->state.setState(state);
        settle();
        const QLabel* text = view->rows().front().state;
        SCOPED_TRACE(text->text().toStdString());
        EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
        EXPECT_TRUE(window->rect().contains(QRect(text->mapTo(window, QPoint(0, 0)), text->size())));
        EXPECT_EQ(window->width(), width) << "the column does not jump as the link moves";
    }
}

} // namespace
