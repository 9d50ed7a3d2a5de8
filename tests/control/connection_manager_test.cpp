// Starting, stopping, waking and putting to sleep stored connection rows,
// end to end against the amplifier simulator on a pseudo-terminal (and on
// loopback TCP with a Modbus gateway stand-in), with a real store file.

#include "manager_fixture.h"
#include "peers/ampsim/AmpSim.h"
#include "peers/modbus_peer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using controltest::ManagerFixture;
using controltest::spin;
using controltest::waitUntil;
using controltest::WindowCall;

namespace {

// The Off request bytes that a stop with the send-off option must put at the start of what the
// simulator receives. Only a prefix is checked, so any later bytes do not matter.
const QByteArray kType1Off = QByteArray::fromHex("5555550"
                                                 "10a0a");
// The request code the simulator records for an Off. Tests look for it among requestCodes()
// instead of matching raw bytes.
constexpr uint8_t kType1OffCode = 0x0A;

// Linear search: true when code appears anywhere in codes, false for an empty vector.
bool contains(const std::vector<uint8_t>& codes, uint8_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Adds two helpers to ManagerFixture: starting a simulator on a pseudo-terminal, and an ordered
// search of the log.
class Manager : public ManagerFixture {
protected:
    // A Type 1 amplifier on a pseudo-terminal.
    std::string startAmp(ampsim::AmpSim& amp)
    {
        // An empty path is recorded as a failure but still returned, so the test goes on and the
        // row's serial open will fail.
        const std::string path = amp.startPty();
        EXPECT_FALSE(path.empty());
        return path;
    }

    // Every line is in the log, each after the one before it.
    void expectInOrder(const std::vector<std::string>& expected)
    {
        // The cursor starts at -1 so the first line is searched from position 0. If the lines sit
        // at 5 and 9, the first search from 0 finds 5 and the second, from 6, finds 9.
        long at = -1;
        for (const auto& line : expected) {
            const long next = log().indexOf(line, at + 1);
            EXPECT_GT(next, at) << "missing or out of order: " << line;
            // Taking the max keeps a missing line from moving the cursor back, so later lines are
            // still checked against the last line that was found.
            at = std::max(at, next);
        }
    }
};

} // namespace

// One row walked through start, a refused second start, a plain stop and a restart, checking the
// live Connection, the active list, the activity and the window calls at each step.
TEST_F(Manager, FirstStartConnectsAndOpensTheDefaultWindowsSecondStartIsRefused)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    // Only selected choices are opened. LCDPanel is unselected here and must not appear among the
    // window calls.
    const auto row = serialRow(startAmp(amp), {{"LCDButtons", true}, {"LCDPanel", false}, {"Buttons", true}});
    const auto id = row->ConnectionID();
    const std::string ID = id.toString();

