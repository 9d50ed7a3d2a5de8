// Type 2 reply processing on real frame bytes cut out by the real extractor.

#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_RxMessageExtraction.h"
#include "codec/Type2_SPEEStatus.h"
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

// A fixed instant with a nonzero millisecond part. The receive time and the clock's later reading
// stay distinct.
const TimePoint kT0 = TimePoint{} + std::chrono::hours(24 * 20000) + 456ms;

// Cuts the frame with the real Type 2 extractor. A failure is recorded, and an empty frame is used
// so the test keeps running.
RxEnvelopePtr envelopeOf(const QByteArray& wire, TimePoint received)
{
    RxBuffer buffer;
    buffer.bytes.append(std::span(reinterpret_cast<const uint8_t*>(wire.constData()), std::size_t(wire.size())));
    auto frame = Type2_RxMessageExtraction().Extract(buffer);
    EXPECT_TRUE(frame.has_value());
    return std::make_shared<const RxMessageEnvelope>(frame.value_or(Type2_SPEERx()), received);
}

// The fixture with the alarm bit (0x08) of the state byte set.
QByteArray withAlarm(QByteArray wire)
{
    // Sets the 0x08 bit in byte 5 while keeping the other bits of that byte.
    wire[5] = static_cast<char>(static_cast<uint8_t>(wire[5]) | 0x08);
    // The checksum is recomputed because the extractor is fed the changed frame.
    uint8_t sum = 0;
    // The checksum is the 8-bit wrapping sum of the 30 bytes at index 4 to 33, stored at index 34.
    // The frame must be at least 35 bytes long.
    for (int i = 4; i < 4 + 30; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(wire[i]));
    wire[34] = static_cast<char>(sum);
    return wire;
}

class RxType2 : public ::testing::Test {
protected:
    RxType2()
    {
        // Type 2 processing is tied to the protocol; the decoder and renderer below use the same
        // one.
        connection = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::Expert1kfaRev20,
                                                  enumInterfaceType::Serial, log.logger(), clock);
        connection->setTickSource(std::make_shared<ManualTickSource>());
        row = DBSchemaV1::DBModelConnection::make();
        connection->setDbConnection(row);
        connection->state.setState(enumStateModelStates::Disconnected);
        id = connection->ConnectionID.toString();
        T = logDateText(kT0);
    }

    // Processes without running posted events, so a test can see what is applied at once and what
    // is queued.
    void processOnly(const QByteArray& wire)
    {
        // The clock runs 40 ms ahead of the receive time, so the last-response stamp differs from
        // kT0.
        clock->Set(kT0 + 40ms);
        connection->RxMsgProcessorType2(envelopeOf(wire, kT0));
    }
    void process(const QByteArray& wire)
    {
        processOnly(wire);
        QCoreApplication::sendPostedEvents();
    }

    // Only the lines logged by RxMsgProcessorType2.
    std::vector<std::string> rxLines() { return log.messages("Connection", "RxMsgProcessorType2()"); }

    TestLog log;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kT0);
    std::unique_ptr<Connection> connection;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row;
    std::string id;
    std::string T;
};

TEST_F(RxType2, AckCountsStampsConnectsAndTouchesNothingElse)
{
    connection->UIP.setLCDContent("screen");
    const auto record = connection->UIP.StatusMessageObj();
    // A frame whose payload is the single byte 0x06, logged as ACK.
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    EXPECT_EQ(rxLines(),
              std::vector<std::string>{"Received message: ACK with timestamp: " + T + ". Connection: " + id});
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_EQ(connection->timeOfLastResponse.Get(), kT0 + 40ms);
    EXPECT_EQ(connection->UIP.TimeOfLastResponse().toStdString(), logDateText(kT0 + 40ms));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    EXPECT_EQ(connection->UIP.LCDContent(), "screen");
    EXPECT_EQ(connection->UIP.StatusMessageObj(), record);
    // The ACK leaves the record unfilled and the panel keys off.
    EXPECT_FALSE(record->MsgPresent());
    EXPECT_EQ(connection->flags->flags(), 0);
    EXPECT_FALSE(connection->UIP.bTuneEnabled());
}

