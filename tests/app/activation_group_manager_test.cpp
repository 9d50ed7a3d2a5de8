/*
 * Tests for the group manager window, on the same window fixture as the connection tests, with a
 * helper that stores a group, optionally bound to an RF combiner. Each test either builds the view
 * directly with a recorder of window actions or opens it through the router. It then presses the
 * four keys or their shortcuts on the selected group, and checks the log lines in order, the
 * windows opened or dismissed, and the list's contents and selection as the store changes.
 */
#include "activation_test_support.h"

#include "peers/ampsim/AmpSim.h"
#include "peers/modbus_peer.h"
#include "ui/FloatControl.h"
#include "ui/activation/GroupManagerView.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

using namespace activationtest;
using namespace std::chrono_literals;

namespace {

class GroupManagerWindow : public windowtest::MenuWindowFixture {
protected:
    // Inserts and saves the group at once, so a view that is already open sees it; bound marks the
    // group that opens an RF combiner window when started.
    std::shared_ptr<DBModelGroup> group(const std::string& name, bool bound = false)
    {
        auto g = DBModelGroup::make(name, bound);
        context().insert(g);
        EXPECT_TRUE(context().save().ok());
        return g;
    }

    QMainWindow* window() { return router_->windows("GroupManager").front(); }
    GroupManagerView* open()
    {
        router_->open("GroupManager");
        return qobject_cast<GroupManagerView*>(window()->centralWidget());
    }

    static QStringList names(const GroupManagerView& view)
    {
        QStringList out;
        for (const auto& row : view.rows())
            out << row.name->text();
        return out;
    }
    // Counts the enabled keys, from 0 with no selection to 4; the group view enables or disables
    // them together.
    static int enabledKeys(const GroupManagerView& view)
    {
        int n = 0;
        for (QPushButton* key : {view.startKey(), view.stopKey(), view.wakeKey(), view.sleepKey()})
            n += key->isEnabled() ? 1 : 0;
        return n;
    }
    // Index of the first log line containing `text`, or -1.
    long lineOf(const std::string& text)
    {
        const auto lines = logLines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        }
        return -1;
    }
};

TEST_F(GroupManagerWindow, KeysLogBeforeCallingTheGroupOperationOnTheSelectedGroup)
{
    auto bound = group("Combiner", true);
    auto twin = group("Combiner");
    // The view gets this recorder in place of a router, so any window the group operations open or
    // dismiss is captured as a call.
    RecordingWindowActions recorder(logger_.get());
    GroupManagerView view(*groupManager_, context(), recorder, *logger_);
    view.show();
    ASSERT_EQ(view.selectedGroup(), bound) << "showing selects the first row";
    EXPECT_EQ(enabledKeys(view), 4);

    const std::string id = bound->GroupID().toString();
    view.startKey()->click();
    const long mine = lineOf("DEBUG Main GroupManagerView body: Starting group Combiner");
    const long managers = lineOf("GroupManager Start(): Starting Group: " + id);
    ASSERT_GE(mine, 0);
    // The view logs its own line before it calls the manager, which then logs with the group's
    // identifier.
    EXPECT_GT(managers, mine);
    // A bound group without members still opens its RF combiner.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].action, "open");
    EXPECT_EQ(recorder.calls[0].id, "RFCombiner");
    EXPECT_EQ(recorder.calls[0].value, WindowValue(bound->GroupID()));

    view.stopKey()->click();
    view.wakeKey()->click();
    view.sleepKey()->click();
    EXPECT_GT(lineOf("GroupManager Stop(): Stopping Group: " + id),
              lineOf("GroupManagerView body: Stopping group Combiner"));
    EXPECT_GT(lineOf("GroupManager Wake(): Waking Group: " + id),
              lineOf("GroupManagerView body: Waking group Combiner"));
    EXPECT_GT(lineOf("GroupManager Sleep(): Sleeping Group: " + id),
              lineOf("GroupManagerView body: Sleeping group Combiner"));
    // Start opened the combiner window, and Stop dismissed it; Wake and Sleep add no window
    // actions.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[1].action, "dismiss");
    EXPECT_EQ(recorder.calls[1].value, WindowValue(bound->GroupID()));
    EXPECT_EQ(view.selectedGroup(), bound) << "the keys leave the selection alone";

    // The other group of the same name acts on its own identifier: it is not
    // bound, so nothing opens.
    view.list()->item(1)->setSelected(true);
    ASSERT_EQ(view.selectedGroup(), twin);
    view.startSelectedGroup();
    EXPECT_EQ(logCount("GroupManager Start(): Starting Group: " + twin->GroupID().toString()), 1u);
    // The twin group is not bound, so starting it adds no window action.
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(GroupManagerWindow, ShortcutsActOnlyWithASelection)
{
    GroupManagerView* view = open();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Groups"));
    EXPECT_TRUE(view->emptyNote()->isVisible());
    EXPECT_EQ(view->emptyNote()->text(), QStringLiteral("No groups available"));
    EXPECT_EQ(enabledKeys(*view), 0);
    EXPECT_EQ(view->floatControl().pinButton()->accessibleName(), QStringLiteral("Float Groups activation window"));
    EXPECT_EQ(view->sleepKey()->accessibleDescription(), QStringLiteral("Sleep a Group. Keyboard shortcut Ctrl+P."));

    for (Qt::Key key : {Qt::Key_S, Qt::Key_T, Qt::Key_P})
        press(window(), Qt::CTRL | key);
    settleClicks();
    EXPECT_EQ(logCount("GroupManager"), 0u);

    auto g = group("Band stack");
    ASSERT_EQ(names(*view), QStringList{"Band stack"});
    view->selectGroup(g);
    for (QKeyCombination keys :
         {Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_T, Qt::CTRL | Qt::SHIFT | Qt::Key_W, Qt::CTRL | Qt::Key_P})
        press(window(), keys);
    // With a group selected, each shortcut writes one view line, and the waits let all four
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return logCount("GroupManagerView body: ") == 4; }));
    settleClicks();
    for (const char* line : {"Starting group Band stack", "Stopping group Band stack", "Waking group Band stack",
                             "Sleeping group Band stack"})
        EXPECT_EQ(logCount(line), 1u) << line;
}