    // Start returns before the simulator has answered, so the Connected state is polled for.
    ASSERT_TRUE(manager_->Start(row, windows_));
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));

    const auto C = live(row);
    ASSERT_TRUE(C);
    EXPECT_EQ(C->dbConnection(), row);
    EXPECT_EQ(C->interfaceType(), enumInterfaceType::Serial);
    EXPECT_EQ(C->interfaceProtocol(), enumInterfaceProtocols::ExpertDefault);
    EXPECT_EQ(activeIDs(), std::vector<qvstore::Uuid>{id});
    // The first start takes exactly one keep-awake activity, with this reason.
    EXPECT_EQ(activity_->begins, 1);
    EXPECT_EQ(activity_->reasons, std::vector<std::string>{"Realtime amplifier communications are enabled"});
    EXPECT_TRUE(root_->processActivity());
    // Windows open in row order (LCDButtons, then Buttons), each with an App2View built from true
    // and the connection's identifier.
    EXPECT_EQ(
        windows_.calls,
        (std::vector<WindowCall>{{"open", "LCDButtons", App2View(true, id)}, {"open", "Buttons", App2View(true, id)}}));

    // These lines must appear in this relative order. Other lines may fall between them.
    const std::vector<std::string> expected = {
        "ConnectionManager Start(): Starting connection " + ID + " state is InterfaceClosed",
        "DMRoot AppendConnection: Appending new connection",
        "ConnectionManager Start(): ProcessInfo.beginActivity()",
        "Connection Start(): Attempting to open serial interface: ",
        "ConnectionManager DefaultWindows(): Opening window LCDButtons for connection " + ID,
        "ConnectionManager DefaultWindows(): Opening window Buttons for connection " + ID,
    };
    expectInOrder(expected);

    // The refusal has no side effects: the same single active entry and root connection, no new
    // activity and no new window calls.
    ASSERT_FALSE(manager_->Start(row, windows_));
    EXPECT_TRUE(log().contains("ERROR Main ConnectionManager Start(): Connection is already running. " + ID
                               + " state is Connected"));
    EXPECT_EQ(activeIDs(), std::vector<qvstore::Uuid>{id});
    EXPECT_EQ(root_->connections().size(), 1u);
    EXPECT_EQ(activity_->begins, 1);
    EXPECT_EQ(windows_.calls.size(), 2u);

    // A plain stop closes at once and ends the activity itself.
    ASSERT_TRUE(manager_->Stop(row, windows_));
    // Without send-off the stop closes synchronously, so the state is checked without waiting.
    EXPECT_EQ(stateOf(row), enumStateModelStates::InterfaceClosed);
    EXPECT_TRUE(activeIDs().empty());
    EXPECT_EQ(activity_->held, 0);
    EXPECT_FALSE(root_->processActivity());
    // Exactly one end line: the stop ends the activity once.
    EXPECT_EQ(log().count("ConnectionManager Stop(): ProcessInfo.endActivity()"), 1u);
    // Two dismiss calls follow the two opens. The first dismiss, calls[2], is LCDButtons, the same
    // order as opening.
    EXPECT_EQ(windows_.calls.size(), 4u);
    EXPECT_EQ(windows_.calls[2], (WindowCall{"dismiss", "LCDButtons", App2View(true, id)}));

    // The same Connection serves the next start.
    ASSERT_TRUE(manager_->Start(row, windows_));
    // The same Connection object is reused. A new activity is begun because the stop released the
    // first one.
    EXPECT_EQ(live(row), C);
    EXPECT_TRUE(log().contains("Connection exists.  Append to only active connections necessary"));
    EXPECT_EQ(activity_->begins, 2);
}

// The boolean parameter sets whether default windows are dismissed when the link closes.
class StopWithOff : public Manager, public ::testing::WithParamInterface<bool> { };

TEST_P(StopWithOff, SendsOffAndTheReplyClosesTheLinkAndReleasesTheActivity)
{
    const bool dismiss = GetParam();
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const auto row = serialRow(startAmp(amp), {{"LCDPanel", true}});
    row->setSendOffCmd(true);
    row->setDismissDefaultWindowsOnClose(dismiss);
    const auto id = row->ConnectionID();

    ASSERT_TRUE(manager_->Start(row, windows_));
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));
    // Clearing the record leaves only what the stop sends, which the startsWith check on
    // receivedBytes relies on.
    amp.clearRecord();

    // Stop succeeds although the link is still open while the Off waits for its reply.
    ASSERT_TRUE(manager_->Stop(row, windows_));
    // Queued, not closed yet: the activity stays until the reply.
    EXPECT_NE(stateOf(row), enumStateModelStates::InterfaceClosed);
    EXPECT_EQ(activity_->held, 1);
    // The row leaves the active list at once, even though the link and the activity last until the
    // reply.
    EXPECT_TRUE(activeIDs().empty());

    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::InterfaceClosed; }));
    // Releasing the activity can come after the state change, so it is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return activity_->held == 0; }));
    // On failure the received bytes are printed as hex to show what arrived instead.
    EXPECT_TRUE(amp.receivedBytes().startsWith(kType1Off)) << amp.receivedBytes().toHex(' ').toStdString();
    EXPECT_TRUE(log().contains("Connection closed by Off Response."));
    EXPECT_FALSE(log().contains("Off reply not received"));
    EXPECT_FALSE(root_->processActivity());
    // Exactly one end, and one end line, even though the close happens after Stop has returned.
    EXPECT_EQ(activity_->ends, 1);
    EXPECT_EQ(log().count("ProcessInfo.endActivity()"), 1u);

    // The open is always expected; the dismiss only when dismiss-on-close is set.
    std::vector<WindowCall> expected{{"open", "LCDPanel", App2View(true, id)}};
    if (dismiss)
        expected.push_back({"dismiss", "LCDPanel", App2View(true, id)});
    EXPECT_EQ(windows_.calls, expected);
}

