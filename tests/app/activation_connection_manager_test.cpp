/*
 * Tests for the connection manager window, built on a fixture whose one initial connection is a
 * driven link with a manually ticked clock, so the tests decide when the link notices that its
 * amplifier has gone quiet. Each test stores connection rows and opens the window through the
 * router. Serial rows talk to a simulated amplifier on a pseudo-terminal, and network rows talk to
 * one on a TCP port. The tests then press keys or shortcuts and check which of the four keys are
 * enabled, each row's state text and lamp colour, the log lines written and the requests the peers
 * received.
 */
#include "activation_test_support.h"

#include "peers/ampsim/AmpSim.h"
#include "peers/modbus_peer.h"
#include "ui/FloatControl.h"
#include "ui/activation/ConnectionManagerView.h"
#include "ui/widgets/StateLamp.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace activationtest;
using namespace std::chrono_literals;

namespace {

// No device exists at this path, so starting a row pointed at it fails and the row stays closed.
constexpr const char* kMissingDevice = "/dev/null-quorvane-test";

class ConnectionManagerWindow : public windowtest::MenuWindowFixture {
protected:
    DMRoot::ConnectionList initialConnections() override
    {
        // The tick source is shared with the link made on the next line, so tickUntil on ticks_ is
        // what advances that link's clock.
        ticks_ = std::make_shared<ManualTickSource>();
        return {driven_.make(*logger_, ticks_)};
    }

    // Assumes the window is already open: with none, front() has no element to return.
    QMainWindow* window() { return router_->windows("ConnectionManager").front(); }
    ConnectionManagerView* open()
    {
        router_->open("ConnectionManager");
        // qobject_cast yields null if the central widget is not a ConnectionManagerView, which is
        // why the first test asserts the result.
        return qobject_cast<ConnectionManagerView*>(window()->centralWidget());
    }

    // Row names in the order the view lists them, which is how the tests check sorting and
    // filtering.
    static QStringList names(const ConnectionManagerView& view)
    {
        QStringList out;
        for (const auto& row : view.rows())
            out << row.name->text();
        return out;
    }
    // Finds a row by the identity of its record pointer, not by its name, so two rows that share a
    // name stay apart; returns null when the record has no row.
    static const ConnectionManagerView::RowWidgets* rowOf(const ConnectionManagerView& view,
                                                          const std::shared_ptr<DBModelConnection>& record)
    {
        for (const auto& row : view.rows()) {
            if (row.record == record)
                return &row;
        }
        return nullptr;
    }
    // Start, Stop, Wake, Sleep as "SxWx" letters: upper case enabled.
    static std::string keys(const ConnectionManagerView& view)
    {
        // One letter per key, lower case when disabled: "sTwP" reads Start off, Stop on, Wake off,
        // Sleep on.
        std::string out;
        out += view.startKey()->isEnabled() ? 'S' : 's';
        out += view.stopKey()->isEnabled() ? 'T' : 't';
        out += view.wakeKey()->isEnabled() ? 'W' : 'w';
        out += view.sleepKey()->isEnabled() ? 'P' : 'p';
        return out;
    }

