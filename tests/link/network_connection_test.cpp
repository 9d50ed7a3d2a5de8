// A connection on a TCP link, end to end: the amplifier simulator behind a
// loopback port stands in for the network-to-serial adapter, a libmodbus
// server for the Modbus gateway.

#include "flood_frames.h"
#include "link/Connection.h"
#include "link/Network.h"
#include "link/PollScheduler.h"
#include "network_test_util.h"
#include "peers/ampsim/AmpSim.h"
#include "peers/modbus_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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

namespace {

// A peer that writes a given number of numbered Type 2 status frames as
// fast as TCP lets it, and keeps what the link sends it.
class FloodPeer {
public:
    FloodPeer()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listen_, 1) == 0
            && ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FloodPeer()
    {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    uint16_t port() const { return port_; }
    // Sends `frames` frames, numbered from 0; once.
    void flood(uint32_t frames) { frames_ = frames; }
    uint32_t framesSent() const { return sent_; }
    std::size_t requestsReceived() const
    {
        std::lock_guard lock(mutex_);
        return received_.count(QByteArray("\x55\x55\x55", 3));
    }

private:
    void run()
    {
        pollfd listening{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&listening, 1, 50) <= 0) {
        }
        if (stop_)
            return;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        QByteArray pending;
        std::size_t offset = 0;
        uint32_t next = 0;
        while (!stop_) {
            if (offset == static_cast<std::size_t>(pending.size()) && next < frames_) {
                pending.clear();
                offset = 0;
                for (const uint32_t end = std::min<uint32_t>(frames_, next + 64); next < end; ++next)
                    pending += floodtest::numberedType2Frame(next);
            }
            const bool sending = offset < static_cast<std::size_t>(pending.size());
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
                const ssize_t n = ::send(fd, pending.constData() + offset, pending.size() - offset, MSG_NOSIGNAL);
                if (n > 0) {
                    offset += static_cast<std::size_t>(n);
                    if (offset == static_cast<std::size_t>(pending.size()))
                        sent_ = next;
                }
            }
        }
        ::close(fd);
    }

    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic_bool stop_{false};
    std::atomic<uint32_t> frames_{0};
    std::atomic<uint32_t> sent_{0};
    mutable std::mutex mutex_;
    QByteArray received_;
    std::thread thread_;
};

} // namespace

// A peer that sends valid frames faster than the main thread handles them is
// held back by TCP flow control: the frames waiting stay few, every frame
// sent is handled in order, and polling goes on afterwards. The peer sends a
// fixed number of frames, many times the backlog limit and many 64 KB reads.
TEST_F(NetworkConnection, AFloodingPeerIsHeldBackAndEveryFrameIsHandledInOrder)
{
    constexpr uint32_t kFrames = 20000;
    static_assert(kFrames > 50 * Connection::kRxBacklogHigh);
    // Per-frame DEBUG lines would measure the log, not the link.
    ASSERT_TRUE(logger_->Configure("test.log", true, enumLogLevel::error, 1, 5));
    FloodPeer peer;
    ASSERT_NE(peer.port(), 0);
    auto connection = std::make_unique<Connection>(qvstore::Uuid::random(), enumInterfaceProtocols::Expert1kfaRev20,
                                                   enumInterfaceType::Network, *logger_);
    auto ticks = std::make_shared<ManualTickSource>();
    connection->setTickSource(ticks);
    row_->setModBusEnabled(false);
    pointAtLoopback(*row_, peer.port(), gateway_.port());
    connection->setDbConnection(row_);
    uint32_t handled = 0;
    bool inOrder = true;
    std::size_t mostWaiting = 0;
    const long before = floodtest::residentKiB();
    long most = before;
    connection->setRxTap([&](const RxEnvelopePtr& envelope) {
        inOrder = inOrder && floodtest::sequenceOf(envelope->Type2) == handled;
        ++handled;
        if (const auto stream = connection->responseMessageStream())
            mostWaiting = std::max(mostWaiting, stream->pending());
        if (handled % 1000 == 0)
            most = std::max(most, floodtest::residentKiB());
    });
    ASSERT_TRUE(connection->Start());
    ASSERT_TRUE(waitFor([&] { return connection->status().EventID == enumInfoMessages::Connected; }));

    peer.flood(kFrames);
    ASSERT_TRUE(waitFor([&] { return handled == kFrames; }, std::chrono::minutes(3)))
        << handled << " of " << kFrames << " handled, " << peer.framesSent() << " sent";
    EXPECT_TRUE(inOrder);
    // One 64 KB read past the limit at most.
    EXPECT_LT(mostWaiting, Connection::kRxBacklogHigh + Network::kMaxReceive / floodtest::kFrameBytes + 1);
#if !defined(__SANITIZE_ADDRESS__)
    // (A sanitizer's quarantine keeps freed memory resident.)
    EXPECT_LT(most - before, 16 * 1024) << before << " KiB before, at most " << most << " KiB during";
#else
    (void)most;
#endif

    // Type 2 polls every fifth tick, flood or not.
    const std::size_t polled = peer.requestsReceived();
    ticks->Tick(10);
    ASSERT_TRUE(waitFor([&] { return peer.requestsReceived() == polled + 2; }));
    connection.reset();
}
