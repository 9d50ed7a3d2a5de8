// A serial Connection against the amplifier simulator on a pseudo-terminal:
// start and stop with their log lines, strict request order, every reply
// frame handed to the main thread, modem-line order, the Off command and
// its guard, open/close rounds under a flood, a flooding device held back,
// and a device that goes away and comes back.

#include "link/Connection.h"
#include "link/PollScheduler.h"

#include "connection_test_util.h"
#include "flood_frames.h"
#include "peers/ampsim/AmpSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <poll.h>

#include <filesystem>
#include <thread>

using namespace linktest;
using namespace std::chrono_literals;

namespace {

using Row = DBSchemaV1::DBModelConnection;

class SerialConnectionTest : public ::testing::Test {
protected:
    void make(ampsim::Family family)
    {
        sim = std::make_unique<ampsim::AmpSim>(family);
        path = sim->startPty();
        ASSERT_FALSE(path.empty());
        row = Row::make();
        row->setInterface(path);
        row->setBitRate(12345);
        const auto protocol = family == ampsim::Family::Type1 ? enumInterfaceProtocols::ExpertDefault
                                                              : enumInterfaceProtocols::Expert1kfaRev20;
        conn = std::make_unique<Connection>(qvstore::Uuid::random(), protocol, enumInterfaceType::Serial, log.logger());
        conn->serial.setModemLines(lines);
        conn->setTickSource(ticks); // never ticked: no polls unless a test queues them
        conn->setDbConnection(row);
        conn->setRxTap([this](const RxEnvelopePtr& e) { frames.push_back(e); });
        id = conn->ConnectionID.toString();
    }

    void TearDown() override
    {
        if (conn && conn->state.State() != enumStateModelStates::InterfaceClosed)
            conn->Stop();
        spin(20ms);
        conn.reset();
        if (sim)
            sim->stop();
    }

    std::vector<std::string> connectionLines(const std::string& function)
    {
        return log.messages("Connection", function);
    }

    TestLog log;
    std::unique_ptr<ampsim::AmpSim> sim;
    std::string path;
    std::shared_ptr<Row> row;
    std::shared_ptr<RecordingModemLines> lines = std::make_shared<RecordingModemLines>();
    std::shared_ptr<ManualTickSource> ticks = std::make_shared<ManualTickSource>();
    std::unique_ptr<Connection> conn;
    std::vector<RxEnvelopePtr> frames;
    std::string id;
};

TEST_F(SerialConnectionTest, StartAndStopLogTheirLinesAndEndAtInterfaceClosed)
{
    make(ampsim::Family::Type1);
    ASSERT_TRUE(conn->Start());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::Disconnected);
    EXPECT_EQ(conn->ConnectAttempts(), 0u);
    EXPECT_EQ(conn->serial.bitRate(), enumSerialBitRate::B115200); // 12345 is no rate of the list
    // The tasks log their start once the main loop turns.
    ASSERT_TRUE(waitUntil([&] { return log.contains("Starting to send timed messages. Connection: " + id); }));
    EXPECT_EQ(connectionLines("Start()"),
              (std::vector<std::string>{
                  "Attempting to open serial interface: " + path + " Connection: " + id,
                  "Starting Rx message AsyncStream. Connection: " + id,
                  "Starting AsyncStream Producer/Consumer stream. Connection: " + id,
                  "Starting to send timed messages. Connection: " + id,
              }));
    EXPECT_TRUE(log.contains("Serial Configure(): Bitrate=115200, Databits=Eight, Parity=None, Stopbits=One, "
                             "FlowCtrl=None, Success=true"));
    EXPECT_TRUE(log.contains("Connection connectionState(): AlertLevel: Nominal, State: Connected, EventID: "
                             "Connected, EventMsg: Connected"));

