// The poll task, the request path and the reply processors together against
// the amplifier simulator on a pseudo-terminal: first with a manual tick
// source and a fake clock, tick for tick; then in real time on the shared
// Ticker.

#include "link/Connection.h"
#include "link/PollScheduler.h"
#include "link/connection_test_util.h"
#include "peers/ampsim/AmpSim.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using linktest::TestLog;
using linktest::waitUntil;

namespace {

const TimePoint kT0 = TimePoint{} + std::chrono::hours(24 * 20000);
constexpr uint8_t kStatus = 0x90;
constexpr uint8_t kLCD = 0x80;

class PollEndToEnd : public ::testing::Test {
protected:
    void open(enumInterfaceProtocols protocol)
    {
        sim = std::make_unique<ampsim::AmpSim>(
            protocol == enumInterfaceProtocols::ExpertDefault ? ampsim::Family::Type1 : ampsim::Family::Type2);
        const std::string path = sim->startPty();
        ASSERT_FALSE(path.empty());
        connection = std::make_unique<Connection>(qvstore::Uuid::random(), protocol, enumInterfaceType::Serial,
                                                  log.logger(), clock);
        connection->setTickSource(ticks);
        row = DBSchemaV1::DBModelConnection::make();
        row->setInterface(path);
        connection->setDbConnection(row);
        ASSERT_TRUE(connection->Start());
        QCoreApplication::sendPostedEvents();
    }

    void TearDown() override
    {
        if (connection)
            connection->Stop();
        connection.reset();
        sim.reset();
    }

    // Delivers ticks up to `last`, 100 ms of fake time apart. A request sent
    // on a tick is answered `statusDelay` or `displayDelay` later on the fake
    // clock: the clock is moved before the frame is written, so the reply is
    // stamped with it, and moved back for the next tick.
    void tickTo(int last, std::chrono::milliseconds statusDelay = 60ms, std::chrono::milliseconds displayDelay = 60ms)
    {
        while (tick < last) {
            ++tick;
            const TimePoint tickTime = kT0 + tick * 100ms;
            clock->Set(tickTime);
            const auto txBefore = connection->UIP.TxMessageCount();
            const auto rxBefore = connection->UIP.RxMessageCount();
            ticks->Tick();
            const bool display = connection->timeOfGetLCDRequest.Get() == tickTime;
            clock->Advance(display ? displayDelay : statusDelay);
            QCoreApplication::sendPostedEvents();
            waitUntil([&] { return connection->UIP.TxMessageCount() > txBefore; }, 20ms);
            if (connection->UIP.TxMessageCount() > txBefore) {
                sentOnTick.push_back(tick);
                // (A deadline only for a reply that never comes.)
                if (!silent)
                    waitUntil([&] { return connection->UIP.RxMessageCount() > rxBefore; }, 20s);
                QCoreApplication::sendPostedEvents();
            }
            clock->Set(tickTime);
        }
    }

    void setSilent(bool value)
    {
        silent = value;
        sim->setSilent(value);
    }

    TestLog log;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kT0);
    std::shared_ptr<ManualTickSource> ticks = std::make_shared<ManualTickSource>();
    std::unique_ptr<ampsim::AmpSim> sim;
    std::unique_ptr<Connection> connection;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row;
    std::vector<int> sentOnTick;
    int tick = 0;
    bool silent = false;
};