// Runs the test twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(DismissOnClose, StopWithOff, ::testing::Bool());

TEST_F(Manager, ALinkClosedWithoutAnOffReplyStillEndsTheActivity)
{
    // The amplifier never answers Off: the connection closes the link itself
    // after a while, outside any manager operation.
    ampsim::AmpSim amp(ampsim::Family::Type1);
    // The simulator ignores the Off, so only the connection's own guard timer can close the link.
    amp.setAnswerOff(false);
    const auto row = serialRow(startAmp(amp));
    row->setSendOffCmd(true);

    ASSERT_TRUE(manager_->Start(row, windows_));
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));
    ASSERT_TRUE(manager_->Stop(row, windows_));
    EXPECT_EQ(activity_->held, 1);

    // The wait is lengthened to kOffReplyGuard plus 3 seconds because the close only happens after
    // the guard runs out.
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::InterfaceClosed; },
                          Connection::kOffReplyGuard + 3s));
    ASSERT_TRUE(waitUntil([&] { return activity_->held == 0; }));
    EXPECT_FALSE(root_->processActivity());
    // The end line is still attributed to Stop(), though it is written when the link closes later.
    EXPECT_EQ(log().count("ConnectionManager Stop(): ProcessInfo.endActivity()"), 1u);
    EXPECT_TRUE(log().contains("Off reply not received, closing link."));

    // The next start takes a new activity.
    ASSERT_TRUE(manager_->Start(row, windows_));
    // After a release, a start begins a second activity and holds it again.
    EXPECT_EQ(activity_->begins, 2);
    EXPECT_EQ(activity_->held, 1);
}

// A start whose serial open fails: the activity is taken and released, nothing stays active and no
// windows open.
TEST_F(Manager, AFailedStartLeavesNoActiveEntryAndReleasesTheActivity)
{
    // A path inside the temporary folder that does not exist, so the serial open fails.
    const auto row = serialRow(dir_.filePath("no-such-device").toStdString(), {{"LCDButtons", true}});
    const std::string ID = row->ConnectionID().toString();

    EXPECT_FALSE(manager_->Start(row, windows_));
    EXPECT_TRUE(activeIDs().empty());
    // The Connection stays in the root's list even though it is not active.
    EXPECT_EQ(root_->connections().size(), 1u);
    EXPECT_EQ(stateOf(row), enumStateModelStates::InterfaceClosed);
    // The activity was begun once and released again, leaving held at zero.
    EXPECT_EQ(activity_->begins, 1);
    EXPECT_EQ(activity_->held, 0);
    EXPECT_FALSE(root_->processActivity());
    EXPECT_TRUE(windows_.calls.empty());
    EXPECT_TRUE(log().contains("Connection Start(): Open of serial interface failed."));
    EXPECT_EQ(log().count("ConnectionManager Start(): ProcessInfo.endActivity()"), 1u);

    // Closed: stop and wake are refused with their lines, sleep silently.
    EXPECT_FALSE(manager_->Stop(row, windows_));
    EXPECT_TRUE(log().contains("ERROR Main ConnectionManager Stop(): Cannot stop a connection that is already "
                               "stopped. Connection: "
                               + ID));
    // Wake accepts only a Disconnected connection; a closed one is InterfaceClosed.
    EXPECT_FALSE(manager_->Wake(row));
    EXPECT_TRUE(log().contains("ERROR Main ConnectionManager Wake(): Connection is not in a Disconnected state. " + ID
                               + " state is InterfaceClosed"));
    // The line count is taken before Sleep to show that Sleep on a closed row writes nothing.
    const auto before = log().lines().size();
    EXPECT_FALSE(manager_->Sleep(row));
    EXPECT_EQ(log().lines().size(), before);

    // Trying again does not pile up entries either.
    EXPECT_FALSE(manager_->Start(row, windows_));
    EXPECT_TRUE(activeIDs().empty());
    EXPECT_EQ(activity_->held, 0);
}