    // Standard output stays quiet: the streams' end goes to the log.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_FALSE(conn->serial.State());
    EXPECT_TRUE(conn->stopTimedMessage());
    ASSERT_TRUE(waitUntil(
        [&] { return conn->requestMessageStream()->hasEnded() && conn->responseMessageStream()->hasEnded(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(conn->Stop()); // already closed
    EXPECT_EQ(connectionLines("Stop()"),
              (std::vector<std::string>{
                  "sendOffCmd: false, state: Disconnected, Connection: " + id,
                  "Connection closed. State: InterfaceClosed, Connection: " + id,
                  "sendOffCmd: false, state: InterfaceClosed, Connection: " + id,
                  "Connection closed. State: InterfaceClosed, Connection: " + id,
              }));
    EXPECT_EQ(connectionLines("asyncStreamConsumer()"),
              (std::vector<std::string>{"Stream terminated: finished. Connection: " + id,
                                        "Task exit. Stopped waiting on Tx stream objects, Connection: " + id}));
    EXPECT_EQ(connectionLines("RxMsgProcessor()"),
              (std::vector<std::string>{"Stream terminated: finished. Connection: " + id,
                                        "Task exit. Stopped wating on Rx stream messages.  Connection: " + id}));
    EXPECT_TRUE(log.contains("DEBUG Main Connection RxMsgProcessor(): Stream terminated: finished. Connection: " + id));
    EXPECT_TRUE(log.contains("await on asyncStreamConsumer() complete. Connection: " + id));
    EXPECT_TRUE(log.contains("await on RxMsgProcessor() complete. Connection: " + id));

    // A request after the close goes nowhere.
    EXPECT_TRUE(conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate));
    spin(30ms);
    EXPECT_EQ(sim->requestCount(), 0u);

    // And the connection starts again.
    ASSERT_TRUE(conn->Start());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::Disconnected);
}

TEST_F(SerialConnectionTest, RequestsLeaveInQueueOrderAndEveryReplyReachesTheMainThread)
{
    make(ampsim::Family::Type1);
    sim->setChunking(5, 1ms);       // replies split over many reads
    sim->setNoiseBeforeReplies(13); // and garbage between them
    ASSERT_TRUE(conn->Start());
    using R = enumRequestMessageType;
    const std::vector<std::pair<enumRequestPriority, R>> queued = {
        {enumRequestPriority::Routine, R::GetStatus}, {enumRequestPriority::Urgent, R::Operate},
        {enumRequestPriority::Routine, R::GetLCD},    {enumRequestPriority::Urgent, R::BandPlus},
        {enumRequestPriority::Urgent, R::Antenna},    {enumRequestPriority::Routine, R::GetStatus},
        {enumRequestPriority::Urgent, R::Tune},       {enumRequestPriority::Routine, R::GetLCD},
    };
    for (const auto& [priority, request] : queued)
        conn->QueueRequest(priority, request);

    ASSERT_TRUE(waitUntil([&] { return frames.size() >= queued.size(); }));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x90, 0x0D, 0x80, 0x03, 0x04, 0x90, 0x09, 0x80}));
    EXPECT_EQ(conn->UIP.TxMessageCount(), queued.size());

    std::vector<Type1_enumResponseID> seen;
    for (const auto& f : frames) {
        EXPECT_TRUE(f->containsMessage);
        seen.push_back(f->Type1.Operation);
    }
    using A = Type1_enumResponseID;
    EXPECT_EQ(seen,
              (std::vector<A>{A::Status, A::Operate, A::LCD, A::BandPlus, A::Antenna, A::Status, A::Tune, A::LCD}));
    EXPECT_EQ(sim->model().band, 6);
    const auto sending = connectionLines("asyncStreamConsumer()");
    ASSERT_GE(sending.size(), 2u);
    EXPECT_EQ(sending[0], "Sending message: Status, Connection: " + id);
    EXPECT_EQ(sending[1], "Sending message: Operate, Connection: " + id);
    EXPECT_TRUE(conn->timeOfLastRequest.Get().has_value());
}