TEST_F(PollEndToEnd, Type1PollsAlternatelyAndDrivesThePanel)
{
    open(enumInterfaceProtocols::ExpertDefault);
    ampsim::Model model;
    model.operate = true;
    sim->setModel(model);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Disconnected);

    tickTo(4);
    ASSERT_TRUE(sim->waitForRequests(1, 10s));
    EXPECT_EQ(sim->requests()[0].frame, QByteArray::fromHex("555555019090"));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    EXPECT_EQ(connection->UIP.StatusMessageObj()->Operate(), "Operate");

    tickTo(6);
    ASSERT_TRUE(sim->waitForRequests(2, 10s));
    EXPECT_EQ(sim->requests()[1].frame, QByteArray::fromHex("555555018080"));
    EXPECT_EQ(connection->UIP.RxMessageCount(), 2u);
    EXPECT_EQ(connection->UIP.TxMessageCount(), 2u);
    EXPECT_FALSE(connection->UIP.LCDContent().isEmpty());
    EXPECT_EQ(connection->flags->operate(), enumOperateMode::Operate);
    EXPECT_EQ(connection->UIP.OperateColour(), Colour::yellow());
    EXPECT_TRUE(connection->UIP.bOperateEnabled());
    EXPECT_EQ(connection->UIP.TimeOfLastResponse().toStdString(), logDateText(kT0 + 660ms));

    tickTo(24);
    EXPECT_EQ(sentOnTick, (std::vector<int>{4, 6, 10, 12, 16, 18, 22, 24}));
    std::vector<uint8_t> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(kStatus);
        expected.push_back(kLCD);
    }
    EXPECT_EQ(sim->requestCodes(), expected);
    EXPECT_EQ(log.count("GetStatus - RTT: 60ms. Connection: "), 3u);
}

TEST_F(PollEndToEnd, Type1SlowDisplayRepliesWidenTheGap)
{
    open(enumInterfaceProtocols::ExpertDefault);
    // Every display reply comes 730 ms after its request: from the second
    // GetLCD on, GetStatus follows GetLCD by 8 ticks instead of 4.
    tickTo(40, 60ms, 730ms);
    EXPECT_EQ(sentOnTick, (std::vector<int>{4, 6, 10, 12, 20, 22, 30, 32, 40}));
    EXPECT_EQ(log.count("GetLCD->GetStatus separation adjusted from: 400ms, to: 800ms."), 1u);
    EXPECT_EQ(log.count("separation adjusted"), 1u);
}

TEST_F(PollEndToEnd, Type1SilenceDisconnectsAndRepliesRecover)
{
    open(enumInterfaceProtocols::ExpertDefault);
    tickTo(12);
    ASSERT_EQ(connection->state.State(), enumStateModelStates::Connected);
    const auto lastReply = connection->timeOfLastResponse.Get();
    ASSERT_TRUE(lastReply);

    setSilent(true);
    int disconnectedAt = 0;
    while (tick < 120 && !disconnectedAt) {
        tickTo(tick + 1);
        if (connection->state.State() == enumStateModelStates::Disconnected)
            disconnectedAt = tick;
    }
    ASSERT_NE(disconnectedAt, 0);
    // More than 4.0 s after the last processed reply, seen on the first tick
    // after a send or hold-back.
    EXPECT_GT(kT0 + disconnectedAt * 100ms - *lastReply, 4000ms);
    EXPECT_LE(kT0 + disconnectedAt * 100ms - *lastReply, 4000ms + 4100ms);

    setSilent(false);
    tickTo(tick + 60);
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
}

TEST_F(PollEndToEnd, KeyPressesGoOutInQueueOrderBetweenPolls)
{
    open(enumInterfaceProtocols::ExpertDefault);
    tickTo(3);
    connection->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate);
    connection->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Tune);
    tickTo(6);
    ASSERT_TRUE(sim->waitForRequests(4, 10s));
    EXPECT_EQ(sim->requestCodes(), (std::vector<uint8_t>{0x0D, 0x09, kStatus, kLCD}));
}