    // Created in initialConnections and shared with driven_, so tests must tick it to move the
    // link's clock.
    std::shared_ptr<ManualTickSource> ticks_;
    // A test ties a stored row to this link by giving the row driven_.id as its connection
    // identifier.
    DrivenLink driven_;
};

// How a row can wake its amplifier, and whether that counts.
struct WakeConfig {
    const char* what;
    // The table's labels name the values: 1 is serial, 2 is network, and 0 and 3 are the none and
    // unknown kinds.
    std::int64_t commsInterface;
    bool rts, dtr, modBusEnabled, modBusForOn;
    // The expected state of Wake whenever a state's expected keys leave Wake open with '?'.
    bool wakes;
};
// The table encodes this rule: a serial row wakes only with RTS or DTR raised, and a network row
// only with Modbus both enabled and used for On. The lines are ignored on network rows and Modbus
// is ignored on serial rows, and the other interface kinds never wake.
const WakeConfig kWakeConfigs[] = {
    {"serial, no lines", 1, false, false, true, true, false},
    {"serial, RTS", 1, true, false, false, false, true},
    {"serial, DTR", 1, false, true, false, false, true},
    {"network, Modbus off", 2, true, true, false, true, false},
    {"network, Modbus not for On", 2, false, false, true, false, false},
    {"network, Modbus for On", 2, false, false, true, true, true},
    {"no interface kind", 0, true, true, true, true, false},
    {"unknown interface kind", 3, true, true, true, true, false},
};

TEST_F(ConnectionManagerWindow, KeysFollowTheEnableTableAcrossStatesAndWakeMethods)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const std::string device = amp.startPty();
    ASSERT_FALSE(device.empty());
    // Binding this row to the fixture's link lets the test drive its state through ticks_.
    auto driven = serialRow(context(), "Driven", device);
    driven->setConnectionID(driven_.id);
    auto never = serialRow(context(), "Never started", kMissingDevice);
    ASSERT_TRUE(context().save().ok());

    ConnectionManagerView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->selectedConnection(), driven) << "showing selects the first row";

    // The expected keys for a live state, Wake left to the row's method.
    auto checkAll = [&](const std::shared_ptr<DBModelConnection>& row, const char* state, const std::string& expected) {
        // Every configuration is applied to the selected row with the window open, so each check
        // also shows that the keys follow edits to the row without any re-selection.
        for (const WakeConfig& c : kWakeConfigs) {
            row->setCommsInterface(c.commsInterface);
            row->setRaiseRTS(c.rts);
            row->setRaiseDTR(c.dtr);
            row->setModBusEnabled(c.modBusEnabled);
            row->setModBusForOn(c.modBusForOn);
            std::string want = expected;
            // A '?' in the Wake slot is filled from the configuration. For example, "sT?p" becomes
            // "sTWp" for "serial, RTS" and "sTwp" for "serial, no lines".
            if (want[2] == '?')
                want[2] = c.wakes ? 'W' : 'w';
            EXPECT_EQ(keys(*view), want) << state << ", " << c.what;
            // wakeDisabled must agree with the Wake key's letter, so the two can never drift
            // apart.
            EXPECT_EQ(view->wakeDisabled(), want[2] == 'w') << state << ", " << c.what;
        }
        // Back to a plain serial row: the link itself reads the row when it stops.
        row->setCommsInterface(1);
        row->setRaiseRTS(false);
        row->setRaiseDTR(false);
        row->setModBusEnabled(false);
        row->setModBusForOn(false);
    };

    // A row without a live connection, and one whose link is closed.
    view->selectConnection(never);
    // A row with no live connection, and one whose link is closed, both offer Start alone.
    checkAll(never, "no live connection", "Stwp");
    view->selectConnection(driven);
    checkAll(driven, "InterfaceClosed", "Stwp");

    // Disabled keys ignore their shortcuts.
    press(window(), Qt::CTRL | Qt::Key_T);
    press(window(), Qt::CTRL | Qt::Key_P);
    // settleClicks lets any queued click run before the log is counted, so a zero here means the
    // disabled keys ignored their shortcuts.
    settleClicks();
    EXPECT_EQ(logCount("Stopping connection "), 0u);
    EXPECT_EQ(logCount("Sleeping connection "), 0u);

    press(window(), Qt::CTRL | Qt::Key_S);
    ASSERT_TRUE(waitUntil([&] { return logCount("Connection started successfully: Driven") == 1; }));
    // The link only reaches Connected as its clock is ticked; the log line alone means that
    // starting succeeded.
    ASSERT_TRUE(
        tickUntil(*ticks_, {driven_.clock.get()}, [&] { return driven_.state() == enumStateModelStates::Connected; }));
    checkAll(driven, "Connected", "sTwP");
    EXPECT_EQ(rowOf(*view, driven)->state->text(), QStringLiteral("Connected to amplifier"));
    // A second Ctrl+S while connected hits a disabled Start, so "Starting connection " is still
    // logged once.
    press(window(), Qt::CTRL | Qt::Key_S);
    settleClicks();
    EXPECT_EQ(logCount("Starting connection "), 1u);

    // The amplifier falls silent and the link's clock passes 4 s.
    amp.setSilent(true);
    ASSERT_TRUE(tickUntil(*ticks_, {driven_.clock.get()},
                          [&] { return driven_.state() == enumStateModelStates::Disconnected; }));
    // Once disconnected, only Stop is sure to be on, and Wake depends on the row's wake method.
    checkAll(driven, "Disconnected", "sT?p");
    EXPECT_EQ(rowOf(*view, driven)->state->text(), QStringLiteral("Disconnected from amplifier"));
    EXPECT_EQ(rowOf(*view, driven)->lamp->colour(), Colour::orange());
    // Sleep is disabled while the link is disconnected, so its shortcut logs nothing.
    press(window(), Qt::CTRL | Qt::Key_P);
    settleClicks();
    EXPECT_EQ(logCount("Sleeping connection "), 0u);

    // The link passes through InterfaceOpen only while it opens; set it here.
    driven_.connection->state.setState(enumStateModelStates::InterfaceOpen);
    // While the interface is open, only Stop is enabled, and the lamp is gray.
    checkAll(driven, "InterfaceOpen", "sTwp");
    EXPECT_EQ(rowOf(*view, driven)->state->text(), QStringLiteral("Interface open"));
    EXPECT_EQ(rowOf(*view, driven)->lamp->colour(), Colour::gray());
    // Putting back the state the link really had, so that the Stop below starts from Disconnected.
    driven_.connection->state.setState(enumStateModelStates::Disconnected);

    // Stopping returns the row to Start; the selection never moved.
    press(window(), Qt::CTRL | Qt::Key_T);
    ASSERT_TRUE(waitUntil([&] { return logCount("Connection stopped successfully: Driven") == 1; }));
    // Stopping is logged before the link has closed, so the test waits for InterfaceClosed before
    // it checks the keys.
    ASSERT_TRUE(waitUntil([&] { return driven_.state() == enumStateModelStates::InterfaceClosed; }));
    checkAll(driven, "stopped", "Stwp");
    EXPECT_EQ(rowOf(*view, driven)->state->text(), QStringLiteral("Interface closed"));
    EXPECT_EQ(rowOf(*view, driven)->lamp->colour(), Colour::clear());
    EXPECT_EQ(view->selectedConnection(), driven);
}