TEST_F(SerialConnectionTest, FramesCutFromSplitDeliveriesInOrder)
{
    make(ampsim::Family::Type1);
    sim->setSilent(true);
    ASSERT_TRUE(conn->Start());
    const QByteArray status = ampsim::AmpSim::type1StatusFrame(ampsim::AmpSim::type1StatusText({}));
    const QByteArray key = ampsim::AmpSim::type1ShortReply(0x0D);
    const QByteArray display = ampsim::AmpSim::type1DisplayFrame(0xEF);

    // Two whole frames and the first part of a third ...
    conn->connectionReceivedData(status + key + display.left(100));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 2; }));
    spin(10ms);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->Type1.Operation, Type1_enumResponseID::Status);
    EXPECT_EQ(frames[1]->Type1.Operation, Type1_enumResponseID::Operate);
    // ... whose rest comes in two more deliveries.
    conn->connectionReceivedData(display.mid(100, 200));
    spin(10ms);
    EXPECT_EQ(frames.size(), 2u);
    conn->connectionReceivedData(display.mid(300));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 3; }));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2]->Type1.Operation, Type1_enumResponseID::LCD);
    EXPECT_EQ(frames[2]->Type1.flags, 0xEF);
    EXPECT_EQ(conn->RxByteBuffer.bytes.readableBytes(), 0u);
    EXPECT_EQ(conn->RxByteBuffer.bytes.readerIndex(), 0u);

    // A part left when the link closes waits in front of the next run's bytes.
    conn->connectionReceivedData(status.left(30));
    ASSERT_TRUE(conn->Stop());
    ASSERT_TRUE(conn->Start());
    conn->connectionReceivedData(status.mid(30));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 4; }));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[3]->Type1.Operation, Type1_enumResponseID::Status);
}

TEST_F(SerialConnectionTest, RepliesStillQueuedWhenTheLinkClosesAreCountedButNotApplied)
{
    make(ampsim::Family::Type1);
    sim->setSilent(true);
    ASSERT_TRUE(conn->Start());
    const auto recordBefore = conn->UIP.StatusMessageObj();
    // Handed over, but not yet processed when Stop closes the link.
    conn->connectionReceivedData(ampsim::AmpSim::type1ShortReply(0x0D)
                                 + ampsim::AmpSim::type1StatusFrame(ampsim::AmpSim::type1StatusText({})));
    ASSERT_TRUE(conn->Stop());
    ASSERT_TRUE(waitUntil([&] { return conn->responseMessageStream()->hasEnded(); }));
    EXPECT_EQ(frames.size(), 2u);
    // Logged and counted, yet the link stays closed and the status record
    // and alarm flag stay as the close left them.
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_EQ(conn->UIP.RxMessageCount(), 2u);
    EXPECT_TRUE(conn->timeOfLastResponse.Get().has_value());
    EXPECT_EQ(conn->UIP.StatusMessageObj(), recordBefore);
    EXPECT_FALSE(conn->timeOfGetStatusResponse.Get().has_value());
    EXPECT_EQ(conn->flags->flags(), 0);
    const auto rx = connectionLines("RxMsgProcessorType1()");
    ASSERT_EQ(rx.size(), 2u);
    EXPECT_NE(rx[1].find("Received Status Message with timestamp: "), std::string::npos);

    // While open, the same frames are processed.
    ASSERT_TRUE(conn->Start());
    conn->connectionReceivedData(ampsim::AmpSim::type1ShortReply(0x0D));
    ASSERT_TRUE(waitUntil([&] { return conn->UIP.RxMessageCount() == 1; }));
    EXPECT_EQ(conn->state.State(), enumStateModelStates::Connected);
}

TEST_F(SerialConnectionTest, StatusRecordsTransportEventsAndAnEmptyDelivery)
{
    make(ampsim::Family::Type1);
    const StatusDescriptor initial = conn->status();
    EXPECT_EQ(initial, StatusDescriptor{});
    EXPECT_EQ(initial.AlertLevel, enumCMAlertLevel::Nominal);
    EXPECT_EQ(initial.State, enumInfoMessages::Closed);
    EXPECT_EQ(initial.EventID, enumInfoMessages::Closed);

    conn->connectionReceivedData(QByteArray());
    StatusDescriptor s = conn->status();
    EXPECT_EQ(s.AlertLevel, enumCMAlertLevel::Alarm);
    EXPECT_EQ(s.State, enumInfoMessages::Connected);
    EXPECT_EQ(s.EventID, enumInfoMessages::RxBufferFailure);
    EXPECT_EQ(s.EventMsg, "Appending to RxByteBuffer failed");
    EXPECT_EQ(connectionLines("connectionReceivedData()"),
              (std::vector<std::string>{"Appending to RxByteBuffer failed", "Received 0 Bytes: "}));

    conn->connectionSentData(QByteArray("\x55\x0a", 2));
    s = conn->status();
    EXPECT_EQ(s.EventID, enumInfoMessages::SentData);
    EXPECT_EQ(s.EventMsg, "Sent Data");
    EXPECT_EQ(s.txByteCount, 2);
    EXPECT_EQ(connectionLines("connectionSentData()"), (std::vector<std::string>{"Sent 2 Bytes: 55 0a "}));

    conn->connectionState(enumCMAlertLevel::Critical, enumInfoMessages::Failed, QStringLiteral("gone"));
    s = conn->status();
    EXPECT_EQ(s.State, enumInfoMessages::Failed);
    EXPECT_EQ(s.EventID, enumInfoMessages::Failed);
    EXPECT_EQ(s.txByteCount, 2);                                           // counts stay
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed); // link state untouched
}