// A disabled row creates no Connection, writes no line and takes no activity.
TEST_F(Manager, ADisabledRowIsRefusedSilently)
{
    const auto row = serialRow(dir_.filePath("no-such-device").toStdString());
    row->setEnabled(false);
    EXPECT_FALSE(manager_->Start(row, windows_));
    EXPECT_TRUE(root_->connections().empty());
    EXPECT_TRUE(log().lines().empty());
    EXPECT_EQ(activity_->begins, 0);
}

// Checks how a row's interface number and amplifier protocol name are copied onto the Connection.
// A second start with an unchanged row must emit no change signal.
TEST_F(Manager, StartCopiesTheInterfaceKindAndProtocolFamilyOnlyWhenTheyChange)
{
    struct Case {
        int64_t commsInterface;
        std::optional<std::string> protocol; // none: no amplifier
        enumInterfaceType type;
        enumInterfaceProtocols family;
    };
    // As asserted, interface numbers 0, 1 and 3 give Serial and 2 gives Network. Only exact
    // protocol names give their own family; a name differing in case or spacing falls back to
    // ExpertDefault, as does a row with no amplifier.
    const Case cases[] = {
        {1, std::nullopt, enumInterfaceType::Serial, enumInterfaceProtocols::ExpertDefault},
        {0, "SPE Expert 1K-FA (Rev 2.0)", enumInterfaceType::Serial, enumInterfaceProtocols::Expert1kfaRev20},
        {3, "SPE Expert 1K-FA (Rev 2.0) Variant 1", enumInterfaceType::Serial,
         enumInterfaceProtocols::Expert1kfaRev20v1},
        {2, "SPE Expert 1k-fa (Rev 2.0)", enumInterfaceType::Network, enumInterfaceProtocols::ExpertDefault},
        {2, "SPE Expert 1K-FA  (Rev 2.0)", enumInterfaceType::Network, enumInterfaceProtocols::ExpertDefault},
        {1, "SPE Expert Default", enumInterfaceType::Serial, enumInterfaceProtocols::ExpertDefault},
    };
    for (const auto& c : cases) {
        // A link that cannot open: a missing device, or no adapter address.
        const auto row = serialRow(dir_.filePath("no-such-device").toStdString());
        row->setCommsInterface(c.commsInterface);
        // With an empty endpoint the network cases cannot connect either, so every start here
        // fails.
        row->setNetEndpoint("");
        if (c.protocol) {
            auto amplifier =
                DBModelAmplifier::make("Model", "13K", 500, 1000, 1500, 60, 60, *c.protocol, false, true, true, false);
            row->setAmplifier(amplifier);
        }
        // Start fails, yet the Connection is still created and takes the row's settings.
        EXPECT_FALSE(manager_->Start(row, windows_));
        const auto C = live(row);
        ASSERT_TRUE(C);
        EXPECT_EQ(C->interfaceType(), c.type) << c.commsInterface;
        EXPECT_EQ(C->interfaceProtocol(), c.family) << c.protocol.value_or("(none)");
        EXPECT_EQ(C->dbConnection(), row);

        // Signals are counted during a second start to show unchanged values are not assigned
        // again.
        int changes = 0;
        auto a = QObject::connect(C.get(), &Connection::interfaceTypeChanged, [&] { ++changes; });
        auto b = QObject::connect(C.get(), &Connection::interfaceProtocolChanged, [&] { ++changes; });
        auto d = QObject::connect(C.get(), &Connection::dbConnectionChanged, [&] { ++changes; });
        EXPECT_FALSE(manager_->Start(row, windows_));
        EXPECT_EQ(changes, 0);
        // Each lambda captures changes by reference, so it is disconnected before that variable
        // goes out of scope at the end of the iteration.
        QObject::disconnect(a);
        QObject::disconnect(b);
        QObject::disconnect(d);
    }
    EXPECT_TRUE(activeIDs().empty());
}