// The amplifier stays silent, so after starting, the link sits in Disconnected with Wake enabled,
// the case where Ctrl+W and Ctrl+Shift+W must not be confused.
TEST_F(ConnectionManagerWindow, CtrlWOnlyClosesTheWindowAndCtrlShiftWWakes)
{
    ModbusPeer gateway;
    ampsim::AmpSim amp(ampsim::Family::Type1);
    amp.setSilent(true);
    const std::uint16_t port = amp.startTcp();
    ASSERT_NE(port, 0);
    auto row = modbusRow(context(), "Sleepy", port, gateway.port());

    ConnectionManagerView* view = open();
    view->startSelectedConnection();
    // Starting wakes the amplifier through the gateway once.
    ASSERT_TRUE(gateway.waitForRequests(1, 5s));
    ASSERT_TRUE(
        waitUntil([&] { return dataModel_->stateOf(row->ConnectionID()) == enumStateModelStates::Disconnected; }));
    // A row set up as a Modbus row counts as able to wake, so Wake is enabled.
    ASSERT_TRUE(view->wakeKey()->isEnabled());

    // Wake is enabled, and still Ctrl+W is Close Window.
    press(window(), Qt::CTRL | Qt::Key_W);
    settle();
    EXPECT_TRUE(router_->windows("ConnectionManager").empty());
    EXPECT_EQ(logCount("Waking connection"), 0u);
    // The single request is still the one sent while starting, so closing the window woke nothing.
    EXPECT_EQ(gateway.requests().size(), 1u);

    view = open();
    // Reopening keeps the earlier selection rather than choosing a row afresh.
    ASSERT_EQ(view->selectedConnection(), row);
    ASSERT_TRUE(view->wakeKey()->isEnabled());
    press(window(), Qt::CTRL | Qt::SHIFT | Qt::Key_W);
    ASSERT_TRUE(waitUntil([&] { return gateway.requests().size() >= 2; }));
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Compares the second request from its third byte onwards with the expected wake tail.
    EXPECT_EQ(std::vector<std::uint8_t>(requests[1].begin() + 2, requests[1].end()), kModbusWakeTail);
    EXPECT_EQ(logCount("ConnectionManager Wake(): Waking connection"), 1u);
    ASSERT_EQ(router_->windows("ConnectionManager").size(), 1u);
    EXPECT_EQ(logCount("ConnectionManagerView"), 1u) << "only Start's line: Wake logs nothing here";
    // Stops the link so that the test ends with it closed.
    EXPECT_TRUE(connectionManager_->Stop(row, *router_));
}