TEST_F(SerialConnectionTest, Type2RequestWithoutACodeSendsAndLogsNothing)
{
    make(ampsim::Family::Type2);
    ASSERT_TRUE(conn->Start());
    conn->QueueRequest(enumRequestPriority::Routine, enumRequestMessageType::GetLCD);
    conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::BacklightOn);
    conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::ResetFull);
    conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate);
    conn->QueueRequest(enumRequestPriority::Routine, enumRequestMessageType::GetStatus);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 2; }));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x1C, 0x81}));
    EXPECT_EQ(connectionLines("asyncStreamConsumer()"),
              (std::vector<std::string>{"Sending message: Operate, Connection: " + id,
                                        "Sending message: RCUOff, Connection: " + id}));
    EXPECT_EQ(conn->UIP.TxMessageCount(), 2u);
    EXPECT_EQ(frames[0]->Type2.Operation, Type2_enumResponseID::ACK);
    EXPECT_EQ(frames[1]->Type2.Operation, Type2_enumResponseID::Status);
}

TEST_F(SerialConnectionTest, ModemLinesFollowOpenPowerControlAndClose)
{
    make(ampsim::Family::Type1);
    row->setRaiseRTS(true);
    row->setRaiseDTR(true);
    row->setDropRTS(true);
    row->setDropDTR(true);
    ASSERT_TRUE(conn->Start());
    // Open drops DTR then RTS, configure does the same (already low), then
    // power-on raises RTS before DTR.
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"DTR-", "RTS-", "set", "set", "RTS+", "DTR+"}));
    EXPECT_EQ(connectionLines("PowerCtrl()"),
              (std::vector<std::string>{"Raising RTS. Connection: " + id, "Raising DTR. Connection: " + id}));

    // The sleep operation forces both lines whatever the row says.
    lines->clear();
    row->setDropRTS(false);
    row->setDropDTR(false);
    conn->PowerCtrl(false, true);
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"RTS-", "DTR-"}));
    conn->PowerCtrl(true, false);

    // The close drops the configured lines while the port is still open.
    // (A device that went away has none left to drop: SerialReopenTest.)
    row->setDropDTR(true);
    lines->clear();
    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"DTR-"}));
    EXPECT_FALSE(conn->serial.State());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);

    // A closed port: the lines are logged but not touched.
    lines->clear();
    conn->PowerCtrl(false, true);
    EXPECT_TRUE(lines->calls().empty());
}

TEST_F(SerialConnectionTest, NoWakeLinesMeansNoLineChangeBeyondOpen)
{
    make(ampsim::Family::Type1);
    ASSERT_TRUE(conn->Start());
    EXPECT_EQ(lines->calls(), (std::vector<std::string>{"DTR-", "RTS-", "set", "set"}));
    EXPECT_TRUE(connectionLines("PowerCtrl()").empty());
}

TEST_F(SerialConnectionTest, AFailedOpenLeavesTheLinkClosed)
{
    make(ampsim::Family::Type1);
    row->setInterface("/nonexistent/ttyQ9");
    EXPECT_FALSE(conn->Start());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_FALSE(conn->requestMessageStream());
    ASSERT_TRUE(conn->responseMessageStream());
    EXPECT_TRUE(conn->responseMessageStream()->isFinished());
    EXPECT_TRUE(log.contains("ERROR Main Connection Start(): Open of serial interface failed. Connection: " + id));
    EXPECT_TRUE(conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate));

    // A device that another opener holds is refused at once as well.
    Serial holder(log.logger());
    holder.setModemLines(lines);
    ASSERT_TRUE(holder.Open(QString::fromStdString(path), enumSerialRWMode::readWrite));
    row->setInterface(path);
    EXPECT_FALSE(conn->Start());
    holder.Close();
    EXPECT_TRUE(conn->Start());
}