// Two open links share one activity: it is begun on the first start and ended only when the last
// link stops.
TEST_F(Manager, OneActivityCoversEveryOpenLink)
{
    ampsim::AmpSim ampA(ampsim::Family::Type1);
    ampsim::AmpSim ampB(ampsim::Family::Type1);
    const auto a = serialRow(startAmp(ampA));
    const auto b = serialRow(startAmp(ampB));

    ASSERT_TRUE(manager_->Start(a, windows_));
    ASSERT_TRUE(manager_->Start(b, windows_));
    // The second start finds an activity already held and begins no other.
    EXPECT_EQ(activity_->begins, 1);
    // The active list keeps start order.
    EXPECT_EQ(activeIDs(), (std::vector<qvstore::Uuid>{a->ConnectionID(), b->ConnectionID()}));

    ASSERT_TRUE(manager_->Stop(a, windows_));
    // After one of two stops, the activity is still held and the root still reports activity.
    EXPECT_EQ(activity_->held, 1);
    EXPECT_TRUE(root_->processActivity());
    ASSERT_TRUE(manager_->Stop(b, windows_));
    EXPECT_EQ(activity_->held, 0);
    EXPECT_EQ(activity_->ends, 1);
    // Spinning lets deferred events run, so a late second end line would be caught.
    spin(50ms);
    EXPECT_EQ(log().count("ProcessInfo.endActivity()"), 1u);
}

TEST_F(Manager, SleepOnASerialRowWakingByModemLinesDropsThemAndSendsNoOff)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const auto row = serialRow(startAmp(amp));
    // With DTR raising configured, Sleep drops the modem lines instead of sending Off, and returns
    // false.
    row->setRaiseDTR(true);
    const std::string ID = row->ConnectionID().toString();
    ASSERT_TRUE(manager_->Start(row, windows_));
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));

    EXPECT_FALSE(manager_->Sleep(row));
    // The interface is kept open after this sleep.
    EXPECT_TRUE(live(row)->keepInterfaceOpen());
    const std::vector<std::string> expected = {
        "ConnectionManager Sleep(): Sleeping connection " + ID + " state is Connected",
        "ConnectionManager Sleep(): Sending Off Request for connection " + ID + " state is Connected",
        "Connection PowerCtrl(): Dropping RTS. Connection: " + ID,
        "Connection PowerCtrl(): Dropping DTR. Connection: " + ID,
    };
    expectInOrder(expected);
    // The spin gives any Off time to reach the simulator before its absence is checked.
    spin(300ms);
    EXPECT_FALSE(contains(amp.requestCodes(), kType1OffCode));
    EXPECT_NE(stateOf(row), enumStateModelStates::InterfaceClosed);
}

TEST_F(Manager, SleepOnAPlainSerialRowSendsOffAndKeepsTheLinkOpen)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    const auto row = serialRow(startAmp(amp));
    ASSERT_TRUE(manager_->Start(row, windows_));
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));

    // Without modem lines to drop, Sleep returns true and sends Off.
    EXPECT_TRUE(manager_->Sleep(row));
    ASSERT_TRUE(waitUntil([&] { return contains(amp.requestCodes(), kType1OffCode); }));
    ASSERT_TRUE(waitUntil([&] { return log().contains("Received Off Message"); }));
    spin(300ms);
    // The Off reply leaves the link open: the activity stays too.
    EXPECT_NE(stateOf(row), enumStateModelStates::InterfaceClosed);
    EXPECT_EQ(activity_->held, 1);
    EXPECT_EQ(activeIDs(), std::vector<qvstore::Uuid>{row->ConnectionID()});
}

TEST_F(Manager, WakeFromDisconnectedRaisesTheConfiguredLines)
{
    ampsim::AmpSim amp(ampsim::Family::Type1);
    // A silent simulator leaves the row Disconnected after Start, which is the only state Wake
    // accepts.
    amp.setSilent(true);
    const auto row = serialRow(startAmp(amp));
    row->setRaiseRTS(true);
    const std::string ID = row->ConnectionID().toString();
    ASSERT_TRUE(manager_->Start(row, windows_));
    // Checked without waiting: Start returns with the row still Disconnected.
    EXPECT_EQ(stateOf(row), enumStateModelStates::Disconnected);
    // The configured RTS line is raised once by Start.
    EXPECT_EQ(log().count("Raising RTS. Connection: " + ID), 1u);

    EXPECT_TRUE(manager_->Wake(row));
    EXPECT_TRUE(log().contains("ConnectionManager Wake(): Waking connection " + ID + " state is Disconnected"));
    // Wake raises RTS a second time. DTR is not configured, so it is never raised.
    EXPECT_EQ(log().count("Raising RTS. Connection: " + ID), 2u);
    EXPECT_EQ(log().count("Raising DTR"), 0u);

    // Once the amplifier answers, a wake is refused.
    amp.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }));
    EXPECT_FALSE(manager_->Wake(row));
    EXPECT_TRUE(log().contains("ERROR Main ConnectionManager Wake(): Connection is not in a Disconnected state. " + ID
                               + " state is Connected"));
    // A refused wake raises nothing more.
    EXPECT_EQ(log().count("Raising RTS. Connection: " + ID), 2u);
}