TEST_F(RxType2, WorkedStatusFillsRecordFlagsColoursAndDisplay)
{
    const QByteArray wire = ampsim::AmpSim::fixture("type2/operate1.bin");
    ASSERT_EQ(wire.size(), 35);
    const auto record = connection->UIP.StatusMessageObj();
    SignalCount replaced(&connection->UIP, &UIProperties::StatusMessageObjChanged);

    processOnly(wire);
    // Flags, colours and keys first; the record and the text are queued.
    EXPECT_EQ(connection->flags->flags(), 0x10);
    EXPECT_EQ(connection->UIP.OperateColour(), Colour::yellow());
    EXPECT_TRUE(connection->UIP.bOperateEnabled());
    // The record and the text are still untouched at this point.
    EXPECT_FALSE(record->MsgPresent());
    EXPECT_TRUE(connection->UIP.LCDContent().isEmpty());
    QCoreApplication::sendPostedEvents();

    // Type 2 fills the same record object in place; no replacement signal fires. Type 1 instead
    // swaps in a new record.
    EXPECT_EQ(connection->UIP.StatusMessageObj(), record);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(record->Model(), "SPE Expert 1K-FA");
    EXPECT_EQ(record->Operate(), "Operate");
    EXPECT_EQ(record->Band(), "20 m");
    EXPECT_EQ(record->PowerLevel(), "FULL");
    EXPECT_EQ(record->VPA(), "48.2");
    EXPECT_EQ(record->Alarm(), "No alarm");

    // The text is the renderer's picture of the same status.
    Type2_SPEEStatus status(envelopeOf(wire, kT0)->Type2, enumInterfaceProtocols::Expert1kfaRev20);
    status.Decode();
    Type2_LCDProcessor renderer(enumInterfaceProtocols::Expert1kfaRev20);
    const std::string expected = Type2_LCDProcessor::lcdText(renderer.renderScreen(status, 0));
    EXPECT_EQ(connection->UIP.LCDContent().toStdString(), expected);
    // Seven newlines mean eight text lines.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 7);

    EXPECT_EQ(rxLines(),
              std::vector<std::string>{"Received Status message with timestamp: " + T + ". Connection: " + id});
    EXPECT_EQ(log.messages("Connection", "SetUIControls()"), std::vector<std::string>{"Flags=00010000"});
    // A Type 2 status frame sets neither the status stamp nor the LCD stamp.
    EXPECT_FALSE(connection->timeOfGetStatusResponse.Get());
    EXPECT_FALSE(connection->timeOfGetLCDResponse.Get());
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);

    // The same status again notifies no panel field but the time.
    SignalCount lcd(&connection->UIP, &UIProperties::LCDContentChanged);
    SignalCount band(record.get(), &ObservableStatusMessage::BandChanged);
    SignalCount operate(&connection->UIP, &UIProperties::OperateColourChanged);
    // The same frame again: the test expects no change signals, only another count.
    process(wire);
    EXPECT_EQ(lcd.count() + band.count() + operate.count(), 0);
    EXPECT_EQ(connection->UIP.RxMessageCount(), 2u);
}

TEST_F(RxType2, AlarmStatusLightsTheAlarmAtOnce)
{
    processOnly(withAlarm(ampsim::AmpSim::fixture("type2/operate1.bin")));
    // 0x90 is the alarm bit 0x80 together with 0x10 from the operate fixture.
    EXPECT_EQ(connection->flags->flags(), 0x90);
    // The alarm colour is lit at once, before any posted event runs. In Type 1 the alarm colour
    // waits for the next display frame.
    EXPECT_EQ(connection->UIP.AlarmColour(), Colour::red());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(connection->UIP.StatusMessageObj()->Alarm(), "Yes");
}

TEST_F(RxType2, AlarmHistoryScreenEnablesMinusAndPlus)
{
    process(ampsim::AmpSim::fixture("type2/alarm_history.bin"));
    // Guards the premise that this fixture sets none of the mode bits in 0x78.
    ASSERT_EQ(connection->flags->flags() & 0x78, 0) << int(connection->flags->flags());
    EXPECT_TRUE(connection->UIP.bMinusEnabled());
    EXPECT_TRUE(connection->UIP.bPlusEnabled());
    // Any other screen with no mode bit leaves them off.
    process(ampsim::AmpSim::fixture("type2/standby.bin"));
    ASSERT_EQ(connection->flags->flags() & 0x78, 0);
    EXPECT_FALSE(connection->UIP.bMinusEnabled());
    EXPECT_FALSE(connection->UIP.bPlusEnabled());
}