TEST_F(SerialConnectionTest, StopWithOffWaitsForTheReplyThenCloses)
{
    make(ampsim::Family::Type1);
    row->setSendOffCmd(true);
    ASSERT_TRUE(conn->Start());
    const auto before = conn->state.State();
    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(conn->state.State(), before); // open until the Off reply
    EXPECT_TRUE(conn->stopTimedMessage());
    ASSERT_TRUE(waitUntil([&] { return conn->state.State() == enumStateModelStates::InterfaceClosed; }, 20s));
    // Closed by the reply, not by the guard.
    EXPECT_FALSE(log.contains("Off reply not received"));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x0A}));
    EXPECT_EQ(connectionLines("Stop()"),
              (std::vector<std::string>{
                  "sendOffCmd: true, state: Disconnected, Connection: " + id,
                  "Sending 'Off' command to amplifier. Connection: " + id,
                  "Connection closed. State: Disconnected, Connection: " + id,
              }));
    EXPECT_FALSE(conn->serial.State());
}

TEST_F(SerialConnectionTest, Type2StopWithOffClosesOnTheAcknowledgement)
{
    make(ampsim::Family::Type2);
    row->setSendOffCmd(true);
    ASSERT_TRUE(conn->Start());
    std::vector<enumStateModelStates> states;
    QObject::connect(&conn->state, &StateModel::StateChanged, [&](enumStateModelStates s) { states.push_back(s); });
    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::Disconnected); // open until the answer
    // The amplifier's ACK closes the link, not the guard.
    ASSERT_TRUE(waitUntil([&] { return conn->state.State() == enumStateModelStates::InterfaceClosed; }, 20s));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x18}));
    EXPECT_EQ(states, std::vector<enumStateModelStates>{enumStateModelStates::InterfaceClosed});
    EXPECT_EQ(connectionLines("RxMsgProcessorType2()").back(),
              "Connection closed by Off Response. State: InterfaceClosed, Connection: " + id);
    EXPECT_FALSE(log.contains("Off reply not received"));
    EXPECT_FALSE(conn->serial.State());
    EXPECT_EQ(conn->UIP.RxMessageCount(), 1u);
}

TEST_F(SerialConnectionTest, StopWithOffClosesASilentAmplifierAfterTheGuard)
{
    make(ampsim::Family::Type1);
    sim->setSilent(true);
    row->setSendOffCmd(true);
    ASSERT_TRUE(conn->Start());
    ASSERT_TRUE(conn->Stop());
    EXPECT_NE(conn->state.State(), enumStateModelStates::InterfaceClosed);
    ASSERT_TRUE(waitUntil([&] { return conn->state.State() == enumStateModelStates::InterfaceClosed; }, 20s));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x0A}));
    EXPECT_TRUE(log.contains("DEBUG Main Connection Stop(): Off reply not received, closing link. Connection: " + id));
    EXPECT_FALSE(conn->serial.State());
    EXPECT_TRUE(waitUntil([&] { return conn->requestMessageStream()->hasEnded(); }));
    EXPECT_TRUE(conn->Start());
}

TEST_F(SerialConnectionTest, SendOffIsSkippedWhenTheLinesWakeTheAmplifier)
{
    make(ampsim::Family::Type1);
    row->setSendOffCmd(true);
    row->setRaiseDTR(true);
    ASSERT_TRUE(conn->Start());
    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    const auto stop = connectionLines("Stop()");
    ASSERT_EQ(stop.size(), 3u);
    EXPECT_EQ(stop[1],
              "Connection is configured to awaken amplifier using RTS or DTR.  Sending Off is not "
              "necessary. Connection: "
                  + id);
    spin(20ms);
    EXPECT_EQ(sim->requestCount(), 0u);
}

