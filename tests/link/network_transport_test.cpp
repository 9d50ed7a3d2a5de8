// The TCP transport against local TCP servers on loopback.

#include "common/RecordingDelegate.h"
#include "link/Network.h"
#include "network_test_util.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Event = testsupport::DelegateEvent;
using testsupport::RecordingDelegate;

using nettest::freePort;
using nettest::waitFor;

// Spins the event loop for the whole duration whatever happens, so a test can show that some
// report does not arrive within that window.
void settle(std::chrono::milliseconds duration)
{
    testsupport::spin(duration);
}

// Each test gets a fresh transport that reports to a recording delegate, and a loopback server
// listening on a port the kernel picks.
class NetworkLink : public nettest::LoggedTest {
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        // If the base SetUp failed fatally, the logger may not exist, and building a transport on
        // it must not happen.
        if (HasFatalFailure())
            return;
        network_ = std::make_unique<Network>(*logger_);
        network_->setDelegate(&delegate_);
        // Port 0 asks the kernel for any free port; serverPort() reads back the one it chose.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }

    void TearDown() override
    {
        // The transport holds a reference to the logger, so it is destroyed before the base
        // TearDown resets that logger.
        network_.reset();
        LoggedTest::TearDown();
    }

    // Opens towards the test server and waits for both ends to be up.
    QTcpSocket* openConnected()
    {
        // EXPECT rather than ASSERT because this helper returns a value; on failure
        // nextPendingConnection yields null, which each caller checks with ASSERT_NE.
        EXPECT_TRUE(network_->Open("127.0.0.1", server_.serverPort(), enumNetworkProtocol::TCP));
        EXPECT_TRUE(waitFor([&] { return network_->HaveConnection() && server_.hasPendingConnections(); }));
        return server_.nextPendingConnection();
    }

    RecordingDelegate delegate_;
    std::unique_ptr<Network> network_;
    QTcpServer server_;
};

} // namespace

// Before any Open the transport holds loopback, port 0 and TCP, and has no socket object. Ids
// count up per construction, so the next transport's id is one more, and its queue label embeds
// it, e.g. id 7 gives "NetworkComms-7".
TEST_F(NetworkLink, NewTransportHasItsInitialFieldsAndItsOwnNumberedQueue)
{
    EXPECT_EQ(network_->EndpointAddress(), "127.0.0.1");
    EXPECT_EQ(network_->EndpointPort(), 0);
    EXPECT_EQ(network_->IPProtocol(), enumNetworkProtocol::TCP);
    EXPECT_FALSE(network_->hasConnectionObject());
    EXPECT_FALSE(network_->HaveConnection());

    Network next(*logger_);
    EXPECT_EQ(next.id(), network_->id() + 1);
    EXPECT_EQ(next.queueLabel(), QStringLiteral("NetworkComms-%1").arg(next.id()));
}

