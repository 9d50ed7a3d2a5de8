// The connection drives its transport through Transport alone: a recording
// transport in place of the TCP one shows what is asked of it and when,
// against the link's state and the gateway's sleep request (a real Modbus
// peer).

#include "link/Connection.h"
#include "link/TickSource.h"
#include "network_test_util.h"
#include "peers/ampsim/AmpSim.h"
#include "peers/modbus_peer.h"
#include "support/FileLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nettest::pointAtLoopback;
using nettest::waitFor;

// Connected as soon as it opens; logs every call, so that the calls fall
// into order with the connection's own log lines.
class RecordingTransport final : public NetworkTransport {
public:
    explicit RecordingTransport(FileLogger& logger) : logger_(logger) { }

    void setDelegate(CommunicationsDelegate* delegate) override { delegate_ = delegate; }
    bool Open(const QString& address, uint16_t port, enumNetworkProtocol) override
    {
        note("Open()", address.toStdString() + ":" + std::to_string(port));
        return true;
    }
    bool Close() override
    {
        note("Close()");
        return true;
    }
    bool Send(const QByteArray& bytes) override
    {
        note("Send()", hexDump(bytes));
        sent.push_back(bytes);
        return takesFrames;
    }
    void stopReceiving() override { note("stopReceiving()"); }
    void resumeReceiving() override { note("resumeReceiving()"); }

    // Bytes arriving from the amplifier.
    void deliver(const QByteArray& bytes) { delegate_->connectionReceivedData(bytes); }

    bool takesFrames = true;
    std::vector<QByteArray> sent;

private:
    void note(const char* function, const std::string& text = {})
    {
        logger_.Log(enumLogLevel::debug, "Transport", function, text);
    }

    FileLogger& logger_;
    CommunicationsDelegate* delegate_ = nullptr;
};

class TransportSeam : public nettest::LoggedTest {
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        if (HasFatalFailure())
            return;
        connection_ = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                                   enumInterfaceType::Network, *logger_);
        auto transport = std::make_unique<RecordingTransport>(*logger_);
        transport_ = transport.get();
        transport_->setDelegate(connection_.get());
        connection_->network = std::move(transport);
        // No poll requests of their own in between.
        connection_->setTickSource(ticks_);
        row_ = DBSchemaV1::DBModelConnection::make();
        pointAtLoopback(*row_, 4001, gateway_.port());
        row_->setModBusEnabled(true);
        row_->setModBusForOn(false);
        row_->setModBusForOff(true);
        row_->setSendOffCmd(false);
        connection_->setDbConnection(row_);
        QObject::connect(&connection_->state, &StateModel::StateChanged, [this](enumStateModelStates s) {
            logger_->Log(enumLogLevel::debug, "Test", "StateChanged()", std::string(caseName(s)));
        });
    }

    void TearDown() override
    {
        connection_.reset();
        LoggedTest::TearDown();
    }

    // From the transport's stopReceiving on: the transport's calls, the
    // link's states and the sleep request, in the order they were logged.
    std::vector<std::string> closeSteps()
    {
        std::vector<std::string> steps;
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            for (const char* key : {" Transport ", " Test StateChanged(): ", " Connection PowerCtrl(): Sleeping "}) {
                const auto at = line.find(key);
                if (at != std::string::npos)
                    steps.push_back(line.substr(at + 1));
            }
        }
        const auto from = std::find_if(steps.begin(), steps.end(),
                                       [](const std::string& s) { return s.starts_with("Transport stopReceiving()"); });
        return {from, steps.end()};
    }

    std::string sleepLine() const
    {
        return "Connection PowerCtrl(): Sleeping amplifier with Modbus. Connection: "
            + connection_->ConnectionID.toString();
    }

    // The sleep request reached the gateway and its outcome is logged.
    bool gatewayAnswered()
    {
        return gateway_.waitForRequests(1, std::chrono::seconds(10))
            && waitFor([&] { return log().find("Send of Modbus message succeeded") != std::string::npos; });
    }

    ModbusPeer gateway_;
    std::shared_ptr<ManualTickSource> ticks_ = std::make_shared<ManualTickSource>();
    std::unique_ptr<Connection> connection_;
    RecordingTransport* transport_ = nullptr;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row_;
};

TEST_F(TransportSeam, RequestsGoOutThroughTheTransportAndCountOnlyWhenTaken)
{
    ASSERT_TRUE(connection_->Start());
    EXPECT_NE(log().find("Transport Open(): 127.0.0.1:4001"), std::string::npos);

    connection_->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::GetStatus);
    ASSERT_TRUE(waitFor([&] { return transport_->sent.size() == 1; }));
    EXPECT_EQ(transport_->sent[0], ampsim::AmpSim::type1Request(0x90));
    EXPECT_EQ(connection_->UIP.TxMessageCount(), 1u);

    // A frame the transport did not take is not counted as sent.
    transport_->takesFrames = false;
    connection_->QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::GetStatus);
    ASSERT_TRUE(waitFor([&] { return transport_->sent.size() == 2; }));
    EXPECT_EQ(connection_->UIP.TxMessageCount(), 1u);
}

// Stop and the amplifier's Off reply close the link the same way, except
// for when the gateway is told to sleep the amplifier.
TEST_F(TransportSeam, StopClosesTheTransportThenTheLinkThenSleeps)
{
    ASSERT_TRUE(connection_->Start());
    ASSERT_TRUE(connection_->Stop());
    EXPECT_EQ(closeSteps(),
              (std::vector<std::string>{"Transport stopReceiving(): ", "Transport Close(): ",
                                        "Test StateChanged(): InterfaceClosed", sleepLine()}));
    EXPECT_TRUE(gatewayAnswered());
}

TEST_F(TransportSeam, OffReplyClosesTheTransportThenSleepsThenTheLink)
{
    ASSERT_TRUE(connection_->Start());
    transport_->deliver(ampsim::AmpSim::type1ShortReply(0x0A));
    ASSERT_TRUE(waitFor([&] { return connection_->state.State() == enumStateModelStates::InterfaceClosed; }));
    EXPECT_EQ(closeSteps(),
              (std::vector<std::string>{"Transport stopReceiving(): ", "Transport Close(): ", sleepLine(),
                                        "Test StateChanged(): InterfaceClosed"}));
    EXPECT_TRUE(gatewayAnswered());
}

} // namespace