TEST_F(GroupManagerWindow, CtrlWOnlyClosesTheWindowAndCtrlShiftWWakesTheMembers)
{
    ModbusPeer gateway;
    ampsim::AmpSim amp(ampsim::Family::Type1);
    amp.setSilent(true);
    const std::uint16_t port = amp.startTcp();
    ASSERT_NE(port, 0);
    auto row = modbusRow(context(), "Sleepy", port, gateway.port());
    auto g = group("Band stack");
    context().insert(DBModelGroupConnection::make(g, row));
    ASSERT_TRUE(context().save().ok());
    // The link is started through the connection manager itself; the silent amplifier leaves it
    // Disconnected after one wake request.
    ASSERT_TRUE(connectionManager_->Start(row, *router_));
    ASSERT_TRUE(gateway.waitForRequests(1, 5s));
    ASSERT_TRUE(
        waitUntil([&] { return dataModel_->stateOf(row->ConnectionID()) == enumStateModelStates::Disconnected; }));

    GroupManagerView* view = open();
    ASSERT_EQ(view->selectedGroup(), g);
    ASSERT_TRUE(view->wakeKey()->isEnabled());
    // Ctrl+W closes the window even with Wake enabled, so the gateway still has only the request
    // sent while starting.
    press(window(), Qt::CTRL | Qt::Key_W);
    settle();
    EXPECT_TRUE(router_->windows("GroupManager").empty());
    EXPECT_EQ(logCount("Waking group"), 0u);
    EXPECT_EQ(gateway.requests().size(), 1u);

    view = open();
    ASSERT_EQ(view->selectedGroup(), g);
    // Ctrl+Shift+W wakes the group, which sends one more wake request to the Modbus gateway of its
    // member.
    press(window(), Qt::CTRL | Qt::SHIFT | Qt::Key_W);
    ASSERT_TRUE(waitUntil([&] { return gateway.requests().size() >= 2; }));
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(requests[1].begin() + 2, requests[1].end()), kModbusWakeTail);
    EXPECT_EQ(logCount("Waking group Band stack"), 1u);
    ASSERT_EQ(router_->windows("GroupManager").size(), 1u);
    EXPECT_TRUE(connectionManager_->Stop(row, *router_));
}

// Unlike connections, groups are listed in the order they were stored, not sorted by name.
TEST_F(GroupManagerWindow, ListKeepsTheStoreOrderAndADeletedSelectionIsCleared)
{
    auto zulu = group("Zulu");
    auto alpha = group("<i>Alpha</i>");
    GroupManagerView* view = open();
    EXPECT_FALSE(view->emptyNote()->isVisible());
    EXPECT_EQ(names(*view), (QStringList{"Zulu", "<i>Alpha</i>"}));
    EXPECT_EQ(view->rows()[1].name->textFormat(), Qt::PlainText);
    EXPECT_GE(view->width(), 500);
    EXPECT_GE(view->height(), 300);

    // A rename shows at once and does not reorder.
    zulu->setName("Yankee");
    EXPECT_EQ(names(*view), (QStringList{"Yankee", "<i>Alpha</i>"}));
    // The first row stays selected through the rename.
    ASSERT_EQ(view->selectedGroup(), zulu);

    context().remove(zulu);
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(names(*view), QStringList{"<i>Alpha</i>"});
    // Deleting the selected group clears the selection, so the keys are disabled and Start does
    // nothing.
    EXPECT_EQ(view->selectedGroup(), nullptr);
    EXPECT_EQ(enabledKeys(*view), 0);
    view->startSelectedGroup();
    EXPECT_EQ(logCount("GroupManager"), 0u);
}

} // namespace
