// The amplifier simulator that the link, control and window tests drive:
// its replies over TCP and a pseudo-terminal, its small model, its record,
// and its silence and delay.

#include "link/Connection.h"
#include "link/Network.h"
#include "link/PollScheduler.h"
#include "peers/ampsim/AmpSim.h"

#include "connection_test_util.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A blocking loopback client.
class Client {
public:
    // Records whether connect succeeded instead of asserting, so each test checks connected()
    // itself; the socket is created even when connect fails and the destructor closes it either
    // way.
    explicit Client(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // A three-second receive timeout makes recv fail rather than block forever when the
        // simulator sends nothing, so read() returns short and the test's comparison fails.
        timeval tv{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    // A fatal assertion here returns only from this helper, so a short write is reported but the
    // calling test keeps running.
    void write(const QByteArray& bytes) { ASSERT_EQ(::write(fd_, bytes.constData(), bytes.size()), bytes.size()); }
    QByteArray read(qsizetype count)
    {
        QByteArray out;
        char buffer[1024];
        // TCP may split a reply, so this keeps reading until count bytes arrive; each recv asks
        // for at most the bytes still missing, so it never takes bytes that belong to the next
        // reply.
        while (out.size() < count) {
            const ssize_t n = ::recv(fd_, buffer, std::min<std::size_t>(sizeof buffer, count - out.size()), 0);
            // Zero means the peer closed and a negative value means the timeout or an error;
            // either way the bytes gathered so far are returned.
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST(AmpSim, Type1OverTcpAnswersFromTheModelAndRecordsEveryRequest)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const uint16_t port = sim.startTcp();
    ASSERT_NE(port, 0);
    Client client(port);
    ASSERT_TRUE(client.connected());

    client.write(ampsim::AmpSim::type1Request(0x0D)); // Operate
    EXPECT_EQ(client.read(6), ampsim::AmpSim::type1ShortReply(0x0D));
    EXPECT_TRUE(sim.model().operate);

    client.write(ampsim::AmpSim::type1Request(0x90));
    const QByteArray status = client.read(76);
    ASSERT_EQ(status.size(), 76);
    // Only a prefix of the 67-byte slice that starts at offset 4 is compared, not the whole
    // 76-byte reply.
    EXPECT_TRUE(status.mid(4, 67).startsWith(",20K,O,R,A,1,05,1a,0r,H,"));

    // The display reply carries the fixture's matrix and the operate flag.
    client.write(ampsim::AmpSim::type1Request(0x80));
    const QByteArray display = client.read(371);
    const QByteArray fixture = ampsim::AmpSim::fixture("type1/display_frame.bin");
    ASSERT_EQ(fixture.size(), 371);
    EXPECT_EQ(display, fixture);

    // Bytes split anywhere, with junk between, still make requests.
    const QByteArray two =
        QByteArray("\x01\x55", 2) + ampsim::AmpSim::type1Request(0x03) + ampsim::AmpSim::type1Request(0x0A);
    // The split at byte 4 falls inside the first request, after the two junk bytes, so the
    // simulator must buffer a partial frame across two reads.
    client.write(two.left(4));
    client.write(two.mid(4));
    EXPECT_EQ(client.read(12), ampsim::AmpSim::type1ShortReply(0x03) + ampsim::AmpSim::type1ShortReply(0x0A));
    // The record lists request codes in arrival order across the whole session; the junk bytes add
    // no entry.
    EXPECT_EQ(sim.requestCodes(), (std::vector<uint8_t>{0x0D, 0x90, 0x80, 0x03, 0x0A}));
    EXPECT_EQ(sim.model().band, 6);
}

TEST(AmpSim, Type2OnAPseudoTerminalSendsFixtureStatusAndAcks)
{
    ampsim::AmpSim sim(ampsim::Family::Type2);
    const std::string path = sim.startPty();
    ASSERT_FALSE(path.empty());
    // O_NOCTTY keeps the test process from taking the pseudo-terminal as its controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    // Polls in 50 ms slices for at most 3 seconds in total, so a missing reply gives a short
    // result instead of hanging the test.
    const auto readN = [&](qsizetype n) {
        QByteArray out;
        char buffer[256];
        QElapsedTimer timer;
        timer.start();
        while (out.size() < n && timer.elapsed() < 3000) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t got = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, n - out.size()));
                if (got > 0)
                    out.append(buffer, got);
            }
        }
        return out;
    };
    const QByteArray statusRequest = ampsim::AmpSim::type2Frame(QByteArray("\x81", 1), false);
    ASSERT_EQ(::write(fd, statusRequest.constData(), statusRequest.size()), statusRequest.size());
    EXPECT_EQ(readN(35), ampsim::AmpSim::fixture("type2/standby.bin").left(35));