TEST_F(ConnectionManagerWindow, StartAndStopLogTheirOutcomeAndRowsFollowTheLink)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const std::string device = amp.startPty();
    ASSERT_FALSE(device.empty());
    auto linear = serialRow(context(), "Linear", device);
    auto missing = serialRow(context(), "Missing", kMissingDevice);

    ConnectionManagerView* view = open();
    ASSERT_EQ(view->selectedConnection(), linear);
    // A click on the key goes the same way as its shortcut, and the row follows the link to
    // Connected with a green lamp.
    view->startKey()->click();
    ASSERT_TRUE(waitUntil([&] { return rowOf(*view, linear)->state->text() == "Connected to amplifier"; }));
    EXPECT_EQ(rowOf(*view, linear)->lamp->colour(), Colour::green());
    EXPECT_EQ(logCount("DEBUG Main ConnectionManagerView body: Connection started successfully: Linear"), 1u);
    EXPECT_EQ(keys(*view), "sTwP");

    // A device that is not there: the ERROR line, and the row stays closed.
    view->selectConnection(missing);
    view->startKey()->click();
    // A failed start is logged at once, with no wait, and it leaves the keys as they were for a
    // closed row.
    EXPECT_EQ(logCount("ERROR Main ConnectionManagerView body: Failed to start connection: Missing"), 1u);
    EXPECT_EQ(rowOf(*view, missing)->state->text(), QStringLiteral("Interface closed"));
    EXPECT_EQ(rowOf(*view, missing)->lamp->colour(), Colour::clear());
    EXPECT_EQ(keys(*view), "Stwp");
    EXPECT_EQ(view->selectedConnection(), missing);
    // A failed start shows no message window; the router still holds only the manager window.
    EXPECT_EQ(router_->allWindows().size(), 1u) << "no alert";

    view->selectConnection(linear);
    view->stopKey()->click();
    EXPECT_EQ(logCount("DEBUG Main ConnectionManagerView body: Connection stopped successfully: Linear"), 1u);
    ASSERT_TRUE(waitUntil([&] { return rowOf(*view, linear)->state->text() == "Interface closed"; }));
    // A stop the manager refuses is logged as a failure.
    view->stopSelectedConnection();
    // Stopping the same row a second time is refused, and the refusal is logged as an error.
    EXPECT_EQ(logCount("ERROR Main ConnectionManagerView body: Failed to stop connection: Linear"), 1u);
    EXPECT_EQ(keys(*view), "Stwp");
}

