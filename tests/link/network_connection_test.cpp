// A connection on a TCP link, end to end: the amplifier simulator behind a
// loopback port stands in for the network-to-serial adapter, a libmodbus
// server for the Modbus gateway.

#include "support/ampsim/AmpSim.h"
#include "link/Connection.h"
#include "link/Network.h"
#include "network_test_util.h"
#include "support/modbus_peer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using nettest::freePort;
using nettest::pointAtLoopback;
using nettest::waitFor;

class NetworkConnection : public nettest::LoggedTest {
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        if (HasFatalFailure())
            return;
        connection_ = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                                   enumInterfaceType::Network, *logger_);
        row_ = DBSchemaV1::DBModelConnection::make();
        row_->setCommsInterface(2);
        pointAtLoopback(*row_, freePort(), gateway_.port());
        row_->setModBusEnabled(true);
        row_->setModBusForOn(true);
        row_->setModBusForOff(true);
        connection_->setDbConnection(row_);
        id_ = connection_->ConnectionID.toString();
    }

    void TearDown() override
    {
        connection_.reset();
        LoggedTest::TearDown();
    }

    // The Modbus completions log from the client's thread; a test waits for
    // them before its logger goes away.
    bool waitForOutcomeLines(std::size_t wanted)
    {
        return waitFor([&] {
            const std::string text = log();
            std::size_t count = 0;
            for (std::size_t at = text.find("Send of Modbus message succeeded"); at != std::string::npos;
                 at = text.find("Send of Modbus message succeeded", at + 1))
                ++count;
            return count == wanted;
        });
    }

    enumStateModelStates linkState() const { return connection_->state.State(); }

    ModbusPeer gateway_;
    std::unique_ptr<Connection> connection_;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row_;
    std::string id_;
};

} // namespace

TEST_F(NetworkConnection, WaitsForTheAdapterThenConnectsAndSleepsTheAmplifierOnStop)
{
    ASSERT_TRUE(connection_->Start());
    EXPECT_EQ(linkState(), enumStateModelStates::Disconnected);
    // The wake request goes out before the link opens.
    ASSERT_TRUE(gateway_.waitForRequests(1, 5s));
    EXPECT_EQ(gateway_.requests()[0][10], 0xFF);
    EXPECT_TRUE(gateway_.coil(0));

    // Nobody listens yet: the transport waits and keeps trying.
    ASSERT_TRUE(waitFor([&] { return connection_->status().EventID == enumInfoMessages::Waiting; }));
    EXPECT_EQ(connection_->status().AlertLevel, enumCMAlertLevel::Alarm);

    ampsim::AmpSim amplifier(ampsim::Family::Type1);
    ASSERT_EQ(amplifier.startTcp(row_->netPort()), row_->netPort());
    ASSERT_TRUE(waitFor([&] { return linkState() == enumStateModelStates::Connected; }, 15s));
    EXPECT_GT(amplifier.requestCount(), 0u);
    EXPECT_NE(log().find("AlertLevel: Nominal, State: Connected, EventID: Connected, EventMsg: Connected"),
              std::string::npos);

    ASSERT_TRUE(connection_->Stop());
    EXPECT_EQ(linkState(), enumStateModelStates::InterfaceClosed);
    ASSERT_TRUE(gateway_.waitForRequests(2, 5s));
    const auto sleep = gateway_.requests()[1];
    EXPECT_EQ(std::vector<std::uint8_t>(sleep.begin() + 2, sleep.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(waitForOutcomeLines(2));
    EXPECT_FALSE(gateway_.coil(0));
    EXPECT_NE(log().find("AlertLevel: Nominal, State: Closed, EventID: Closed, EventMsg: Closed"), std::string::npos);
    EXPECT_EQ(log().find("EventID: Cancelled"), std::string::npos);
}

TEST_F(NetworkConnection, InvalidAdapterAddressFailsStartAfterTheWake)
{
    row_->setNetEndpoint("1.2.3");
    EXPECT_FALSE(connection_->Start());
    EXPECT_EQ(linkState(), enumStateModelStates::InterfaceClosed);
    EXPECT_NE(log().find("ERROR Main Connection Start(): Open of network interface failed. Endpoint: 1.2.3 Connection: "
                         + id_ + "\n"),
              std::string::npos);
    EXPECT_NE(log().find("DEBUG Main Network Open(): Endpoint Address=1.2.3, TCPPort="), std::string::npos);
    EXPECT_TRUE(gateway_.waitForRequests(1, 5s));
    EXPECT_TRUE(waitForOutcomeLines(1));
    EXPECT_FALSE(connection_->Stop());
}

TEST_F(NetworkConnection, AdapterRestartIsReportedOnceAndTheLinkComesBack)
{
    row_->setModBusEnabled(false);
    const uint16_t port = row_->netPort();
    auto amplifier = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
    ASSERT_EQ(amplifier->startTcp(port), port);
    ASSERT_TRUE(connection_->Start());
    ASSERT_TRUE(waitFor([&] { return linkState() == enumStateModelStates::Connected; }, 15s));

    // The adapter goes away with the link started: one outage line, no
    // failed send per poll, and the amplifier counts as gone after 4 s.
    amplifier.reset();
    ASSERT_TRUE(waitFor([&] { return linkState() == enumStateModelStates::Disconnected; }, 8s));
    const auto count = [&](const std::string& needle) {
        const std::string text = log();
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("EventID: Cancelled"), 1u);
    EXPECT_EQ(count("AlertLevel: Critical"), 0u);
    const uint64_t sentBefore = connection_->UIP.TxMessageCount();

    // Back on the same port: reconnected on the next retry, polled again.
    amplifier = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
    ASSERT_EQ(amplifier->startTcp(port), port);
    ASSERT_TRUE(waitFor([&] { return linkState() == enumStateModelStates::Connected; }, 6s));
    EXPECT_GT(amplifier->requestCount(), 0u);
    EXPECT_GT(connection_->UIP.TxMessageCount(), sentBefore);
    EXPECT_EQ(count("EventID: Cancelled"), 1u);
    EXPECT_EQ(count("AlertLevel: Critical"), 0u);

    // Stop during the next outage ends the retries.
    amplifier.reset();
    ASSERT_TRUE(waitFor([&] { return count("EventID: Cancelled") == 2; }));
    ASSERT_TRUE(connection_->Stop());
    amplifier = std::make_unique<ampsim::AmpSim>(ampsim::Family::Type1);
    ASSERT_EQ(amplifier->startTcp(port), port);
    testsupport::spin(Network::kRetryInterval + 1500ms);
    EXPECT_FALSE(amplifier->clientConnected());
    EXPECT_EQ(linkState(), enumStateModelStates::InterfaceClosed);
}