TEST_F(SerialConnectionTest, ManyRoundsUnderAFlood)
{
    make(ampsim::Family::Type1);
    sim->setFlood(true);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(conn->Start());
        conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate);
        spin(std::chrono::milliseconds(round % 3 * 5));
        ASSERT_TRUE(conn->Stop());
        ASSERT_FALSE(conn->serial.State());
    }
    sim->setFlood(false);
    EXPECT_TRUE(waitUntil([&] { return !frames.empty(); }));
    EXPECT_LT(conn->RxByteBuffer.bytes.capacity(), 1u << 20);
}

// A device behind a pseudo-terminal that writes a fixed number of numbered
// status frames as fast as the line takes them, and counts the requests it
// is sent.
class PtyFloodPeer {
public:
    PtyFloodPeer() = default;
    ~PtyFloodPeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    bool ok() const { return pty_.ok(); }
    std::string slavePath() const { return pty_.slavePath().toStdString(); }

    void flood(uint32_t frames)
    {
        thread_ = std::thread([this, frames] { run(frames); });
    }
    uint32_t framesWritten() const { return written_; }
    std::size_t requestsReceived() const
    {
        std::lock_guard lock(mutex_);
        return received_.count(QByteArray("\x55\x55\x55", 3));
    }

private:
    void run(uint32_t frames)
    {
        const int fd = pty_.master();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QByteArray pending;
        qsizetype offset = 0;
        uint32_t next = 0;
        while (!stop_) {
            if (offset == pending.size() && next < frames) {
                pending.clear();
                offset = 0;
                for (uint32_t end = std::min(frames, next + 64); next < end; ++next)
                    pending += floodtest::numberedType2Frame(next);
            }
            const bool sending = offset < pending.size();
            pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (p.revents & POLLIN) {
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    received_.append(buffer, n);
                }
            }
            if (sending && (p.revents & POLLOUT)) {
                const ssize_t n =
                    ::write(fd, pending.constData() + offset, static_cast<std::size_t>(pending.size() - offset));
                if (n > 0) {
                    offset += n;
                    written_ = static_cast<uint32_t>((next - (pending.size() - offset) / floodtest::kFrameBytes));
                }
            }
        }
    }

    PtyPair pty_;
    std::thread thread_;
    std::atomic_bool stop_{false};
    std::atomic<uint32_t> written_{0};
    mutable std::mutex mutex_;
    QByteArray received_;
};

// A device that sends valid frames faster than the main thread handles them
// is read no faster than they are handled: the frames waiting stay few,
// every frame is handled in order, and polling goes on afterwards. The
// device sends a fixed number of frames, many times the backlog limit.
TEST(SerialFlood, AFloodingDeviceIsHeldBackAndEveryFrameIsHandledInOrder)
{
    constexpr uint32_t kFrames = 10000;
    static_assert(kFrames > 30 * Connection::kRxBacklogHigh);
    TestLog log;
    // Per-frame DEBUG lines would measure the log, not the link.
    log.logger().SetLogLevel(enumLogLevel::error);
    PtyFloodPeer peer;
    ASSERT_TRUE(peer.ok());
    auto ticks = std::make_shared<ManualTickSource>();
    auto row = Row::make();
    row->setInterface(peer.slavePath());
    Connection conn(qvstore::Uuid::random(), enumInterfaceProtocols::Expert1kfaRev20, enumInterfaceType::Serial,
                    log.logger());
    conn.serial.setModemLines(std::make_shared<RecordingModemLines>());
    conn.setTickSource(ticks);
    conn.setDbConnection(row);
    uint32_t handled = 0;
    bool inOrder = true;
    std::size_t mostWaiting = 0;
    conn.setRxTap([&](const RxEnvelopePtr& envelope) {
        inOrder = inOrder && floodtest::sequenceOf(envelope->Type2) == handled;
        ++handled;
        if (const auto stream = conn.responseMessageStream())
            mostWaiting = std::max(mostWaiting, stream->pending());
    });
    ASSERT_TRUE(conn.Start());

    peer.flood(kFrames);
    ASSERT_TRUE(waitUntil([&] { return handled == kFrames; }, std::chrono::minutes(3)))
        << handled << " of " << kFrames << " handled, " << peer.framesWritten() << " written";
    EXPECT_TRUE(inOrder);
    // One 1024-byte read past the limit at most.
    EXPECT_LE(mostWaiting, Connection::kRxBacklogHigh + Serial::kReadChunk / floodtest::kFrameBytes + 1);
    EXPECT_EQ(conn.state.State(), enumStateModelStates::Connected);

    // Type 2 polls every fifth tick, flood or not.
    const std::size_t polled = peer.requestsReceived();
    ticks->Tick(10);
    ASSERT_TRUE(waitUntil([&] { return peer.requestsReceived() == polled + 2; }));
    EXPECT_EQ(conn.UIP.TxMessageCount(), 2u);
    conn.Stop();
}