TEST_F(ConnectionManagerWindow, ANetworkLinkWhoseAdapterWentAwayRecoversByStopAndStart)
{
    auto adapter = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
    const uint16_t port = adapter->startTcp();
    ASSERT_NE(port, 0);
    // The row is then made a network row and pointed at the adapter's port on loopback; the second
    // port given is just a free one.
    auto row = serialRow(context(), "Remote", "");
    row->setCommsInterface(2);
    testsupport::pointAtLoopback(*row, port, testsupport::freeLoopbackPort());
    row->setConnectionID(driven_.id);
    ASSERT_TRUE(context().save().ok());
    const std::vector<ManualClock*> clocks{driven_.clock.get()};

    ConnectionManagerView* view = open();
    view->startKey()->click();
    // The longer timeout gives the TCP link time to connect under manual ticks.
    ASSERT_TRUE(tickUntil(
        *ticks_, clocks, [&] { return driven_.state() == enumStateModelStates::Connected; }, 15s));

    // The adapter closes its end: the amplifier counts as gone once the
    // link's clock passes 4 s, and Stop is what the window offers.
    adapter.reset();
    ASSERT_TRUE(tickUntil(*ticks_, clocks, [&] { return driven_.state() == enumStateModelStates::Disconnected; }));
    EXPECT_EQ(rowOf(*view, row)->state->text(), QStringLiteral("Disconnected from amplifier"));
    // A network row without Modbus for On cannot wake, so only Stop is on.
    EXPECT_EQ(keys(*view), "sTwp");
    view->stopKey()->click();
    ASSERT_TRUE(waitUntil([&] { return driven_.state() == enumStateModelStates::InterfaceClosed; }));
    EXPECT_EQ(logCount("Connection stopped successfully: Remote"), 1u);
    EXPECT_EQ(keys(*view), "Stwp");

    adapter = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
    // The new adapter listens on the same port, so the stored row reaches it unchanged.
    ASSERT_EQ(adapter->startTcp(port), port);
    view->startKey()->click();
    // The count is two because it includes the first start.
    EXPECT_EQ(logCount("Connection started successfully: Remote"), 2u);
    ASSERT_TRUE(tickUntil(
        *ticks_, clocks, [&] { return driven_.state() == enumStateModelStates::Connected; }, 15s));
    EXPECT_EQ(rowOf(*view, row)->state->text(), QStringLiteral("Connected to amplifier"));
}

// Both rows carry the same name, so only the record identity tells which connection each key acts
// on.
TEST_F(ConnectionManagerWindow, TwoRowsWithOneNameActOnTheirOwnConnections)
{
    ampsim::AmpSim first(ampsim::Family::Type1);
    ampsim::AmpSim second(ampsim::Family::Type1);
    const std::string device1 = first.startPty();
    const std::string device2 = second.startPty();
    ASSERT_FALSE(device1.empty());
    ASSERT_FALSE(device2.empty());
    auto a = serialRow(context(), "Twin", device1);
    auto b = serialRow(context(), "Twin", device2);

    ConnectionManagerView* view = open();
    ASSERT_EQ(view->rows().size(), 2u);
    view->selectConnection(b);
    view->startSelectedConnection();
    ASSERT_TRUE(waitUntil([&] { return rowOf(*view, b)->state->text() == "Connected to amplifier"; }));
    EXPECT_EQ(rowOf(*view, a)->state->text(), QStringLiteral("Interface closed"));
    // Starting B never registered a connection for A, and A's amplifier got no request.
    EXPECT_EQ(dataModel_->connectionFor(a->ConnectionID()), nullptr);
    EXPECT_EQ(first.requestCount(), 0u);

    view->selectConnection(a);
    // Selecting the stopped twin offers Start alone, although the other twin is connected.
    EXPECT_EQ(keys(*view), "Stwp");
    view->selectConnection(b);
    view->stopSelectedConnection();
    ASSERT_TRUE(waitUntil([&] { return rowOf(*view, b)->state->text() == "Interface closed"; }));
}

