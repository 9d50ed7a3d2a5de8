// Type 1 reply processing on real frame bytes cut out by the real extractor.

#include "codec/Type1_LCD.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "link/Connection.h"
#include "link/PollScheduler.h"
#include "link/connection_test_util.h"
#include "link/state_signal_count.h"
#include "peers/ampsim/AmpSim.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using linktest::TestLog;

namespace {

// A fixed instant 20000 days after the clock's epoch with a nonzero millisecond part. The receive
// time (kT0) and the processing time (kT0 + 25 ms) stay distinct, so assertions can tell which
// stamp took which.
const TimePoint kT0 = TimePoint{} + std::chrono::hours(24 * 20000) + 123ms;

// Runs the wire bytes through the real Type 1 extractor. A failed extraction is reported by
// EXPECT_TRUE but does not stop the test: value_or hands on an empty frame, so the later
// assertions fail on their own.
RxEnvelopePtr envelopeOf(const QByteArray& wire, TimePoint received)
{
    RxBuffer buffer;
    buffer.bytes.append(std::span(reinterpret_cast<const uint8_t*>(wire.constData()), std::size_t(wire.size())));
    auto frame = Type1_RxMessageExtraction().Extract(buffer);
    EXPECT_TRUE(frame.has_value());
    // The envelope carries the receive time given here, not the clock's reading. Stamps taken from
    // the frame therefore read kT0.
    return std::make_shared<const RxMessageEnvelope>(frame.value_or(Type1_SPEERx()), received);
}

class RxType1 : public ::testing::Test {
protected:
    RxType1()
    {
        // Serial interface with the manual clock, so every time the processor reads is the one the
        // test sets.
        connection = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                                  enumInterfaceType::Serial, log.logger(), clock);
        connection->setTickSource(ticks);
        row = DBSchemaV1::DBModelConnection::make();
        // Both drop options are on for every test. The Off tests in RxType1Off check for the
        // resulting RTS- and DTR- calls.
        row->setDropRTS(true);
        row->setDropDTR(true);
        connection->setDbConnection(row);
        // Starting Disconnected lets a test see whether a reply moves the link to Connected.
        connection->state.setState(enumStateModelStates::Disconnected);
        id = connection->ConnectionID.toString();
        // T is the log text of the receive time, which the Rx log lines quote. Clock-based stamps
        // are compared against kT0 + 25 ms instead.
        T = logDateText(kT0);
    }

    // Processes one frame received at kT0 while the clock reads kT0 + 25 ms,
    // then lets the queued panel jobs run.
    void process(const QByteArray& wire)
    {
        // The clock runs 25 ms ahead of the receive time. timeOfLastResponse (clock) and the
        // per-message stamps (receive time) then get different values.
        clock->Set(kT0 + 25ms);
        connection->RxMsgProcessorType1(envelopeOf(wire, kT0));
        // Panel work is posted as queued events, so it runs only here. Tests that check the state
        // before this call call RxMsgProcessorType1 directly.
        QCoreApplication::sendPostedEvents();
    }

    // Only the lines logged by RxMsgProcessorType1 itself, so lines from other methods do not
    // shift the indexes.
    std::vector<std::string> rxLines() { return log.messages("Connection", "RxMsgProcessorType1()"); }

    TestLog log;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kT0);
    std::shared_ptr<ManualTickSource> ticks = std::make_shared<ManualTickSource>();
    std::unique_ptr<Connection> connection;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row;
    std::string id;
    std::string T;
};

TEST_F(RxType1, UnknownReplyLogsOneLineAndChangesNothing)
{
    process(ampsim::AmpSim::type1ShortReply(0x81)); // Unknown1
    EXPECT_EQ(
        rxLines(),
        std::vector<std::string>{"Received unknown response message with timestamp: " + T + ".  Connection: " + id});
    // An unknown reply is neither counted nor stamped, and the link stays Disconnected.
    EXPECT_EQ(connection->UIP.RxMessageCount(), 0u);
    EXPECT_FALSE(connection->timeOfLastResponse.Get());
    EXPECT_TRUE(connection->UIP.TimeOfLastResponse().isEmpty());
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Disconnected);
}