// The number of threads the process runs.
static std::size_t threadCount()
{
    // On Linux each thread of the process has one entry under /proc/self/task.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A host name is refused outright, as the invalid-endpoint test also shows, so this Open logs a
// line without starting any lookup.
TEST_F(NetworkLink, ATransportRunsOnTheMainThreadWithoutAThreadOfItsOwn)
{
    // The log's writer thread starts with the first line; Qt's host lookups
    // would run on a pool, so the adapter has a literal address.
    EXPECT_FALSE(network_->Open("no such adapter", 4196, enumNetworkProtocol::TCP));
    EXPECT_FALSE(network_->Close());
    // The baseline is taken only after those calls have logged, so the logger's writer thread is
    // already counted and only threads the transport itself started would raise the count.
    const std::size_t before = threadCount();
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    peer->write("x");
    EXPECT_TRUE(waitFor([&] { return delegate_.receivedBytes() == "x"; }));
    EXPECT_EQ(threadCount(), before);
    EXPECT_TRUE(network_->Close());
    // Destroying the transport here, while the logger still exists, leaves TearDown's reset with
    // nothing to do.
    network_.reset();
}

TEST_F(NetworkLink, ReachableAdapterReportsSetupPreparingConnectedOnTheMainThread)
{
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    const auto states = delegate_.states();
    // A reachable server produces exactly three state reports, in this order, each at Nominal with
    // a message equal to its state's name.
    ASSERT_EQ(states.size(), 3u);
    const enumInfoMessages expected[] = {enumInfoMessages::Setup, enumInfoMessages::Preparing,
                                         enumInfoMessages::Connected};
    const char* texts[] = {"Setup", "Preparing", "Connected"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(states[i].state, expected[i]);
        EXPECT_EQ(states[i].level, enumCMAlertLevel::Nominal);
        EXPECT_EQ(states[i].message, texts[i]);
        EXPECT_EQ(states[i].thread, "main");
    }
    // The trailing ", Success=true\n" pins the whole line, so a port that is a prefix of another
    // cannot match by accident.
    EXPECT_NE(log().find("DEBUG Main Network Open(): Endpoint Address=127.0.0.1, TCPPort="
                         + std::to_string(server_.serverPort()) + ", Success=true\n"),
              std::string::npos);

    // Both directions, reported on the main thread.
    peer->write("\xAA\xAA\xAA\x01\x02");
    EXPECT_TRUE(waitFor([&] { return delegate_.receivedBytes() == QByteArray("\xAA\xAA\xAA\x01\x02"); }));
    EXPECT_TRUE(network_->Send(QByteArray("\x55\x55\x55\x01\x90\x90", 6)));
    EXPECT_TRUE(waitFor([&] { return peer->bytesAvailable() >= 6; }));
    EXPECT_EQ(peer->readAll(), QByteArray("\x55\x55\x55\x01\x90\x90", 6));
    // State events were checked above; received and sent reports must also come from the main
    // thread.
    for (const Event& e : delegate_.events()) {
        if (e.kind != Event::State) {
            EXPECT_EQ(e.thread, "main");
        }
    }
    // The Sent report is the last event and carries exactly the bytes passed to Send.
    ASSERT_EQ(delegate_.events().back().kind, Event::Sent);
    EXPECT_EQ(delegate_.events().back().bytes, QByteArray("\x55\x55\x55\x01\x90\x90", 6));
}

TEST_F(NetworkLink, CloseReportsClosedOnTheCallersThreadAndNoCancellation)
{
    // Close with nothing open returns false and produces no report.
    EXPECT_FALSE(network_->Close()); // nothing opened yet
    EXPECT_TRUE(delegate_.events().empty());

    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(network_->Close());
    EXPECT_FALSE(network_->HaveConnection());
    // The Closed report is read without waiting, so Close delivers it before returning, on the
    // calling thread.
    const Event closed = delegate_.states().back();
    EXPECT_EQ(closed.level, enumCMAlertLevel::Nominal);
    EXPECT_EQ(closed.state, enumInfoMessages::Closed);
    EXPECT_EQ(closed.message, "Closed");
    EXPECT_EQ(closed.thread, "main");

    // The adapter sees the end; the transport says nothing more about it.
    EXPECT_TRUE(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    // Leaves time for any late disconnect signal from the closed socket; had one come through, a
    // Cancelled state would appear.
    settle(300ms);
    EXPECT_FALSE(delegate_.hasState(enumInfoMessages::Cancelled));
    EXPECT_EQ(delegate_.states().back().state, enumInfoMessages::Closed);

    // The cancelled object is kept: a send on it is reported as failed.
    EXPECT_TRUE(network_->hasConnectionObject());
    // Send returns true here, yet the write fails afterwards and is reported as SentData at
    // Critical.
    EXPECT_TRUE(network_->Send("x"));
    EXPECT_TRUE(waitFor([&] { return delegate_.states().back().state == enumInfoMessages::SentData; }));
    EXPECT_EQ(delegate_.states().back().level, enumCMAlertLevel::Critical);
}

TEST_F(NetworkLink, InvalidEndpointIsRefusedButStored)
{
    struct Case {
        QString address;
        uint16_t port;
    };
    // The cases cover a short dotted address, an octet above 255, a host name, an empty string, a
    // bracketed IPv6 literal and port 0.
    const Case cases[] = {{"1.2.3", 4196}, {"192.168.1.300", 4196}, {"adapter", 4196},
                          {"", 4196},      {"[::1]", 4196},         {"127.0.0.1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + ":" + std::to_string(c.port));
        EXPECT_FALSE(network_->Open(c.address, c.port, enumNetworkProtocol::TCP));
        // A refused endpoint is still stored, so the accessors and the log show what was asked
        // for.
        EXPECT_EQ(network_->EndpointAddress(), c.address);
        EXPECT_EQ(network_->EndpointPort(), c.port);
        EXPECT_FALSE(network_->hasConnectionObject());
        EXPECT_NE(log().find("Network Open(): Endpoint Address=" + c.address.toStdString()
                             + ", TCPPort=" + std::to_string(c.port) + ", Success=false\n"),
                  std::string::npos);
    }
    settle(100ms);
    // No delegate report follows a refused Open, even after a delay.
    EXPECT_TRUE(delegate_.events().empty());
    // With no socket object, Send fails at once rather than reporting later.
    EXPECT_FALSE(network_->Send("x"));
}

TEST_F(NetworkLink, RefusedAdapterWaitsAtAlarmAndIsPickedUpByTheRetry)
{
    // freePort hands back a loopback port that nobody listens on, so the connect is refused.
    const uint16_t port = freePort();
    ASSERT_TRUE(network_->Open("127.0.0.1", port, enumNetworkProtocol::TCP));
    ASSERT_TRUE(waitFor([&] { return delegate_.hasState(enumInfoMessages::Waiting); }));
    const Event waiting = delegate_.states().back();
    EXPECT_EQ(waiting.level, enumCMAlertLevel::Alarm);
    EXPECT_FALSE(waiting.message.isEmpty());
    EXPECT_EQ(waiting.thread, "main");
    EXPECT_FALSE(network_->HaveConnection());

    // Keeps trying without repeating the same report.
    settle(4500ms);
    int waitingReports = 0;
    for (const Event& e : delegate_.states())
        waitingReports += e.state == enumInfoMessages::Waiting;
    EXPECT_EQ(waitingReports, 1);
    EXPECT_FALSE(delegate_.hasState(enumInfoMessages::Connected));

    QTcpServer late;
    // Listening on that same port lets the next retry connect without a new Open.
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(waitFor([&] { return network_->HaveConnection(); }, 10s));
    EXPECT_EQ(delegate_.states().back().state, enumInfoMessages::Connected);
    EXPECT_TRUE(waitFor([&] { return late.hasPendingConnections(); }));
}

TEST_F(NetworkLink, LargeBurstArrivesInChunksOfAtMost65536Bytes)
{
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    QByteArray burst(100000, '\0');
    // Each byte depends on its offset, so a lost, repeated or reordered chunk fails the
    // comparison; 100000 bytes cannot arrive as a single 65536-byte read.
    for (int i = 0; i < burst.size(); ++i)
        burst[i] = char(i * 7);
    peer->write(burst);
    ASSERT_TRUE(waitFor([&] { return delegate_.receivedBytes().size() >= burst.size(); }));
    EXPECT_EQ(delegate_.receivedBytes(), burst);
    for (const Event& e : delegate_.events()) {
        if (e.kind == Event::Received) {
            EXPECT_GE(e.bytes.size(), 1);
            EXPECT_LE(e.bytes.size(), 65536);
        }
    }
}

TEST_F(NetworkLink, SendsBeyondWhatTheKernelTakesLeaveWholeAndInOrder)
{
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    // The peer reads only once the loop turns again: far more than the
    // kernel's buffers hold on both ends makes later sends wait behind
    // earlier ones.
    QByteArray expected;
    // Frame i is the window starting at offset i, 250 windows in all. The j/251 term stops the
    // pattern repeating every 256 bytes, so windows at different offsets differ and any frame out
    // of place breaks the match. The total is about 25 MB.
    QByteArray pattern(100003 + 250, '\0');
    for (int j = 0; j < pattern.size(); ++j)
        pattern[j] = static_cast<char>(j * 7 + j / 251);
    for (int i = 0; i < 250; ++i) {
        const QByteArray frame = pattern.mid(i, 100003);
        EXPECT_TRUE(network_->Send(frame));
        expected += frame;
    }
    QByteArray arrived;
    ASSERT_TRUE(waitFor(
        [&] {
            // readAll is called on each check, so the bytes build up while the loop turns.
            arrived += peer->readAll();
            return arrived.size() >= expected.size();
        },
        60s));
    // EXPECT_TRUE on == keeps a mismatch from printing both 25 MB buffers.
    EXPECT_TRUE(arrived == expected);
    int sentReports = 0;
    for (const Event& e : delegate_.events())
        sentReports += e.kind == Event::Sent;
    EXPECT_EQ(sentReports, 250);
}

TEST_F(NetworkLink, AdapterClosingItsEndIsReportedOnceAndReconnectedOnTheRetryInterval)
{
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    const uint16_t port = server_.serverPort();
    // Closing the server stops new connections but leaves the accepted peer socket open, so "last"
    // is still delivered before the end is reported.
    server_.close(); // the adapter reboots: nobody listens for a while
    peer->write("last");
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return delegate_.hasState(enumInfoMessages::Cancelled); }));
    EXPECT_EQ(delegate_.receivedBytes(), "last");
    EXPECT_FALSE(network_->HaveConnection());

    // While it is away nothing is sent and nothing more is reported, however
    // often the request path tries and the retries are refused.
    const std::size_t count = delegate_.events().size();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(network_->Send("x"));
        settle(500ms);
    }
    EXPECT_EQ(delegate_.events().size(), count);

    // Back again: connected on the next retry, reported once.
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, port));
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return network_->HaveConnection() && server_.hasPendingConnections(); }, 5s));
    // The reconnect must come within one retry interval plus 1 s of slack after the server
    // returns.
    EXPECT_LE(std::chrono::steady_clock::now() - back, Network::kRetryInterval + 1s);
    QTcpSocket* again = server_.nextPendingConnection();
    const auto states = delegate_.states();
    ASSERT_GE(states.size(), 2u);
    // The report just before Connected is still the one Cancelled, at Warning, so the outage
    // raised no Waiting or Alarm.
    EXPECT_EQ(states[states.size() - 2].state, enumInfoMessages::Cancelled);
    EXPECT_EQ(states[states.size() - 2].level, enumCMAlertLevel::Warning);
    EXPECT_EQ(states.back().state, enumInfoMessages::Connected);
    int cancelled = 0;
    for (const Event& e : states)
        cancelled += e.state == enumInfoMessages::Cancelled;
    EXPECT_EQ(cancelled, 1);

    // Traffic flows on the new connection.
    EXPECT_TRUE(network_->Send("y"));
    EXPECT_TRUE(waitFor([&] { return again->bytesAvailable() >= 1; }));
    EXPECT_EQ(again->readAll(), "y");
    again->write("z");
    // receivedBytes accumulates over both connections: "last" from the first, then "z".
    EXPECT_TRUE(waitFor([&] { return delegate_.receivedBytes() == "lastz"; }));
}