// The boolean parameter sets whether the Modbus gateway does the switching off.
class NetworkSleep : public Manager, public ::testing::WithParamInterface<bool> { };

TEST_P(NetworkSleep, SendsTheSleepRequestAndOffUnlessTheGatewaySwitchesTheAmplifierOff)
{
    const bool modBusForOff = GetParam();
    ModbusPeer gateway;
    ampsim::AmpSim amp(ampsim::Family::Type1);
    // startTcp returns 0 when it cannot listen.
    const uint16_t port = amp.startTcp();
    ASSERT_NE(port, 0);
    // The amplifier is reached on one loopback port and the gateway on another.
    const auto row = networkRow(port, gateway.port());
    row->setModBusForOff(modBusForOff);

    ASSERT_TRUE(manager_->Start(row, windows_));
    // A longer 15-second wait is allowed for the TCP connect and handshake.
    ASSERT_TRUE(waitUntil([&] { return stateOf(row) == enumStateModelStates::Connected; }, 15s));
    // Starting sends nothing to the gateway.
    EXPECT_TRUE(gateway.requests().empty());

    // Sleep returns false when the gateway does the switching off, and true when an Off is sent as
    // well.
    EXPECT_EQ(manager_->Sleep(row), !modBusForOff);
    // The forced power-down always goes to the gateway: coil 0 off.
    ASSERT_TRUE(gateway.waitForRequests(1, 5s));
    const auto request = gateway.requests()[0];
    // The first two bytes are left out of the comparison, so only the rest must match exactly.
    ASSERT_EQ(request.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(request.begin() + 2, request.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(log().contains("Sleeping amplifier with Modbus. Connection: " + row->ConnectionID().toString()));

    if (modBusForOff) {
        // The spin gives time for any Off to arrive before its absence is checked.
        spin(300ms);
        EXPECT_FALSE(contains(amp.requestCodes(), kType1OffCode));
    } else {
        EXPECT_TRUE(waitUntil([&] { return contains(amp.requestCodes(), kType1OffCode); }));
    }
    // In both cases the sleep leaves the link open.
    EXPECT_NE(stateOf(row), enumStateModelStates::InterfaceClosed);
}

INSTANTIATE_TEST_SUITE_P(ModbusForOff, NetworkSleep, ::testing::Bool());

TEST_F(Manager, WakeOnANetworkRowSendsTheGatewaysWakeRequest)
{
    ModbusPeer gateway;
    ampsim::AmpSim amp(ampsim::Family::Type1);
    amp.setSilent(true);
    const uint16_t port = amp.startTcp();
    ASSERT_NE(port, 0);
    const auto row = networkRow(port, gateway.port());
    // With Modbus switching on, both Start and Wake send a request to the gateway.
    row->setModBusForOn(true);

    ASSERT_TRUE(manager_->Start(row, windows_));
    // Start on the silent simulator already sends one gateway request, so the wake's request is
    // the second, at index 1.
    ASSERT_TRUE(gateway.waitForRequests(1, 5s));
    EXPECT_EQ(stateOf(row), enumStateModelStates::Disconnected);

    EXPECT_TRUE(manager_->Wake(row));
    ASSERT_TRUE(gateway.waitForRequests(2, 5s));
    const auto request = gateway.requests()[1];
    ASSERT_EQ(request.size(), 12u);
    // This differs from the sleep request only in the next-to-last byte pair.
    EXPECT_EQ(std::vector<uint8_t>(request.begin() + 2, request.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x00}));
    // Coil 0 ends up set after the wake.
    EXPECT_TRUE(gateway.coil(0));
}