TEST_F(RxType2, OneByteStatusKeepsARealAlarm)
{
    process(withAlarm(ampsim::AmpSim::fixture("type2/operate1.bin")));
    const QString screen = connection->UIP.LCDContent();
    const auto record = connection->UIP.StatusMessageObj()->record();
    ASSERT_EQ(connection->UIP.AlarmColour(), Colour::red());

    // A status frame whose payload is one byte, 0xA0, too short to decode.
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\xA0')));
    // The flags keep the earlier alarm, so the red colour stays lit.
    EXPECT_EQ(connection->flags->flags(), 0x90);
    EXPECT_EQ(connection->UIP.AlarmColour(), Colour::red());
    EXPECT_EQ(connection->UIP.LCDContent(), screen);
    EXPECT_EQ(connection->UIP.StatusMessageObj()->record(), record);
    EXPECT_EQ(connection->UIP.RxMessageCount(), 2u);
    const auto lines = rxLines();
    // The full frame logged one line; the one-byte frame logged its header and the not-decoded
    // note.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Received Status message with timestamp: " + T + ". Connection: " + id);
    EXPECT_EQ(lines[2], "Status message with a payload of 1 bytes, not decoded. Connection: " + id);
}

TEST_F(RxType2, AcknowledgementAfterStopWithOffClosesTheLink)
{
    linktest::PtyPair pty;
    row->setInterface(pty.slavePath().toStdString());
    // With sendOffCmd set, Stop queues an Off command instead of closing at once.
    row->setSendOffCmd(true);
    ASSERT_TRUE(connection->Start());
    QCoreApplication::sendPostedEvents();

    // Before Stop an ACK is just an ACK.
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);

    ASSERT_TRUE(connection->Stop()); // queues Off, leaves the link open
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    // A status reply to an earlier poll is no answer to the Off.
    process(ampsim::AmpSim::fixture("type2/standby.bin"));
    // Only an acknowledgement answers a queued Off; a status frame does not.
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    std::vector<enumStateModelStates> states;
    QObject::connect(&connection->state, &StateModel::StateChanged,
                     [&](enumStateModelStates s) { states.push_back(s); });
    // A NAK counts as the acknowledgement here.
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x15'))); // NAK
    EXPECT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_EQ(
        states,
        (std::vector<enumStateModelStates>{enumStateModelStates::Disconnected, enumStateModelStates::InterfaceClosed}));
    // The ACK, the status frame and the NAK are all counted.
    EXPECT_EQ(connection->UIP.RxMessageCount(), 3u);
    EXPECT_FALSE(connection->serial.State());
    EXPECT_TRUE(connection->responseMessageStream()->isFinished());
    EXPECT_EQ(rxLines().back(), "Connection closed by Off Response. State: InterfaceClosed, Connection: " + id);
}

TEST_F(RxType2, AcknowledgementClosesOnlyAfterStopQueuedOff)
{
    linktest::PtyPair pty;
    row->setInterface(pty.slavePath().toStdString());
    row->setSendOffCmd(true);
    ASSERT_TRUE(connection->Start());
    QCoreApplication::sendPostedEvents();

    // The poll task's stop flag alone is no Off command.
    connection->setStopTimedMessage(true);
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);

    // The Off of a sleep keeps the link open, also after Stop queued Off.
    connection->setKeepInterfaceOpen(true);
    ASSERT_TRUE(connection->Stop());
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    EXPECT_TRUE(connection->serial.State());

    // A new run forgets the Off of the last one.
    connection->setKeepInterfaceOpen(false);
    // With keepInterfaceOpen cleared, this Stop queues an Off that closes on the next ACK.
    ASSERT_TRUE(connection->Stop());
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    ASSERT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    // The fresh Start clears the last run's Off, so the next ACK only connects.
    ASSERT_TRUE(connection->Start());
    QCoreApplication::sendPostedEvents();
    process(ampsim::AmpSim::type2Frame(QByteArray(1, '\x06')));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    // Ends the run started above.
    connection->Stop();
}

TEST_F(RxType2, StatusWhileClosedIsCountedButNotApplied)
{
    connection->state.setState(enumStateModelStates::InterfaceClosed);
    const auto record = connection->UIP.StatusMessageObj()->record();
    process(withAlarm(ampsim::AmpSim::fixture("type2/operate1.bin")));
    EXPECT_EQ(connection->UIP.RxMessageCount(), 1u);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::InterfaceClosed);
    // The alarm bit in the frame is not applied while closed.
    EXPECT_EQ(connection->flags->flags(), 0);
    EXPECT_EQ(connection->UIP.AlarmColour(), Colour::clear());
    EXPECT_TRUE(connection->UIP.LCDContent().isEmpty());
    EXPECT_EQ(connection->UIP.StatusMessageObj()->record(), record);
    // A status frame received while closed still logs its header line.
    EXPECT_EQ(rxLines(),
              std::vector<std::string>{"Received Status message with timestamp: " + T + ". Connection: " + id});
}

} // namespace