TEST_F(NetworkLink, CloseDuringAnOutageEndsTheRetries)
{
    QTcpSocket* peer = openConnected();
    ASSERT_NE(peer, nullptr);
    const uint16_t port = server_.serverPort();
    server_.close();
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return delegate_.hasState(enumInfoMessages::Cancelled); }));
    // Close after the outage has been reported must stop the retries: the server that listens
    // again past one interval plus slack gets no connection.
    ASSERT_TRUE(network_->Close());
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, port));
    settle(Network::kRetryInterval + 1500ms);
    EXPECT_FALSE(server_.hasPendingConnections());
    EXPECT_EQ(delegate_.states().back().state, enumInfoMessages::Closed);
}

TEST_F(NetworkLink, ReopeningSilencesTheEarlierSocket)
{
    QTcpSocket* first = openConnected();
    ASSERT_NE(first, nullptr);
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    // Opening again while connected moves the transport to the other server.
    ASSERT_TRUE(network_->Open("127.0.0.1", other.serverPort(), enumNetworkProtocol::TCP));
    ASSERT_TRUE(waitFor([&] { return network_->HaveConnection() && other.hasPendingConnections(); }));
    const std::size_t count = delegate_.events().size();
    first->write("stale");
    // The earlier socket is closed by the reopen; its data and its end then produce no report at
    // all.
    EXPECT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    settle(200ms);
    EXPECT_EQ(delegate_.events().size(), count);
    EXPECT_TRUE(delegate_.receivedBytes().isEmpty());
    EXPECT_FALSE(delegate_.hasState(enumInfoMessages::Cancelled));
}

TEST_F(NetworkLink, SendBeforeTheAdapterAnswersIsReportedAsFailed)
{
    // Nobody listens on this port, so Open succeeds but the connect is refused and Waiting
    // follows.
    ASSERT_TRUE(network_->Open("127.0.0.1", freePort(), enumNetworkProtocol::TCP));
    ASSERT_TRUE(waitFor([&] { return delegate_.hasState(enumInfoMessages::Waiting); }));
    // Send returns true while the link is only waiting; the failure comes later as SentData at
    // Critical, and no Sent event ever appears.
    EXPECT_TRUE(network_->Send("x"));
    ASSERT_TRUE(waitFor([&] { return delegate_.states().back().state == enumInfoMessages::SentData; }));
    EXPECT_EQ(delegate_.states().back().level, enumCMAlertLevel::Critical);
    for (const Event& e : delegate_.events()) {
        EXPECT_NE(e.kind, Event::Sent);
    }
}