TEST_F(RxType1, KeyReplyCountsStampsAndConnects)
{
    process(ampsim::AmpSim::type1ShortReply(0x82)); // BacklightOn
    EXPECT_EQ(rxLines(),
              std::vector<std::string>{"Received message: BacklightOn with timestamp: " + T + ". Connection: " + id});
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    // The last-response stamp comes from the clock (kT0 + 25 ms), not from the envelope.
    EXPECT_EQ(connection->timeOfLastResponse.Get(), kT0 + 25ms);
    EXPECT_EQ(connection->UIP.TimeOfLastResponse().toStdString(), logDateText(kT0 + 25ms));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    // A key reply sets neither the status stamp nor the LCD stamp.
    EXPECT_FALSE(connection->timeOfGetStatusResponse.Get());
    EXPECT_FALSE(connection->timeOfGetLCDResponse.Get());
}

TEST_F(RxType1, StatusWithAndWithoutAlarm)
{
    struct Row {
        const char* alarmCode;
        bool alarmBit;
    };
    // One pass with no alarm code and one with an alarm code. Each pass sets the opposite alarm
    // state first, so a change is visible.
    for (const Row& r : {Row{"N", false}, Row{"S", true}}) {
        SCOPED_TRACE(r.alarmCode);
        ampsim::Model model;
        model.operate = true;
        std::string text = ampsim::AmpSim::type1StatusText(model);
        // The alarm code is the last of the 21 fields.
        const auto lastComma = text.rfind(',', text.size() - 2);
        text = text.substr(0, lastComma + 1) + r.alarmCode + ",";
        // Start from the opposite alarm state.
        connection->flags->SetAlarm(r.alarmBit ? enumAlarmMode::NoAlarm : enumAlarmMode::Alarm);
        const auto before = connection->UIP.StatusMessageObj();
        const Colour alarmColourBefore = connection->UIP.AlarmColour();
        // Created anew in each pass, so a count of 1 means the record object was replaced exactly
        // once by this frame.
        SignalCount replaced(&connection->UIP, &UIProperties::StatusMessageObjChanged);

        process(ampsim::AmpSim::type1StatusFrame(text));

        // The status stamp is the receive time kT0, unlike the last-response stamp.
        EXPECT_EQ(connection->timeOfGetStatusResponse.Get(), kT0);
        EXPECT_EQ(connection->timeOfLastResponse.Get(), kT0 + 25ms);
        EXPECT_EQ(connection->flags->alarm(), r.alarmBit ? enumAlarmMode::Alarm : enumAlarmMode::NoAlarm);
        // Bit 0x80 of the flag byte follows the alarm state decoded from the status text.
        EXPECT_EQ((connection->flags->flags() & 0x80) != 0, r.alarmBit);
        // The alarm colour waits for the next display frame.
        EXPECT_EQ(connection->UIP.AlarmColour(), alarmColourBefore);
        EXPECT_EQ(replaced.count(), 1);
        EXPECT_NE(connection->UIP.StatusMessageObj(), before);
        EXPECT_TRUE(connection->UIP.StatusMessageObj()->MsgPresent());
        EXPECT_EQ(connection->UIP.StatusMessageObj()->Operate(), "Operate");
        EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    }
    // Two status frames leave four lines: a header and a payload dump for each.
    const auto lines = rxLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Received Status Message with timestamp: " + T + ". Connection: " + id);
    // The dump is lowercase hex with a blank after every byte, so even the last byte ends with a
    // space.
    EXPECT_EQ(lines[1].substr(0, 9), "2c 32 30 "); // ",20" as bytes, each with a blank
    EXPECT_EQ(lines[1].back(), ' ');
    // Both passes share one connection, so the count adds up across the loop.
    EXPECT_EQ(connection->UIP.RxMessageCount(), 2u);
}