    const QByteArray operate = ampsim::AmpSim::type2Frame(QByteArray("\x10\x1C", 2), false);
    ASSERT_EQ(::write(fd, operate.constData(), operate.size()), operate.size());
    EXPECT_EQ(readN(6), ampsim::AmpSim::type2Frame(QByteArray("\x06", 1)));
    EXPECT_TRUE(sim.model().operate);
    ASSERT_EQ(::write(fd, statusRequest.constData(), statusRequest.size()), statusRequest.size());
    EXPECT_EQ(readN(35), ampsim::AmpSim::fixture("type2/operate1.bin").left(35));
    // The two-byte operate frame is expected to be recorded as 0x1C, its last payload byte.
    EXPECT_EQ(sim.requestCodes(), (std::vector<uint8_t>{0x81, 0x1C, 0x81}));

    // Silent: requests are still recorded, nothing comes back.
    sim.setSilent(true);
    ASSERT_EQ(::write(fd, statusRequest.constData(), statusRequest.size()), statusRequest.size());
    // Waiting for the fourth entry (three earlier requests plus this one) shows the silent request
    // was read before the test checks that nothing came back.
    EXPECT_TRUE(sim.waitForRequests(4, 3s));
    pollfd p{fd, POLLIN, 0};
    // A 100 ms poll returning 0 means no byte became readable on the pseudo-terminal.
    EXPECT_EQ(::poll(&p, 1, 100), 0);
    ::close(fd);
}

TEST(AmpSim, DelayedRepliesComeNoEarlierThanTheDelay)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    sim.setReplyDelay(150ms);
    const uint16_t port = sim.startTcp();
    Client client(port);
    ASSERT_TRUE(client.connected());
    QElapsedTimer timer;
    timer.start();
    client.write(ampsim::AmpSim::type1Request(0x0B));
    EXPECT_EQ(client.read(6), ampsim::AmpSim::type1ShortReply(0x0B));
    // Allows 10 ms below the configured 150 ms delay when checking that the reply was held back.
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_EQ(sim.model().powerLevel, 'L');
}

TEST(AmpSim, ANetworkConnectionTalksToItOverLoopback)
{
    linktest::TestLog log;
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const uint16_t port = sim.startTcp();
    ASSERT_NE(port, 0);
    auto row = DBSchemaV1::DBModelConnection::make();
    row->setCommsInterface(2);
    row->setNetEndpoint("127.0.0.1");
    row->setNetPort(port);
    Connection conn(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Network,
                    log.logger());
    conn.setTickSource(std::make_shared<ManualTickSource>());
    conn.setDbConnection(row);
    std::vector<Type1_enumResponseID> seen;
    // The tap records the operation of every received envelope in arrival order, which the test
    // later compares.
    conn.setRxTap([&](const RxEnvelopePtr& e) { seen.push_back(e->Type1.Operation); });
    ASSERT_TRUE(conn.Start());
    auto* network = dynamic_cast<Network*>(conn.network.get());
    ASSERT_TRUE(network);
    // Both the transport and the simulator must see the connection before requests are queued.
    ASSERT_TRUE(linktest::waitUntil([&] { return network->HaveConnection() && sim.clientConnected(); }));

    conn.QueueRequest(enumRequestPriority::Routine, enumRequestMessageType::GetStatus);
    // Although this request is Urgent, the expected order below puts its reply after that of the
    // earlier Routine status request, matching queue order.
    conn.QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Operate);
    conn.QueueRequest(enumRequestPriority::Routine, enumRequestMessageType::GetLCD);
    ASSERT_TRUE(linktest::waitUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen,
              (std::vector<Type1_enumResponseID>{Type1_enumResponseID::Status, Type1_enumResponseID::Operate,
                                                 Type1_enumResponseID::LCD}));
    // The request codes confirm the wire order: status 0x90, operate 0x0D, then display 0x80.
    EXPECT_EQ(sim.requestCodes(), (std::vector<uint8_t>{0x90, 0x0D, 0x80}));
    EXPECT_EQ(conn.state.State(), enumStateModelStates::Connected);
    // After Stop the state model is expected to move from Connected to InterfaceClosed.
    EXPECT_TRUE(conn.Stop());
    EXPECT_EQ(conn.state.State(), enumStateModelStates::InterfaceClosed);
}

} // namespace