TEST_F(ConnectionManagerWindow, ListFollowsTheStoreAndADeletedSelectionIsCleared)
{
    ConnectionManagerView* view = open();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Connections"));
    EXPECT_TRUE(view->titleLabel()->font().bold());
    // With no rows stored, the note shows and no key is enabled.
    EXPECT_TRUE(view->emptyNote()->isVisible());
    EXPECT_EQ(view->emptyNote()->text(), QStringLiteral("No connections available"));
    EXPECT_EQ(view->selectedConnection(), nullptr);
    EXPECT_EQ(keys(*view), "stwp");
    EXPECT_GE(view->width(), 500);
    EXPECT_GE(view->height(), 300);
    // The window cannot be made smaller than its content's minimum.
    window()->resize(120, 80);
    settle();
    EXPECT_GE(view->width(), 500);
    EXPECT_GE(view->height(), 300);
    EXPECT_TRUE(window()->rect().contains(view->geometry())) << window()->width() << "x" << window()->height();
    EXPECT_EQ(view->floatControl().pinButton()->accessibleName(),
              QStringLiteral("Float Connections activation window"));
    EXPECT_TRUE(view->floatControl().pinButton()->accessibleDescription().isEmpty());
    EXPECT_EQ(view->wakeKey()->accessibleDescription(),
              QStringLiteral("Wake a connection. Keyboard shortcut Ctrl+Shift+W."));

    // The name contains markup; the row must show it as plain text rather than render it.
    const std::string markup = "Zulu <b>bold</b>";
    auto zulu = serialRow(context(), markup, kMissingDevice);
    auto alpha = serialRow(context(), "Alpha", kMissingDevice);
    // The last argument marks this row disabled, so it never appears in the list.
    serialRow(context(), "Hidden", kMissingDevice, false);
    EXPECT_FALSE(view->emptyNote()->isVisible());
    // The list sorts by name, whatever order the rows were stored in.
    EXPECT_EQ(names(*view), (QStringList{"Alpha", QString::fromStdString(markup)}));
    EXPECT_EQ(view->rows()[1].name->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->rows()[0].state->text(), QStringLiteral("Interface closed"));

    // The list's own selection is the view's.
    view->list()->item(1)->setSelected(true);
    // Selecting an item directly in the list changes the view's selection and its keys.
    EXPECT_EQ(view->selectedConnection(), zulu);
    EXPECT_EQ(keys(*view), "Stwp");

    // A new row re-sorts the list; the selection stays on its row.
    auto mike = serialRow(context(), "Mike", kMissingDevice);
    EXPECT_EQ(names(*view), (QStringList{"Alpha", "Mike", QString::fromStdString(markup)}));
    EXPECT_EQ(view->selectedConnection(), zulu);
    EXPECT_TRUE(view->list()->item(2)->isSelected());
    // A rename that keeps the order shows in the row the list already has.
    mike->setName("Lima");
    EXPECT_EQ(names(*view), (QStringList{"Alpha", "Lima", QString::fromStdString(markup)}));
    // The name is put back so that the order matches the earlier step.
    mike->setName("Mike");

    // Disabling leaves the list at once.
    alpha->setEnabled(false);
    // Disabling a row removes it at once, without a save.
    EXPECT_EQ(names(*view), (QStringList{"Mike", QString::fromStdString(markup)}));

    // Deleting the selected row leaves no selection and no key to press.
    context().remove(zulu);
    // Unlike disabling, a deletion shows in the list only after the store is saved.
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(names(*view), QStringList{"Mike"});
    EXPECT_EQ(view->selectedConnection(), nullptr);
    EXPECT_EQ(keys(*view), "stwp");
    // With nothing selected, each command returns without acting, so no manager line is logged.
    view->startSelectedConnection();
    view->stopSelectedConnection();
    view->runConnectionCommand(ConnectionManagerView::Command::Wake);
    view->runConnectionCommand(ConnectionManagerView::Command::Sleep);
    EXPECT_EQ(logCount("ConnectionManager"), 0u);

    // Showing again selects the first row when nothing is selected.
    window()->close();
    settle();
    view = open();
    EXPECT_EQ(names(*view), QStringList{"Mike"});
    EXPECT_EQ(view->selectedConnection(), view->rows()[0].record);
}

} // namespace