TEST_F(RxType1, DisplayFrameUpdatesFlagsColoursKeysAndText)
{
    // The alarm starts set, so the red alarm colour has to come from the display frame itself.
    connection->flags->SetAlarm(enumAlarmMode::Alarm);
    const QByteArray wire = ampsim::AmpSim::fixture("type1/display_frame.bin");
    // The fixture's length is fixed because the matrix slice below relies on fixed offsets.
    ASSERT_EQ(wire.size(), 371);
    SignalCount lcd(&connection->UIP, &UIProperties::LCDContentChanged);

    clock->Set(kT0 + 25ms);
    connection->RxMsgProcessorType1(envelopeOf(wire, kT0));
    // Flags and colours are in place at once; the text follows as a queued job.
    EXPECT_EQ(connection->flags->flags(), 0x90);
    EXPECT_EQ(connection->UIP.OperateColour(), Colour::yellow());
    EXPECT_EQ(connection->UIP.AlarmColour(), Colour::red());
    // The text signal has not fired yet; it waits for the posted event.
    EXPECT_EQ(lcd.count(), 0);
    QCoreApplication::sendPostedEvents();

    // Bytes 9 to 368 are the 360-byte matrix that Type1_LCD::Decode turns into text. This matches
    // the dump line of 360 × 3 characters: two hex digits and a blank per byte.
    const std::vector<uint8_t> matrix(wire.begin() + 9, wire.begin() + 369);
    EXPECT_EQ(connection->UIP.LCDContent().toStdString(), Type1_LCD::Decode(matrix));
    EXPECT_FALSE(connection->UIP.LCDContent().isEmpty());
    // Three bytes of the fixture that the processor keeps as unknown.
    EXPECT_EQ(connection->UIP.unknownBytes(), QByteArray("\x12\x34\x56", 3));
    // The panel shares the connection's flags object rather than holding its own.
    EXPECT_EQ(connection->UIP.flags(), connection->flags);
    EXPECT_EQ(connection->T1flags.OperateMode, enumOperateMode::Operate);
    EXPECT_TRUE(connection->UIP.bOperateEnabled());
    EXPECT_TRUE(connection->UIP.bMinusEnabled());
    EXPECT_FALSE(connection->UIP.bAntennaEnabled());
    EXPECT_EQ(connection->timeOfGetLCDResponse.Get(), kT0);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);

    const auto lines = rxLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Received LCD Message with timestamp: " + T + ". Connection: " + id);
    EXPECT_EQ(lines[1].size(), 360u * 3);
    EXPECT_EQ(lines[2], "Hardware flags: 11101111. Connection: " + id);
    EXPECT_EQ(log.messages("Connection", "SetUIControls()"), std::vector<std::string>{"Flags=10010000"});
}

TEST_F(RxType1, ShortDisplayEchoLeavesPanelAlone)
{
    // Seeds the screen so the test can check that a one-byte echo leaves it unchanged.
    connection->UIP.setLCDContent("previous screen");
    process(ampsim::AmpSim::type1ShortReply(0x80)); // LCD, one byte
    EXPECT_EQ(connection->UIP.LCDContent(), "previous screen");
    // A one-byte LCD reply counts and connects, but it sets no flags or colours and no LCD stamp.
    EXPECT_EQ(connection->flags->flags(), 0);
    EXPECT_EQ(connection->UIP.TxRxColour(), Colour::clear());
    EXPECT_EQ(connection->UIP.OperateColour(), Colour::clear());
    EXPECT_FALSE(connection->timeOfGetLCDResponse.Get());
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
}

TEST_F(RxType1, ReplyWhileClosedIsCountedButDoesNotConnect)
{
    // While the interface is closed, replies are counted and stamped but their contents are not
    // applied.
    connection->state.setState(enumStateModelStates::InterfaceClosed);
    const auto record = connection->UIP.StatusMessageObj();
    connection->UIP.setLCDContent("last screen");
    process(ampsim::AmpSim::type1StatusFrame(ampsim::AmpSim::type1StatusText({})));
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_EQ(connection->timeOfLastResponse.Get(), kT0 + 25ms);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    // Its contents are dropped.
    EXPECT_EQ(connection->UIP.StatusMessageObj(), record);
    EXPECT_EQ(connection->flags->flags(), 0);
    EXPECT_FALSE(connection->timeOfGetStatusResponse.Get());
    process(ampsim::AmpSim::fixture("type1/display_frame.bin"));
    EXPECT_EQ(connection->UIP.LCDContent(), "last screen");
    EXPECT_EQ(connection->flags->flags(), 0);
    EXPECT_EQ(connection->UIP.OperateColour(), Colour::clear());
    EXPECT_EQ(connection->UIP.RxMessageCount(), 2u);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    // Index 1 is the LCD header, so the dropped status frame left only its header line and no
    // dump.
    EXPECT_EQ(rxLines()[1], "Received LCD Message with timestamp: " + T + ". Connection: " + id);
    // A late Off does not run the close again.
    process(ampsim::AmpSim::type1ShortReply(0x0A));
    EXPECT_EQ(connection->UIP.RxMessageCount(), 3u);
    EXPECT_FALSE(log.contains("Connection closed by Off Response"));
    EXPECT_FALSE(connection->stopTimedMessage());
}