// The device goes away under a started link (the adapter unplugged) and a
// new one appears at the same path (plugged in again): the outage and the
// recovery are reported once each, nothing is sent meanwhile, the path is
// opened again 2 s after the last try with the first open's settings and
// lines, and Stop during an outage ends the retries.
class SerialReopenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        link = dir.filePath("ttyAMP").toStdString();
        row->setInterface(link);
        row->setRaiseDTR(true);
        conn = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                            enumInterfaceType::Serial, log.logger(), clock);
        conn->serial.setModemLines(lines);
        conn->setTickSource(ticks);
        conn->setDbConnection(row);
        id = conn->ConnectionID.toString();
    }

    void TearDown() override
    {
        conn.reset();
        for (auto& sim : sims)
            sim->stop();
    }

    // A new simulator, with the link moved to it the way udev replaces an
    // alias: in one rename.
    ampsim::AmpSim& plugIn()
    {
        sims.push_back(std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1));
        const std::string target = sims.back()->startPty();
        EXPECT_FALSE(target.empty());
        const std::string fresh = link + ".new";
        std::filesystem::remove(fresh);
        std::filesystem::create_symlink(target, fresh);
        std::filesystem::rename(fresh, link);
        return *sims.back();
    }

    void tickAfter(std::chrono::milliseconds time)
    {
        clock->Advance(time);
        ticks->Tick();
        spin(std::chrono::milliseconds(5));
    }

    bool answered(ampsim::AmpSim& sim)
    {
        const uint64_t before = conn->UIP.RxMessageCount();
        conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::GetStatus);
        // (The request consumer runs on this thread: wait with the loop turning.)
        return waitUntil([&] { return sim.requestCount() > 0 && conn->UIP.RxMessageCount() > before; },
                         std::chrono::seconds(10))
            && conn->state.State() == enumStateModelStates::Connected;
    }

    std::size_t openLines() { return log.messages("Serial", "Open()").size(); }

    QTemporaryDir dir;
    std::string link;
    TestLog log;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
    std::shared_ptr<ManualTickSource> ticks = std::make_shared<ManualTickSource>();
    std::shared_ptr<RecordingModemLines> lines = std::make_shared<RecordingModemLines>();
    std::shared_ptr<Row> row = Row::make();
    std::vector<std::unique_ptr<ampsim::AmpSim>> sims;
    std::unique_ptr<Connection> conn;
    std::string id;
};