TEST_F(PollEndToEnd, StopEndsPollingAndStopThenStartRunsOneTask)
{
    open(enumInterfaceProtocols::ExpertDefault);
    tickTo(5);
    ASSERT_TRUE(connection->Stop());
    // Restarted in the same turn, before the old task saw its stop flag.
    ASSERT_TRUE(connection->Start());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ticks->subscriberCount(), 1u);
    sim->clearRecord();
    sentOnTick.clear();
    tick = 0;
    clock->Set(kT0);
    tickTo(4);
    ASSERT_TRUE(sim->waitForRequests(1, 10s));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sim->requestCodes(), std::vector<uint8_t>{kStatus});
    EXPECT_EQ(log.count("Stopped send of timed messages. Connection: "), 1u);

    // Stop ends the task at the next tick; nothing more is sent.
    ASSERT_TRUE(connection->Stop());
    ticks->Tick(30);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ticks->subscriberCount(), 0u);
    EXPECT_EQ(log.count("Stopped send of timed messages. Connection: "), 2u);
    EXPECT_EQ(sim->requestCount(), 1u);
}

TEST_F(PollEndToEnd, StopThenAFailedStartLeavesNoTaskPolling)
{
    open(enumInterfaceProtocols::ExpertDefault);
    tickTo(5);
    ASSERT_TRUE(connection->Stop());
    // Restarted in the same turn on a device that is gone: the old task must
    // not take the cleared stop flag as leave to go on polling.
    row->setInterface("/nonexistent/tty-quorvane-test");
    ASSERT_FALSE(connection->Start());
    QCoreApplication::sendPostedEvents();
    const auto iterationsBefore = log.count("Itteration: ");
    ticks->Tick(10);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ticks->subscriberCount(), 0u);
    EXPECT_EQ(log.count("Itteration: "), iterationsBefore);
    EXPECT_EQ(log.count("Stopped send of timed messages. Connection: "), 1u);
}

TEST_F(PollEndToEnd, Type2SendsStatusEveryFifthTick)
{
    open(enumInterfaceProtocols::Expert1kfaRev20);
    tickTo(20);
    EXPECT_EQ(sentOnTick, (std::vector<int>{5, 10, 15, 20}));
    ASSERT_TRUE(sim->waitForRequests(4, 10s));
    for (const auto& r : sim->requests())
        EXPECT_EQ(r.frame, QByteArray::fromHex("555555018181"));
    EXPECT_EQ(connection->state.State(), enumStateModelStates::Connected);
    EXPECT_EQ(connection->UIP.RxMessageCount(), 4u);
    EXPECT_EQ(connection->UIP.StatusMessageObj()->Model(), "SPE Expert 1K-FA");
    EXPECT_FALSE(connection->UIP.LCDContent().isEmpty());
}

// Real time: the shared Ticker and the wall clock.
TEST(PollRealTime, Type1ConnectsOnTheSharedTicker)
{
    TestLog log;
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string path = sim.startPty();
    ASSERT_FALSE(path.empty());
    Connection connection(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial,
                          log.logger());
    auto row = DBSchemaV1::DBModelConnection::make();
    row->setInterface(path);
    connection.setDbConnection(row);
    ASSERT_TRUE(connection.Start());
    ASSERT_TRUE(waitUntil([&] { return sim.requestCount() >= 4; }, 30s));
    EXPECT_EQ(connection.state.State(), enumStateModelStates::Connected);
    const auto requests = sim.requests();
    EXPECT_EQ(requests[0].frame, QByteArray::fromHex("555555019090"));
    EXPECT_EQ(requests[1].frame, QByteArray::fromHex("555555018080"));
    EXPECT_EQ(requests[2].code, kStatus);
    EXPECT_EQ(requests[3].code, kLCD);
    EXPECT_FALSE(connection.UIP.LCDContent().isEmpty());

    ASSERT_TRUE(connection.Stop());
    // Every request written before the stop arrives; none after it.
    const auto count = connection.UIP.TxMessageCount();
    ASSERT_TRUE(waitUntil([&] { return sim.requestCount() == count; }));
    linktest::spin(600ms);
    EXPECT_EQ(sim.requestCount(), count);
    EXPECT_TRUE(log.contains("Stopped send of timed messages. Connection: "));
}

} // namespace