// The Off reply on each path.
class RxType1Off : public RxType1 {
protected:
    // A real serial link on a pseudo-terminal, so the modem lines are live.
    void openSerial()
    {
        // Points the connection at the pseudo-terminal's slave side so Start can open a real port.
        row->setInterface(pty.slavePath().toStdString());
        // Raised at Start, so that dropping them shows.
        row->setRaiseRTS(true);
        row->setRaiseDTR(true);
        // The recording modem lines must be installed before Start so that later drops reach them.
        connection->serial.setModemLines(lines);
        ASSERT_TRUE(connection->Start());
        QCoreApplication::sendPostedEvents();
        // Clears what Start recorded, so the tests see only the calls made by the Off reply.
        lines->clear();
    }

    linktest::PtyPair pty;
    std::shared_ptr<linktest::RecordingModemLines> lines = std::make_shared<linktest::RecordingModemLines>();
};

TEST_F(RxType1Off, SleepOnSerialDropsTheLinesAndKeepsTheLinkOpen)
{
    openSerial();
    connection->setKeepInterfaceOpen(true);
    // With keepInterfaceOpen set, the Off reply is handled as a sleep.
    process(ampsim::AmpSim::type1ShortReply(0x0A));
    // RTS is dropped before DTR.
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"RTS-", "DTR-"}));
    // A sleep leaves the state Disconnected, even though a counted reply would normally connect.
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Disconnected); // not Connected
    EXPECT_TRUE(connection->serial.State());
    EXPECT_FALSE(connection->stopTimedMessage());
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_FALSE(log.contains("Connection closed by Off Response"));
    // Ends the run that openSerial started.
    connection->Stop();
}

TEST_F(RxType1Off, SleepOnNetworkChangesNothingButTheCounters)
{
    // A network connection needs no port or modem lines, so openSerial is not used.
    connection = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                              enumInterfaceType::Network, log.logger(), clock);
    connection->setDbConnection(row);
    // Starting Connected shows that the sleep does not change the state.
    connection->state.setState(enumStateModelStates::Connected);
    connection->setKeepInterfaceOpen(true);
    process(ampsim::AmpSim::type1ShortReply(0x0A));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_EQ(connection->timeOfLastResponse.Get(), kT0 + 25ms);
    EXPECT_FALSE(connection->stopTimedMessage());
}

TEST_F(RxType1Off, StopOnSerialClosesInOrder)
{
    openSerial();
    std::vector<enumStateModelStates> states;
    // Records every state change, so the test can check that the close produced exactly one.
    QObject::connect(&connection->state, &StateModel::StateChanged,
                     [&](enumStateModelStates s) { states.push_back(s); });
    // The streams are fetched before the Off reply, so the test can check that the close finished
    // them.
    const auto requests = connection->requestMessageStream();
    const auto responses = connection->responseMessageStream();

    process(ampsim::AmpSim::type1ShortReply(0x0A));

    // The lines were dropped before the port closed.
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"RTS-", "DTR-"})); // while the port was open
    EXPECT_FALSE(connection->serial.State());
    EXPECT_TRUE(connection->stopTimedMessage());
    EXPECT_TRUE(requests->isFinished());
    EXPECT_TRUE(responses->isFinished());
    // The link goes straight to InterfaceClosed, with no intermediate state.
    EXPECT_EQ(states, (std::vector<enumStateModelStates>{enumStateModelStates::InterfaceClosed}));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    const auto logged = rxLines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Received Off Message with timestamp: " + T + ". Connection: " + id);
    EXPECT_EQ(logged[1], "Connection closed by Off Response. State: InterfaceClosed, Connection: " + id);
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
}

} // namespace