TEST_F(SerialReopenTest, ADeviceThatGoesAwayIsOpenedAgainWhenItComesBack)
{
    ampsim::AmpSim& first = plugIn();
    ASSERT_TRUE(conn->Start());
    const auto firstLines = lines->calls();
    EXPECT_EQ(firstLines, (std::vector<std::string>{"DTR-", "RTS-", "set", "set", "DTR+"}));
    ASSERT_TRUE(answered(first));

    // Unplugged; udev drops the alias with the device. (A link left
    // pointing at the closed pseudo-terminal could meet a new one of another
    // process under the same number.)
    first.stop();
    std::filesystem::remove(link);
    ASSERT_TRUE(waitUntil([&] { return conn->serialDeviceGone(); }));
    EXPECT_EQ(conn->state.State(), enumStateModelStates::Disconnected);
    EXPECT_FALSE(conn->serial.State()); // let go, so the device can come back under its name
    EXPECT_TRUE(log.contains("INFO Main Connection SerialReopen(): Serial interface " + link
                             + " went away, opening it again every 2 s. Connection: " + id));

    // Nothing is sent while it is gone; a write there is a failure.
    const uint64_t sentBefore = conn->UIP.TxMessageCount();
    const std::size_t sentLines = log.messages("Connection", "connectionSentData()").size();
    conn->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate);
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(conn->UIP.TxMessageCount(), sentBefore);
    EXPECT_EQ(conn->serial.Write(ampsim::AmpSim::type1Request(0x90)), -1);
    EXPECT_TRUE(log.contains("ERROR Main Serial Write(): Write of 6 bytes failed: the device is not open."));
    EXPECT_EQ(log.messages("Connection", "connectionSentData()").size(), sentLines);

    // Looked for quietly while there is nothing at the path.
    const std::size_t opensWhileGone = openLines();
    for (int i = 0; i < 3; ++i)
        tickAfter(Connection::kSerialReopenInterval);
    EXPECT_EQ(openLines(), opensWhileGone);

    // Plugged in again, with the lines of a new device: opened on the first
    // tick 2 s after the last try.
    ampsim::AmpSim& second = plugIn();
    lines = std::make_shared<RecordingModemLines>();
    conn->serial.setModemLines(lines);
    tickAfter(Connection::kSerialReopenInterval - std::chrono::milliseconds(100));
    EXPECT_TRUE(conn->serialDeviceGone());
    tickAfter(std::chrono::milliseconds(100));
    ASSERT_FALSE(conn->serialDeviceGone());
    EXPECT_TRUE(conn->serial.State());
    EXPECT_EQ(lines->calls(), firstLines);
    EXPECT_EQ(conn->serial.bitRate(), enumSerialBitRate::B115200);
    EXPECT_TRUE(
        log.contains("INFO Main Connection SerialReopen(): Serial interface " + link + " is back. Connection: " + id));
    ASSERT_TRUE(answered(second));
    EXPECT_EQ(second.requestCodes(), (std::vector<uint8_t>{0x90})); // the Operate queued while gone is not among them

    // One outage and one recovery in the log, whatever the ticks did.
    EXPECT_EQ(log.count("CRITICAL "), 1u);
    EXPECT_EQ(log.count("EventID: Cancelled"), 1u);
    EXPECT_EQ(log.count("EventID: Connected, EventMsg: Connected"), 2u); // the start and the return
    EXPECT_EQ(log.count(" went away, "), 1u);
    EXPECT_EQ(log.count(" is back. "), 1u);
}

TEST_F(SerialReopenTest, StopDuringAnOutageEndsTheRetries)
{
    ampsim::AmpSim& first = plugIn();
    row->setSendOffCmd(true); // cannot be sent to a device that is gone
    ASSERT_TRUE(conn->Start());
    first.stop();
    ASSERT_TRUE(waitUntil([&] { return conn->serialDeviceGone(); }));

    ASSERT_TRUE(conn->Stop());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_FALSE(conn->serialDeviceGone());
    plugIn();
    const std::size_t opens = openLines();
    for (int i = 0; i < 3; ++i)
        tickAfter(Connection::kSerialReopenInterval);
    EXPECT_EQ(openLines(), opens);
    EXPECT_FALSE(conn->serial.State());
    EXPECT_EQ(conn->state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_EQ(ticks->subscriberCount(), 0u);
}

TEST_F(SerialReopenTest, ADeviceThatComesBackUnusableIsReportedOnceAndTriedAgain)
{
    ampsim::AmpSim& first = plugIn();
    ASSERT_TRUE(conn->Start());
    first.stop();
    ASSERT_TRUE(waitUntil([&] { return conn->serialDeviceGone(); }));

    // Something else holds the device that appeared.
    plugIn();
    Serial holder(log.logger());
    holder.setModemLines(lines);
    ASSERT_TRUE(holder.Open(QString::fromStdString(link), enumSerialRWMode::readWrite));
    for (int i = 0; i < 3; ++i)
        tickAfter(Connection::kSerialReopenInterval);
    EXPECT_TRUE(conn->serialDeviceGone());
    EXPECT_EQ(log.count("ERROR Main Connection SerialReopen(): Open of " + link
                        + " failed: the device is in use by another program. Connection: " + id),
              1u);

    holder.Close();
    tickAfter(Connection::kSerialReopenInterval);
    EXPECT_FALSE(conn->serialDeviceGone());
    EXPECT_TRUE(conn->serial.State());
}

} // namespace
